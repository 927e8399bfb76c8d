// The host calls of hostfs.h and hostcalls.h on Windows, through the narrow (code-page) functions.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "hostcalls.h"
#include "hostfs.h"

namespace {

constexpr unsigned kJapaneseCodePage = 932;
// The largest count one _write takes.
constexpr std::size_t kMaxWrite = 0x40000000;

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Names Windows takes for devices whatever folder they stand in, with or without an extension.
bool isDeviceName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::size_t length = std::strcspn(name, ".");
  while (length > 0 && name[length - 1] == ' ')
    --length;
  for (const char* device : kDevices) {
    if (length == std::strlen(device) && _strnicmp(name, device, length) == 0) return true;
  }
  return length == 4 && (_strnicmp(name, "COM", 3) == 0 || _strnicmp(name, "LPT", 3) == 0) &&
         name[3] >= '0' && name[3] <= '9';
}

} // namespace

void hostFileName(const char* stored, char* host) {
  // Only where the system reads names as code page 932 is a 0x5C after a lead byte part of a
  // character; elsewhere every 0x5C is a separator.
  const bool japanese = GetACP() == kJapaneseCodePage;
  bool trail = false;
  for (; *stored != '\0'; ++stored, ++host) {
    const unsigned char code = static_cast<unsigned char>(*stored);
    const bool separator = code == '/' || code == ':' || (code == '\\' && !trail);
    *host = separator ? '_' : *stored;
    trail = japanese && !trail && isLeadByte(code);
  }
  *host = '\0';
}

bool hostRefusesName(const char* name) {
  return std::strcmp(name, "") == 0 || std::strcmp(name, ".") == 0 ||
         std::strcmp(name, "..") == 0 || isDeviceName(name);
}

void hostNameKey(const char* name, char* key) {
  const bool japanese = GetACP() == kJapaneseCodePage;
  bool trail = false;
  for (; *name != '\0'; ++name, ++key) {
    const unsigned char code = static_cast<unsigned char>(*name);
    const bool lower = !trail && code >= 'a' && code <= 'z';
    *key = lower ? static_cast<char>(code - 'a' + 'A') : *name;
    trail = japanese && !trail && isLeadByte(code);
  }
  *key = '\0';
}

void prepareConsoleStreams() {
  // Text mode would turn "\n" into "\r\n".
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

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

void makeFolder(const char* name) { (void)_mkdir(name); }
bool enterFolder(const char* name) { return _chdir(name) == 0; }
bool leaveFolder() { return _chdir("..") == 0; }

void setFileTimes(const char* path, std::time_t stamp) {
  if (stamp == static_cast<std::time_t>(-1)) return;
  struct _utimbuf times;
  times.actime = stamp;
  times.modtime = stamp;
  (void)_utime(path, &times);
}

int createDescriptor(const char* path) {
  if (isDeviceName(path)) return -1;
  return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::size_t suggestedBufferSize(int, std::size_t limit) {
  // Every write is a call into the system, and Windows suggests no size: the whole buffer.
  return limit;
}

bool writeDescriptor(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = static_cast<unsigned>(size > kMaxWrite ? kMaxWrite : size);
    const int written = _write(descriptor, data, chunk);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool closeDescriptor(int descriptor) { return _close(descriptor) == 0; }

bool pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool replaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void removeFile(const char* path) { (void)DeleteFileA(path); }
