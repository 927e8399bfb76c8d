// ByteSink: the bytes a writer makes, gathered in a large buffer and handed to the output file
// in a few large writes rather than record by record.
//
// Bytes that stay where they are until the next flush (a disk's sector data in memory) can be
// given by address: a run of them that follows on from the last is only counted, and once it is
// long it is written from where it lies, so a raw image whose sectors lie in order in memory is
// written without a copy.
#ifndef D88_CONV_BYTESINK_H
#define D88_CONV_BYTESINK_H

#include <cstddef>
#include <cstdint>

#include "hostfs.h"

class ByteSink {
public:
  // Writes to `file` (kept by the caller) through `buffer` of `capacity` bytes.
  ByteSink(OutputFile* file, std::uint8_t* buffer, std::size_t capacity)
      : out(file), data(buffer), size(capacity), used(0), failed(false), span(nullptr),
        spanLength(0) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Appends `length` bytes (copied at once), or `length` copies of `byte`. False once a write
  // has failed.
  bool put(const std::uint8_t* bytes, std::size_t length);
  bool fill(std::uint8_t byte, std::size_t length);
  // Appends `length` bytes that stay unchanged until the next flush.
  bool putLasting(const std::uint8_t* bytes, std::size_t length);
  // Writes out what is gathered; false when this or an earlier write failed.
  bool flush();

private:
  // A run of lasting bytes at least this long is written from where it lies.
  static constexpr std::size_t kDirectRun = 65536;
  bool copyIn(const std::uint8_t* bytes, std::size_t length);
  bool settleSpan();
  bool flushBuffer();

  OutputFile* out;
  std::uint8_t* data;
  std::size_t size;
  std::size_t used;
  bool failed;
  const std::uint8_t* span; // lasting bytes not yet copied or written, after the buffer's
  std::size_t spanLength;
};

#endif
