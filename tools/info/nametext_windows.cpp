// Shift-JIS text on Windows: the system's code page 932 conversion. A console is written in wide
// characters from UTF-8 (hostfs.h, writeText), so names are decoded for it; a file or a pipe gets
// them as stored.
#include <windows.h>

#include <cstdio>

#include "hostfs.h"
#include "nametext.h"

namespace {

constexpr unsigned kShiftJisCodePage = 932;

} // namespace

bool showsColour(std::FILE* out) {
  if (!writesToConsole(out)) return false;
  const HANDLE handle = GetStdHandle(out == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

Charset terminalCharset() { return writesToConsole(stdout) ? Charset::Utf8 : Charset::ShiftJis; }

bool readyShiftJisDecoder() { return IsValidCodePage(kShiftJisCodePage) != 0; }

bool decodeShiftJisCharacter(const unsigned char* bytes, int length, std::string& out) {
  wchar_t wide[2];
  const int units = MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), length, wide, 2);
  if (units <= 0) return false;
  char decoded[8];
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide, units, decoded, sizeof decoded, nullptr, nullptr);
  if (size <= 0) return false;
  out.append(decoded, static_cast<std::size_t>(size));
  return true;
}
