// Shift-JIS text on POSIX hosts: the C library's iconv with "CP932", and the locale's codeset.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "nametext.h"

// Any terminal counts, as isatty on the stream's descriptor reports it; nothing asks whether it
// can show colours.
bool showsColour(std::FILE* out) { return ::isatty(::fileno(out)) != 0; }

// Setting LC_CTYPE from the environment first makes nl_langinfo report the user's codeset rather
// than the "C" locale's; names are matched without regard to case, so "utf8" gives Utf8.
Charset terminalCharset() {
  (void)std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return Charset::Ascii;
  if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0) return Charset::Utf8;
  if (strcasecmp(codeset, "SHIFT_JIS") == 0 || strcasecmp(codeset, "SJIS") == 0 ||
      strcasecmp(codeset, "CP932") == 0 || strcasecmp(codeset, "WINDOWS-31J") == 0)
    return Charset::ShiftJis;
  return Charset::Ascii;
}

namespace {

// Opened once by readyShiftJisDecoder, shared by every later decode, and never closed;
// converterOpen tells whether it holds a usable descriptor.
iconv_t converter;
bool converterOpen = false;

} // namespace

// A failed open leaves converterOpen false, so every later call tries again.
bool readyShiftJisDecoder() {
  if (!converterOpen) {
    converter = iconv_open("UTF-8", "CP932");
    // iconv_open gives (iconv_t) -1 when it has no such conversion.
    converterOpen = reinterpret_cast<std::intptr_t>(converter) != -1;
  }
  return converterOpen;
}

bool decodeShiftJisCharacter(const unsigned char* bytes, int length, std::string& out) {
  if (!readyShiftJisDecoder()) return false;
  (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in[2];
  std::memcpy(in, bytes, static_cast<std::size_t>(length));
  char decoded[8];
  char* from = in;
  char* to = decoded;
  std::size_t left = static_cast<std::size_t>(length);
  std::size_t room = sizeof decoded;
  // A failed conversion, or input left unconsumed, returns false with nothing appended to `out`.
  if (iconv(converter, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || left != 0)
    return false;
  // The bytes written are the room used up, e.g. 8 - 5 = 3 for a character that takes three UTF-8
  // bytes.
  out.append(decoded, sizeof decoded - room);
  return true;
}
