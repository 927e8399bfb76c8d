// Pieces of a report appended to the string that gathers it: the writers build each report in
// one string and write it at once, so each piece is appended where it stands, with no string of
// its own on the way.
#ifndef D88_INFO_REPORTTEXT_H
#define D88_INFO_REPORTTEXT_H

#include <charconv>
#include <cstddef>
#include <string>

// A string literal, its length known when compiled.
template <std::size_t N> void appendLiteral(std::string& out, const char (&piece)[N]) {
  out.append(piece, N - 1);
}

// `value` in decimal, zero-padded to `width` digits (after the sign of a negative value).
inline void appendNumber(std::string& out, long long value, int width = 0) {
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const auto count = static_cast<int>(end - digits);
  if (value < 0) out += '-';
  if (count < width) out.append(static_cast<std::size_t>(width - count), '0');
  out.append(digits, static_cast<std::size_t>(count));
}

#endif
