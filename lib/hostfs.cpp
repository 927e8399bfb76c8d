/*
 * One static OutputFile serves every output file in turn, and outputOpen keeps createFile from
 * handing it out twice. createFile takes a descriptor from the host layer and sizes the buffer.
 * writeBytes and writePieces pass bytes through that buffer, and closeFile flushes, closes and
 * frees the slot; writeWholeFile runs those three steps. Once a write fails, `failed` stays set:
 * later flushes write nothing and every call yields false. The remaining functions forward text
 * and time calls to the host layer.
 */
#include "hostfs.h"

#include <cstdarg>
#include <cstring>

#include "dosentry.h"
#include "hostcalls.h"

struct OutputFile {
  int descriptor;
  std::size_t capacity; // bytes of `buffer` in use as the stream's buffer
  std::size_t used;
  bool failed;
  std::uint8_t buffer[65536];
};

namespace {

OutputFile output;
bool outputOpen = false;

bool flushOutput(OutputFile& file) {
  // A failed file writes nothing more; `used` is reset either way, so buffered bytes are dropped
  // once a write has failed.
  if (!file.failed && file.used > 0 && !writeDescriptor(file.descriptor, file.buffer, file.used)) {
    file.failed = true;
  }
  file.used = 0;
  return !file.failed;
}

} // namespace

OutputFile* createFile(const char* path) {
  if (outputOpen) return nullptr;
  const int descriptor = createDescriptor(path);
  if (descriptor < 0) return nullptr;
  output.descriptor = descriptor;
  // Passing the buffer's size as the limit keeps capacity within the 65536 bytes the buffer holds.
  output.capacity = suggestedBufferSize(descriptor, sizeof output.buffer);
  if (output.capacity == 0) output.capacity = sizeof output.buffer; // never left without a buffer
  output.used = 0;
  output.failed = false;
  outputOpen = true;
  return &output;
}

bool writeBytes(OutputFile* file, const std::uint8_t* data, std::size_t size) {
  while (size > 0 && !file->failed) {
    // A full buffer is written out only when more bytes come, as the C library does.
    if (file->used == file->capacity && !flushOutput(*file)) break;
    // With capacity 4096, an empty buffer and 10000 bytes, direct is 8192 bytes written at once,
    // and the other 1808 are copied into the buffer.
    if (file->used == 0 && size >= file->capacity) {
      // Whole buffers' worth go straight to the file.
      const std::size_t direct = size - size % file->capacity;
      if (!writeDescriptor(file->descriptor, data, direct)) file->failed = true;
      data += direct;
      size -= direct;
      continue;
    }
    const std::size_t room = file->capacity - file->used;
    const std::size_t chunk = size < room ? size : room;
    std::memcpy(file->buffer + file->used, data, chunk);
    file->used += chunk;
    data += chunk;
    size -= chunk;
  }
  return !file->failed;
}

bool writePieces(OutputFile* file, const BytePiece* pieces, std::size_t count) {
  // The buffered bytes must reach the descriptor before the pieces, or the file's order would
  // change.
  if (!flushOutput(*file)) return false;
  if (count > 0 && !writeDescriptorPieces(file->descriptor, pieces, count)) file->failed = true;
  return !file->failed;
}

bool closeFile(OutputFile* file) {
  const bool flushed = flushOutput(*file);
  const bool closed = closeDescriptor(file->descriptor);
  // The slot is freed even when the flush or the close failed, so the next createFile can proceed.
  outputOpen = false;
  return flushed && closed;
}

bool writeWholeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  OutputFile* file = createFile(path);
  if (file == nullptr) return false;
  const bool written = writeBytes(file, data, size);
  // closeFile runs even after a failed write, so the descriptor is always released.
  return closeFile(file) && written;
}

void stampFile(const char* name, std::time_t stamp) { setFileTimes(name, stamp); }

// The listing's attribute letters go out through the console's text calls (dosentry.h).
void printAttributeLetters(std::uint8_t attr) {
  struct AttributeLetter {
    std::uint8_t bit;
    const char* text;
  };
  // The table's order is the order the letters are printed in.
  static constexpr AttributeLetter kAttributeLetters[] = {
      {Archive, "A "}, {Directory, "D "}, {Volume, "V "},
      {System, "S "},  {Hidden, "H "},    {ReadOnly, "R"},
  };
  for (const AttributeLetter& letter : kAttributeLetters) {
    if ((attr & letter.bit) != 0) putText(letter.text, stdout);
  }
}

void printText(std::FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printTextList(stream, format, arguments);
  va_end(arguments);
}

void putText(const char* text, std::FILE* stream) { writeText(stream, text, std::strlen(text)); }
