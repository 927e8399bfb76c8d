/*
 * Packs DOS-style directory entries, times and dates into the little-endian bytes of the layout in
 * the header.
 */
#include "dosentrybytes.h"

namespace {

constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtBytes = 3;
constexpr std::size_t kAttrOffset = 11;
constexpr std::size_t kTimeOffset = 22;
constexpr std::size_t kDateOffset = 24;
constexpr std::size_t kStartOffset = 26;
constexpr std::size_t kSizeOffset = 28;

void put16(Bytes& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

Bytes dosEntry(const std::string& name, const std::string& ext, std::uint8_t attr,
               std::uint16_t time, std::uint16_t date, std::uint16_t start, std::uint32_t size) {
  Bytes entry(kDosEntryBytes, 0);
  putPadded(entry, 0, name, kNameBytes);
  putPadded(entry, kNameBytes, ext, kExtBytes);
  entry[kAttrOffset] = attr;
  put16(entry, kTimeOffset, time);
  put16(entry, kDateOffset, date);
  put16(entry, kStartOffset, start);
  for (std::size_t i = 0; i < 4; ++i)
    entry[kSizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return entry;
}

std::uint16_t dosTime(int hour, int minute, int second) {
  // Seconds are halved and truncated, and no field is masked: 13:45:31 packs to 13 << 11 | 45 << 5
  // | 15 = 0x6DAF.
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

std::uint16_t dosDate(int year, int month, int day) {
  // For example, 1995-03-07 packs to 15 << 9 | 3 << 5 | 7 = 0x1E67; a month above 15 spills into
  // the year bits.
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
