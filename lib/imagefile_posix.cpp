// The image file's host calls of hostfs.h on POSIX systems: reading only, so that the reader and
// the volume code built on it link nothing that writes.
#include <sys/stat.h>

#include <cstdio>

#include "hostfs.h"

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
