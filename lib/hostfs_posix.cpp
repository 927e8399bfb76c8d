// The host calls of hostfs.h and hostcalls.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostcalls.h"
#include "hostfs.h"

namespace {

constexpr std::size_t kDefaultBufferSize = 4096;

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

std::FILE* openForReading(const char* path) { return std::fopen(path, "rb"); }

std::int64_t fileSizeOf(std::FILE* file) {
  struct stat info;
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool seekFile(std::FILE* file, std::int64_t position) {
  if (position < 0) return false;
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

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

bool closeDescriptor(int descriptor) { return ::close(descriptor) == 0; }

bool pathExists(const char* path) {
  // A name the system cannot tell about is taken as taken: nothing is replaced unasked.
  struct stat info;
  return ::lstat(path, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

void removeFile(const char* path) { (void)::unlink(path); }
