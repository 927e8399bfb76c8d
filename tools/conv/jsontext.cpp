#include "jsontext.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at `p`, or 0 when it is none.
int utf8Length(const unsigned char* p) {
  int length = 0;
  std::uint32_t code = 0;
  if (p[0] < 0x80) return 1;
  if ((p[0] & 0xE0) == 0xC0) {
    length = 2;
    code = p[0] & 0x1Fu;
  } else if ((p[0] & 0xF0) == 0xE0) {
    length = 3;
    code = p[0] & 0x0Fu;
  } else if ((p[0] & 0xF8) == 0xF0) {
    length = 4;
    code = p[0] & 0x07u;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    // A NUL byte fails this test, so a sequence cut short by the string's end is rejected without
    // reading past it.
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // This rejects overlong forms (C0 80 encodes 0, below 0x80), values past U+10FFFF and UTF-16
  // surrogates.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

} // namespace

void writeJsonString(std::FILE* out, const char* text) {
  std::fputc('"', out);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != '\0') {
    if (*p == '"' || *p == '\\') {
      std::fputc('\\', out);
      std::fputc(*p++, out);
    } else if (*p < 0x20) {
      std::fprintf(out, "\\u%04x", *p++);
    } else {
      const int length = utf8Length(p);
      if (length == 0) {
        // Only the bad lead byte is replaced; the scan resumes at the very next byte.
        std::fputs("\\ufffd", out);
        ++p;
      } else {
        std::fwrite(p, 1, static_cast<std::size_t>(length), out);
        p += length;
      }
    }
  }
  std::fputc('"', out);
}
