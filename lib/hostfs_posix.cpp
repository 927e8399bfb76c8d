// The host calls of hostfs.h and hostcalls.h on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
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

// The mapping of mapFileBytes, as the bus-error handler sees it.
char* volatile mappedBase = nullptr;
volatile std::size_t mappedLength = 0;
volatile sig_atomic_t mappedLost = 0;
bool busHandlerSet = false;

// A file that shrinks while mapped makes a read of its lost pages a bus error. Such a fault in
// the mapping puts zero pages in its place, so that the read goes on, and marks the mapping
// lost, which the reader reports as a failed read. Any other bus error ends the program as it
// would have: the default action is restored and the faulting access runs again.
void onBusError(int, siginfo_t* info, void*) {
  char* const base = mappedBase;
  const std::size_t length = mappedLength;
  char* const address = static_cast<char*>(info->si_addr);
  // An anonymous mapping takes no file: -1 is the descriptor it is given.
  if (base != nullptr && address >= base && address < base + length &&
      // cppcheck-suppress invalidFunctionArg
      ::mmap(base, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
    mappedLost = 1;
    return;
  }
  (void)::signal(SIGBUS, SIG_DFL);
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

bool mapFileBytes(std::FILE* file, std::int64_t offset, std::int64_t length, MappedBytes& mapped) {
  unmapFileBytes(mapped);
  if (!busHandlerSet) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    (void)sigemptyset(&action.sa_mask);
    // Without the handler a shrinking file could end the program: nothing is mapped then.
    if (::sigaction(SIGBUS, &action, nullptr) != 0) return false;
    busHandlerSet = true;
  }
  const std::int64_t size = fileSizeOf(file);
  if (offset < 0 || length <= 0 || size < 0 || offset >= size) return false;
  if (length > size - offset) length = size - offset;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return false;
  const std::int64_t start = offset - offset % page;
  const std::size_t total = static_cast<std::size_t>(length + (offset - start));
  void* base =
      ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fileno(file), static_cast<off_t>(start));
  if (base == MAP_FAILED) return false;
  mappedLost = 0;
  mappedLength = total;
  mappedBase = static_cast<char*>(base);
  mapped.bytes = static_cast<const std::uint8_t*>(base) + (offset - start);
  mapped.length = length;
  mapped.base = base;
  mapped.baseLength = total;
  return true;
}

void unmapFileBytes(MappedBytes& mapped) {
  if (mapped.base == nullptr) return;
  mappedBase = nullptr;
  mappedLength = 0;
  (void)::munmap(mapped.base, mapped.baseLength);
  mapped = MappedBytes{nullptr, 0, nullptr, 0};
}

bool mappingLost() { return mappedLost != 0; }
