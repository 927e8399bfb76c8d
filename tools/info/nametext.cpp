#include "nametext.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr std::size_t kMaxDecodedSize = 4;      // the longest UTF-8 character

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The length of the well-formed UTF-8 character of two to four bytes at `bytes`, or 0.
std::size_t utf8Length(const unsigned char* bytes, std::size_t left) {
  const unsigned char lead = bytes[0];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
    if (lead == 0xED) high = 0x9F; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
  }
  if (length == 0 || left < length) return 0;
  if (bytes[1] < low || bytes[1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (bytes[k] < 0x80 || bytes[k] > 0xBF) return 0;
  }
  return length;
}

void appendEscaped(unsigned char byte, std::string& out) {
  static const char kDigits[] = "0123456789ABCDEF";
  const char text[] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
  out.append(text, sizeof text);
}

// A character's UTF-8 reading, once the host's decoder has given it: names repeat the same few
// characters, and the decoder costs far more per call than a look-up.
struct DecodedCharacter {
  bool known;
  bool decodes;
  std::uint8_t size;
  char bytes[kMaxDecodedSize];
};

// One entry for each single byte, and for each lead byte with its trail byte.
DecodedCharacter decodedCharacters[0x10000];

// decodeShiftJisCharacter through the table of characters decoded so far.
bool decodeCharacter(const unsigned char* bytes, int length, std::string& out) {
  const unsigned code = length == 1 ? bytes[0] : (unsigned{bytes[0]} << 8 | bytes[1]);
  DecodedCharacter& decoded = decodedCharacters[code];
  if (!decoded.known) {
    std::string text;
    decoded.decodes = decodeShiftJisCharacter(bytes, length, text);
    // A reading too long for the table (none is, from Shift-JIS) is decoded every time.
    if (text.size() > sizeof decoded.bytes) {
      out += text;
      return decoded.decodes;
    }
    decoded.known = true;
    decoded.size = static_cast<std::uint8_t>(text.size());
    std::memcpy(decoded.bytes, text.data(), text.size());
  }
  if (decoded.decodes) out.append(decoded.bytes, decoded.size);
  return decoded.decodes;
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
  appendDisplayName(out, raw, charset);
  return out;
}

void appendDisplayName(std::string& out, const std::string& raw, Charset charset) {
  eachCharacter(raw, [&](const unsigned char* bytes, int length) {
    if (length == 1 && bytes[0] == '\\') {
      out += "\\\\";
    } else if (length == 1 && isControl(bytes[0])) {
      appendEscaped(bytes[0], out);
    } else if (length == 1 && bytes[0] < 0x80) {
      out += static_cast<char>(bytes[0]);
    } else if (charset == Charset::Utf8) {
      if (!decodeCharacter(bytes, length, out)) {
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
}

std::string displayPath(const std::string& path, Charset charset) {
  std::string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
  const std::size_t size = path.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char byte = bytes[i];
    if (isControl(byte)) {
      appendEscaped(byte, out);
      ++i;
      continue;
    }
    std::size_t length = byte < 0x80 ? 1 : 0;
    if (charset == Charset::ShiftJis) {
      length = 1;
    } else if (charset == Charset::Utf8 && length == 0) {
      length = utf8Length(bytes + i, size - i);
    }
    if (length == 0) {
      appendEscaped(byte, out);
      ++i;
    } else {
      out.append(path, i, length);
      i += length;
    }
  }
  return out;
}

std::string utf8Name(const std::string& raw) {
  std::string out;
  appendUtf8Name(out, raw);
  return out;
}

void appendUtf8Name(std::string& out, const std::string& raw) {
  eachCharacter(raw, [&](const unsigned char* bytes, int length) {
    if (length == 1 && bytes[0] < 0x80) {
      out += static_cast<char>(bytes[0]);
      return;
    }
    if (decodeCharacter(bytes, length, out)) return;
    // A lead byte whose pair does not decode stands alone; so does each byte after it.
    for (int k = 0; k < length; ++k)
      out += kReplacement;
  });
}

std::string hexBytes(const std::string& raw) {
  std::string out;
  appendHexBytes(out, raw);
  return out;
}

void appendHexBytes(std::string& out, const std::string& raw) {
  static const char kDigits[] = "0123456789abcdef";
  std::size_t at = out.size();
  out.resize(at + raw.size() * 2);
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    out[at++] = kDigits[byte >> 4];
    out[at++] = kDigits[byte & 0x0F];
  }
}
