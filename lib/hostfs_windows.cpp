// The host calls of hostfs.h and hostcalls.h on Windows. Files and folders are made through the
// wide-character functions, their names converted from code page 932 (the disks' Shift-JIS) as a
// Japanese system converts them for its narrow functions; the image, whose path comes from the
// command line in the system's own code page, is opened through the narrow ones.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "hostcalls.h"
#include "hostfs.h"

namespace {

constexpr unsigned kShiftJisCodePage = 932;
// The largest count one _write takes.
constexpr std::size_t kMaxWrite = 0x40000000;
// Units of the longest name converted; far more than any path Windows takes.
constexpr int kWideNameSize = 1024;
// Units given to one WriteConsoleW: older consoles refuse much more in one call.
constexpr DWORD kConsoleChunk = 8192;

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A name of code page 932 bytes in wide characters, as a Japanese system's narrow calls make
// it: a lead byte takes the byte after it whatever that is, what is no character becomes the
// code page's default character, and a lead byte that ends the name, with no byte after it, is
// left out. So both systems make the same name of the same bytes.
struct WideName {
  explicit WideName(const char* name) {
    std::size_t size = 0;
    bool trail = false;
    for (; name[size] != '\0'; ++size)
      trail = !trail && isLeadByte(static_cast<unsigned char>(name[size]));
    if (trail) --size;
    units = 0;
    if (size < static_cast<std::size_t>(kWideNameSize)) {
      units = MultiByteToWideChar(kShiftJisCodePage, 0, name, static_cast<int>(size), text,
                                  kWideNameSize - 1);
    }
    valid = units > 0;
    if (!valid) units = 0;
    text[units] = L'\0';
  }
  wchar_t text[kWideNameSize];
  int units;
  bool valid; // false for an empty name and one too long to convert: no call is made with it
};

// Units of the name as Windows files it: the dots and blanks that end a name are dropped.
int filedUnits(const WideName& wide) {
  int units = wide.units;
  while (units > 0 && (wide.text[units - 1] == L'.' || wide.text[units - 1] == L' '))
    --units;
  return units;
}

// Whether standard output and standard error are consoles, asked once each: -1 not yet asked.
int consoleState[2] = {-1, -1};
// A write to the console, or of a record, failed.
bool streamFailed[2] = {false, false};
bool utf8Text = false;

int streamIndex(const std::FILE* stream) {
  if (stream == stdout) return 0;
  if (stream == stderr) return 1;
  return -1;
}

HANDLE streamHandle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Writes text of `size` bytes to the console as wide characters.
bool writeConsole(HANDLE console, const char* text, std::size_t size) {
  if (size == 0) return true;
  if (size > 0x7FFFFFFF) return false;
  // A character never takes more units than bytes, in code page 932 and in UTF-8 alike.
  wchar_t* wide = new (std::nothrow) wchar_t[size];
  if (wide == nullptr) return false;
  const int units = MultiByteToWideChar(utf8Text ? CP_UTF8 : kShiftJisCodePage, 0, text,
                                        static_cast<int>(size), wide, static_cast<int>(size));
  bool written = units > 0;
  for (DWORD done = 0; written && done < static_cast<DWORD>(units);) {
    const DWORD left = static_cast<DWORD>(units) - done;
    DWORD count = 0;
    written = WriteConsoleW(console, wide + done, left < kConsoleChunk ? left : kConsoleChunk,
                            &count, nullptr) != 0 &&
              count > 0;
    done += count;
  }
  delete[] wide;
  return written;
}

// Names Windows takes for devices whatever folder they stand in, with or without an extension,
// as the wide name shows them (where a 0x5C after a lead byte is no separator).
bool isDeviceName(const WideName& path) {
  const wchar_t* name = path.text;
  for (const wchar_t* p = path.text; *p != L'\0'; ++p) {
    if (*p == L'/' || *p == L'\\') name = p + 1;
  }
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  std::size_t length = 0;
  while (name[length] != L'\0' && name[length] != L'.')
    ++length;
  while (length > 0 && name[length - 1] == L' ')
    --length;
  for (const wchar_t* device : kDevices) {
    if (length == std::char_traits<wchar_t>::length(device) && _wcsnicmp(name, device, length) == 0)
      return true;
  }
  return length == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0) &&
         name[3] >= L'0' && name[3] <= L'9';
}

} // namespace

void hostFileName(const char* stored, char* host) {
  // A 0x5C after a lead byte is part of a character (the names are converted from code page
  // 932 on every system); any other is a separator.
  bool trail = false;
  for (; *stored != '\0'; ++stored, ++host) {
    const unsigned char code = static_cast<unsigned char>(*stored);
    const bool separator = code == '/' || code == ':' || (code == '\\' && !trail);
    *host = separator ? '_' : *stored;
    trail = !trail && isLeadByte(code);
  }
  *host = '\0';
}

bool hostRefusesName(const char* name) {
  // Nothing left once the dots and blanks at the end are dropped: "", ".", "..", " "... and a
  // lone lead byte.
  const WideName wide(name);
  return filedUnits(wide) == 0 || isDeviceName(wide);
}

void hostNameKey(const char* name, char* key) {
  // Windows compares the filed names without regard to case, of every letter that has one (the
  // full-width and Greek ones of code page 932 too). Back in code page 932 the key is never
  // longer than the name.
  const WideName wide(name);
  const int units = filedUnits(wide);
  wchar_t upper[kWideNameSize];
  const int upperUnits = units > 0
                             ? LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.text,
                                             units, upper, kWideNameSize, nullptr, nullptr, 0)
                             : 0;
  const int size = upperUnits > 0
                       ? WideCharToMultiByte(kShiftJisCodePage, 0, upper, upperUnits, key,
                                             static_cast<int>(std::strlen(name)), nullptr, nullptr)
                       : 0;
  if (size > 0) {
    key[size] = '\0';
    return;
  }
  // A name that does not convert: its bytes, ASCII letters in upper case.
  bool trail = false;
  for (; *name != '\0'; ++name, ++key) {
    const unsigned char code = static_cast<unsigned char>(*name);
    const bool lower = !trail && code >= 'a' && code <= 'z';
    *key = lower ? static_cast<char>(code - 'a' + 'A') : *name;
    trail = !trail && isLeadByte(code);
  }
  *key = '\0';
}

void prepareConsoleStreams() {
  // Text mode would turn "\n" into "\r\n".
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

bool writesToConsole(std::FILE* stream) {
  const int index = streamIndex(stream);
  if (index < 0) return false;
  if (consoleState[index] < 0) {
    const HANDLE handle = streamHandle(stream);
    DWORD mode = 0;
    // The null device is a character device too, but no console.
    consoleState[index] = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
                          GetConsoleMode(handle, &mode) != 0;
  }
  return consoleState[index] == 1;
}

void writeText(std::FILE* stream, const char* text, std::size_t size) {
  if (!writesToConsole(stream)) {
    (void)std::fwrite(text, 1, size, stream);
    return;
  }
  // The C library would hand a console the bytes one at a time, in the console's code page.
  const int index = streamIndex(stream);
  if (std::fflush(stream) != 0 || !writeConsole(streamHandle(stream), text, size))
    streamFailed[index] = true;
}

void writeRecord(std::FILE* stream, const char* text, std::size_t size) {
  const int index = streamIndex(stream);
  if (index < 0 || writesToConsole(stream)) {
    writeText(stream, text, size);
    return;
  }
  if (std::fflush(stream) != 0) return; // the stream keeps the error
  if (!writeDescriptor(_fileno(stream), reinterpret_cast<const std::uint8_t*>(text), size))
    streamFailed[index] = true;
}

void printTextList(std::FILE* stream, const char* format, std::va_list arguments) {
  if (!writesToConsole(stream)) {
    (void)std::vfprintf(stream, format, arguments);
    return;
  }
  char line[1024];
  std::va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(line, sizeof line, format, arguments);
  if (size < 0) {
    streamFailed[streamIndex(stream)] = true;
  } else if (static_cast<std::size_t>(size) < sizeof line) {
    writeText(stream, line, static_cast<std::size_t>(size));
  } else {
    char* longer = new (std::nothrow) char[static_cast<std::size_t>(size) + 1];
    if (longer != nullptr) {
      (void)std::vsnprintf(longer, static_cast<std::size_t>(size) + 1, format, again);
      writeText(stream, longer, static_cast<std::size_t>(size));
      delete[] longer;
    } else {
      streamFailed[streamIndex(stream)] = true;
    }
  }
  va_end(again);
}

void useUtf8Text() { utf8Text = true; }

bool textFailed(std::FILE* stream) {
  const int index = streamIndex(stream);
  return std::ferror(stream) != 0 || (index >= 0 && streamFailed[index]);
}

void makeFolder(const char* name) {
  const WideName wide(name);
  if (wide.valid) (void)_wmkdir(wide.text);
}

bool enterFolder(const char* name) {
  const WideName wide(name);
  return wide.valid && _wchdir(wide.text) == 0;
}

bool leaveFolder() { return _wchdir(L"..") == 0; }

void setFileTimes(const char* path, std::time_t stamp) {
  if (stamp == static_cast<std::time_t>(-1)) return;
  const WideName wide(path);
  if (!wide.valid) return;
  struct _utimbuf times;
  times.actime = stamp;
  times.modtime = stamp;
  (void)_wutime(wide.text, &times);
}

int createDescriptor(const char* path) {
  const WideName wide(path);
  if (!wide.valid || isDeviceName(wide)) return -1;
  return _wopen(wide.text, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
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

bool writeDescriptorPieces(int descriptor, const BytePiece* pieces, std::size_t count) {
  // Every write is a call into the system: short pieces are gathered first.
  static std::uint8_t gathered[65536];
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const BytePiece& piece = pieces[i];
    if (used + piece.length > sizeof gathered) {
      if (!writeDescriptor(descriptor, gathered, used)) return false;
      used = 0;
    }
    if (piece.length >= sizeof gathered) {
      if (!writeDescriptor(descriptor, piece.bytes, piece.length)) return false;
      continue;
    }
    std::memcpy(gathered + used, piece.bytes, piece.length);
    used += piece.length;
  }
  return writeDescriptor(descriptor, gathered, used);
}

bool closeDescriptor(int descriptor) { return _close(descriptor) == 0; }

bool pathExists(const char* path) {
  // A name that cannot be converted cannot be asked about: take it as taken.
  const WideName wide(path);
  return !wide.valid || GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}

bool replaceFile(const char* from, const char* to) {
  const WideName wideFrom(from);
  const WideName wideTo(to);
  return wideFrom.valid && wideTo.valid &&
         MoveFileExW(wideFrom.text, wideTo.text,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void removeFile(const char* path) {
  const WideName wide(path);
  if (wide.valid) (void)DeleteFileW(wide.text);
}
