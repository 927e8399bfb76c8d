// The host calls of hostfs.h and hostcalls.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostcalls.h"
#include "hostfs.h"

namespace {

constexpr std::size_t kDefaultBufferSize = 4096;

// A record could not be written to standard output or standard error.
bool recordFailed[2] = {false, false};

int streamIndex(const std::FILE* stream) {
  if (stream == stdout) return 0;
  if (stream == stderr) return 1;
  return -1;
}

} // namespace

void hostFileName(const char* stored, char* host) {
  for (; *stored != '\0'; ++stored, ++host)
    *host = *stored == '/' ? '_' : *stored;
  *host = '\0';
}

bool hostRefusesName(const char* name) {
  return std::strcmp(name, "") == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void hostNameKey(const char* name, char* key) { std::memcpy(key, name, std::strlen(name) + 1); }

void prepareConsoleStreams() {
  // Standard output and standard error already write bytes as they are.
}

// A terminal here reads bytes in the locale's character set: the text goes as it is.
void writeText(std::FILE* stream, const char* text, std::size_t size) {
  (void)std::fwrite(text, 1, size, stream);
}
void printTextList(std::FILE* stream, const char* format, std::va_list arguments) {
  (void)std::vfprintf(stream, format, arguments);
}
void writeRecord(std::FILE* stream, const char* text, std::size_t size) {
  // The kernel writes one piece to a regular file whole, at the offset the processes share.
  // Other streams (one in memory, say) have no descriptor to write to.
  const int index = streamIndex(stream);
  if (index < 0) {
    writeText(stream, text, size);
    return;
  }
  if (std::fflush(stream) != 0) return; // the stream keeps the error
  if (!writeDescriptor(fileno(stream), reinterpret_cast<const std::uint8_t*>(text), size))
    recordFailed[index] = true;
}
void useUtf8Text() {}
bool textFailed(std::FILE* stream) {
  const int index = streamIndex(stream);
  return std::ferror(stream) != 0 || (index >= 0 && recordFailed[index]);
}
bool writesToConsole(std::FILE*) { return false; }

void makeFolder(const char* name) { (void)::mkdir(name, 0777); }
bool enterFolder(const char* name) { return ::chdir(name) == 0; }
bool leaveFolder() { return ::chdir("..") == 0; }

void setFileTimes(const char* path, std::time_t stamp) {
  if (stamp == static_cast<std::time_t>(-1)) return;
  struct utimbuf times;
  times.actime = stamp;
  times.modtime = stamp;
  (void)::utime(path, &times);
}

int createDescriptor(const char* path) {
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::size_t suggestedBufferSize(int descriptor, std::size_t limit) {
  struct stat info;
  std::size_t size = kDefaultBufferSize;
  if (::fstat(descriptor, &info) == 0 && info.st_blksize > 0)
    size = static_cast<std::size_t>(info.st_blksize);
  return size < limit ? size : limit;
}

bool writeDescriptor(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool writeDescriptorPieces(int descriptor, const BytePiece* pieces, std::size_t count) {
  constexpr std::size_t kMaxVectors = 1024; // the least IOV_MAX POSIX allows a system
  iovec vectors[kMaxVectors];
  std::size_t next = 0; // the first piece not yet in `vectors`
  std::size_t held = 0;
  while (next < count || held > 0) {
    while (held < kMaxVectors && next < count) {
      vectors[held].iov_base = const_cast<std::uint8_t*>(pieces[next].bytes);
      vectors[held].iov_len = pieces[next].length;
      ++held;
      ++next;
    }
    const ssize_t written = ::writev(descriptor, vectors, static_cast<int>(held));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of nothing but empty pieces is done, not failed.
      std::size_t wanted = 0;
      for (std::size_t i = 0; i < held; ++i)
        wanted += vectors[i].iov_len;
      if (written == 0 && wanted == 0) {
        held = 0;
        continue;
      }
      return false;
    }
    // Drops what was written: whole vectors, then the front of a vector cut short.
    std::size_t left = static_cast<std::size_t>(written);
    std::size_t first = 0;
    while (first < held && vectors[first].iov_len <= left) {
      left -= vectors[first].iov_len;
      ++first;
    }
    if (first < held) {
      vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + left;
      vectors[first].iov_len -= left;
    }
    std::memmove(vectors, vectors + first, (held - first) * sizeof vectors[0]);
    held -= first;
  }
  return true;
}

bool closeDescriptor(int descriptor) { return ::close(descriptor) == 0; }

bool pathExists(const char* path) {
  // A name the system cannot tell about is taken as taken: nothing is replaced unasked.
  struct stat info;
  return ::lstat(path, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

void removeFile(const char* path) { (void)::unlink(path); }
