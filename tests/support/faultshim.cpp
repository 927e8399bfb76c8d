// The fault shim (see faultshim.h). Built as a module of its own and never linked into a test: its
// fread() and chdir() stand in for the C library's in whatever process preloads it.
#include "faultshim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FreadFunction = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
using ChdirFunction = int (*)(const char*);

std::int64_t numberFrom(const char* variable, std::int64_t otherwise) {
  const char* text = std::getenv(variable);
  return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : otherwise;
}

// True when `stream` reads the image and the bytes a read of `wanted` bytes from its position
// would deliver (the file's end cuts them short) meet the bad stretch.
bool meetsBadStretch(std::FILE* stream, std::size_t wanted) {
  const char* image = std::getenv(kFaultImageVariable);
  const std::int64_t badFrom = numberFrom(kFaultBadFromVariable, -1);
  if (image == nullptr || badFrom < 0) return false;
  const std::int64_t badTo = numberFrom(kFaultBadToVariable, INT64_MAX);
  struct stat target;
  struct stat opened;
  if (::stat(image, &target) != 0 || ::fstat(fileno(stream), &opened) != 0) return false;
  if (opened.st_dev != target.st_dev || opened.st_ino != target.st_ino) return false;
  const std::int64_t from = ftello(stream);
  if (from < 0) return false;
  std::int64_t to = from + static_cast<std::int64_t>(wanted);
  if (S_ISREG(opened.st_mode) && to > opened.st_size) to = opened.st_size;
  return from < to && from < badTo && to > badFrom;
}

// Runs the C library's fread with a folder under the stream's descriptor: the read system call
// fails, and the stream takes its error state the way it does for any failed read.
std::size_t failingRead(FreadFunction realFread, void* dest, std::size_t size, std::size_t count,
                        std::FILE* stream) {
  const int descriptor = fileno(stream);
  const int saved = ::dup(descriptor);
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t got = 0;
  if (saved >= 0 && folder >= 0 && ::dup2(folder, descriptor) >= 0) {
    got = realFread(dest, size, count, stream);
    (void)::dup2(saved, descriptor); // the image again, at the position it had
  }
  if (folder >= 0) ::close(folder);
  if (saved >= 0) ::close(saved);
  errno = EIO; // what the caller would see from a failing medium
  return got;
}

} // namespace

extern "C" std::size_t fread(void* dest, std::size_t size, std::size_t count, std::FILE* stream) {
  const auto realFread = reinterpret_cast<FreadFunction>(::dlsym(RTLD_NEXT, "fread"));
  if (realFread == nullptr) {
    errno = ENOSYS;
    return 0;
  }
  if (stream != nullptr && meetsBadStretch(stream, size * count))
    return failingRead(realFread, dest, size, count, stream);
  return realFread(dest, size, count, stream);
}

extern "C" int chdir(const char* path) noexcept {
  const auto realChdir = reinterpret_cast<ChdirFunction>(::dlsym(RTLD_NEXT, "chdir"));
  const char* parentFails = std::getenv(kFaultParentVariable);
  if (parentFails != nullptr && std::strcmp(parentFails, "1") == 0 &&
      std::strcmp(path, "..") == 0) {
    errno = EACCES;
    return -1;
  }
  if (realChdir == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return realChdir(path);
}
