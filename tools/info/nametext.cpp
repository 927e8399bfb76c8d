#include "nametext.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendEscaped(unsigned char byte, std::string& out) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

// Calls `take` for each character of `raw`: its bytes, its length, and whether it decodes.
template <typename Take> void eachCharacter(const std::string& raw, Take take) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t size = raw.size();
  for (std::size_t i = 0; i < size;) {
    const int length = isLeadByte(bytes[i]) && i + 1 < size && isTrailByte(bytes[i + 1]) ? 2 : 1;
    take(bytes + i, length);
    i += static_cast<std::size_t>(length);
  }
}

} // namespace

std::string displayName(const std::string& raw, Charset charset) {
  std::string out;
  eachCharacter(raw, [&](const unsigned char* bytes, int length) {
    if (length == 1 && bytes[0] == '\\') {
      out += "\\\\";
    } else if (length == 1 && isControl(bytes[0])) {
      appendEscaped(bytes[0], out);
    } else if (length == 1 && bytes[0] < 0x80) {
      out += static_cast<char>(bytes[0]);
    } else if (charset == Charset::Utf8) {
      std::string decoded;
      if (decodeShiftJisCharacter(bytes, length, decoded)) {
        out += decoded;
      } else {
        for (int k = 0; k < length; ++k)
          appendEscaped(bytes[k], out);
      }
    } else if (charset == Charset::ShiftJis) {
      // The terminal decodes: a lead byte with its trail byte, or a half-width katakana, passes
      // as it is; a byte that cannot start a character is escaped.
      const bool character = length == 2 || (bytes[0] >= 0xA1 && bytes[0] <= 0xDF);
      if (character) {
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
      } else {
        appendEscaped(bytes[0], out);
      }
    } else {
      for (int k = 0; k < length; ++k)
        appendEscaped(bytes[k], out);
    }
  });
  return out;
}

std::string displayPath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      appendEscaped(byte, out);
    } else {
      out += c;
    }
  }
  return out;
}

std::string utf8Name(const std::string& raw) {
  std::string out;
  eachCharacter(raw, [&](const unsigned char* bytes, int length) {
    if (length == 1 && bytes[0] < 0x80) {
      out += static_cast<char>(bytes[0]);
      return;
    }
    if (decodeShiftJisCharacter(bytes, length, out)) return;
    // A lead byte whose pair does not decode stands alone; so does each byte after it.
    for (int k = 0; k < length; ++k)
      out += kReplacement;
  });
  return out;
}

std::string hexBytes(const std::string& raw) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size() * 2);
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}
