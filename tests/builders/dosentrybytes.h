// DOS-style directory entries as the bytes GAUDI and FAT12 volumes store, for the builders and
// the tests.
//
//   0-7 name, 8-10 extension (blank-padded), 11 attributes, 22-23 time, 24-25 date, 26-27 start
//   (first cluster or sector), 28-31 size
//   time  bits 15-11 hour, 10-5 minute, 4-0 seconds / 2
//   date  bits 15-9 year - 1980, 8-5 month, 4-0 day
#ifndef D88_TESTS_DOSENTRYBYTES_H
#define D88_TESTS_DOSENTRYBYTES_H

#include <cstdint>
#include <string>

#include "bytes.h"

constexpr std::size_t kDosEntryBytes = 32;

// The 32 bytes of a DOS-style directory entry; `name` and `ext` are blank-padded (or cut) to 8
// and 3.
Bytes dosEntry(const std::string& name, const std::string& ext, std::uint8_t attr,
               std::uint16_t time, std::uint16_t date, std::uint16_t start, std::uint32_t size);

// Packs a date and time the way DOS-style entries store them; fields out of range are packed
// as they are, so that a test can store any bits.
std::uint16_t dosTime(int hour, int minute, int second);
std::uint16_t dosDate(int year, int month, int day);

#endif
