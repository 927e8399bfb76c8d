// The image file's host calls of hostfs.h on Windows: reading only, so that the reader and the
// volume code built on it link nothing that writes.
#include <sys/stat.h>

#include <cstdio>

#include "hostfs.h"

std::FILE* openForReading(const char* path) { return std::fopen(path, "rb"); }

std::int64_t fileSizeOf(std::FILE* file) {
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFREG) == 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool seekFile(std::FILE* file, std::int64_t position) {
  if (position < 0) return false;
  return _fseeki64(file, position, SEEK_SET) == 0;
}

// Files are read here, never mapped.
bool mapFileBytes(std::FILE*, std::int64_t, std::int64_t, MappedBytes&) { return false; }
void unmapFileBytes(MappedBytes& mapped) { mapped = MappedBytes{nullptr, 0, nullptr, 0}; }
bool mappingLost() { return false; }
