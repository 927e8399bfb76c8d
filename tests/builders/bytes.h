// Byte strings as the fixtures are made of them: made from a seed, joined, cut, compared as
// text, and written to a file.
#ifndef D88_TESTS_BYTES_H
#define D88_TESTS_BYTES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// `count` bytes of a recognisable pattern: byte i is (i * 7 + seed) & 0xFF.
Bytes patternBytes(std::size_t count, int seed);

// `count` bytes that differ from sector to sector and block to block (a linear congruential
// sequence from `seed`), so that data read from the wrong place never passes for the right data.
Bytes noise(std::size_t count, std::uint32_t seed);

// The parts one after another.
Bytes concat(std::initializer_list<Bytes> parts);

// `part` `times` times over.
Bytes repeated(const Bytes& part, int times);

// `count` bytes of `bytes` from `from` on; the range must lie inside.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count);

// Writes `text` at `at`, blank-padded or cut to `width` bytes: how directory entries store names.
void putPadded(Bytes& out, std::size_t at, const std::string& text, std::size_t width);

Bytes bytesOf(const std::string& text);
std::string toString(const Bytes& bytes);

// Writes `bytes` to `path`; false on failure.
bool writeBytesToFile(const std::string& path, const Bytes& bytes);

#endif
