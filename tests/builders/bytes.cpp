/*
 * Makes, joins, cuts and converts the byte vectors that fixtures are built from. Every function
 * returns a fresh vector except putPadded, which writes into the caller's vector, and
 * writeBytesToFile, which reports success as a bool.
 */
#include "bytes.h"

#include <cstdio>

Bytes patternBytes(std::size_t count, int seed) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
  return out;
}

Bytes noise(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::uint8_t& byte : out) {
    x = x * 1664525u + 1013904223u;
    // Only the top eight bits of each step are kept, because the low bits of a power-of-two linear
    // congruential sequence repeat with short periods.
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes repeated(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  // The caller must keep from + count within bytes.size(); a count of 0 yields an empty vector.
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

void putPadded(Bytes& out, std::size_t at, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string toString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool writeBytesToFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // An empty vector may hold no buffer at all, and fwrite must not be handed a null pointer.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The result of fclose is checked as well, since buffered bytes can fail to reach the file only
  // when they are flushed.
  return std::fclose(file) == 0 && written;
}
