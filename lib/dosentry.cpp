/*
 * Reads the 32-byte directory entry into DosDirEntry fields with little-endian reads, builds its
 * printable name through paddedName, splits the packed time and date words into their fields, and
 * turns those fields into a host time stamp through mktime. readDosDirEntry comes first;
 * decodeDosDateTime and fileStamp work on what it yields. The one-argument fileStamp throws away
 * the carried fields the two-argument one reports.
 */
#include "dosentry.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "paddedname.h"

namespace {

constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kExtOffset = 8;
constexpr std::size_t kAttrOffset = 11;
constexpr std::size_t kTimeOffset = 22;
constexpr std::size_t kDateOffset = 24;
constexpr std::size_t kStartOffset = 26;
constexpr std::size_t kSizeOffset = 28;

constexpr int kDosEpochYear = 1980; // year 0 of the packed date
constexpr int kTmEpochYear = 1900;  // year 0 of std::tm

} // namespace

DosDirEntry readDosDirEntry(const std::uint8_t* bytes) {
  DosDirEntry entry;
  std::memcpy(entry.name, bytes + kNameOffset, sizeof entry.name);
  std::memcpy(entry.ext, bytes + kExtOffset, sizeof entry.ext);
  entry.attr = bytes[kAttrOffset];
  entry.time = le16(bytes + kTimeOffset);
  entry.date = le16(bytes + kDateOffset);
  entry.start = le16(bytes + kStartOffset);
  entry.size = le32(bytes + kSizeOffset);
  return entry;
}

void dosFileName(const DosDirEntry& entry, char (&out)[kDosNameBuffer]) {
  paddedName(entry.name, entry.ext, out);
}

DosDateTime decodeDosDateTime(const DosDirEntry& entry) {
  DosDateTime when;
  // Hour is the top five bits, minute the six below them, and second the low five doubled: time
  // 0x6B2F gives hour 13, minute 25, second 30.
  when.hour = entry.time >> 11;
  when.minute = (entry.time & 0x07E0) >> 5;
  when.second = (entry.time & 0x001F) * 2;
  // Seven year bits reach 1980 to 2107; month and day are taken as stored, unchecked.
  when.year = (entry.date >> 9) + kDosEpochYear;
  when.month = (entry.date & 0x01E0) >> 5;
  when.day = entry.date & 0x001F;
  return when;
}

// Archive, System, Hidden and ReadOnly do not matter here: attr 0x21 is extracted, 0x10 is not.
bool isExtractable(std::uint8_t attr) { return (attr & (Volume | Directory)) == 0; }

std::time_t fileStamp(const DosDateTime& when) {
  DosDateTime carried;
  return fileStamp(when, carried);
}

std::time_t fileStamp(const DosDateTime& when, DosDateTime& carried) {
  std::tm local = {};
  local.tm_year = when.year - kTmEpochYear;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_sec = when.second;
  // A negative tm_isdst lets mktime decide whether daylight saving applies.
  local.tm_isdst = -1;
  // mktime normalizes `local` in place, so month 0 comes back as December of the year before.
  const std::time_t stamp = std::mktime(&local);
  // mktime leaves in `local` the local date and time of the instant it yields.
  carried = DosDateTime{local.tm_year + kTmEpochYear,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec};
  return stamp;
}
