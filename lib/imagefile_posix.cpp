// The image file's host calls of hostfs.h on POSIX systems: reading only, so that the reader and
// the volume code built on it link nothing that writes.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "hostfs.h"

namespace {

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
  // The whole disk is read soon after: its pages are mapped in one call rather than one fault at
  // a time.
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* base = ::mmap(nullptr, total, PROT_READ, kFlags, fileno(file), static_cast<off_t>(start));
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
