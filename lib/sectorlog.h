// What the reader saw of the records it walked: for the programs that report on an image rather
// than extract it, so that they judge a sector by the very walk that reads it.
//
// A tool asks D88Image for sectors and gets bytes; a report needs to know more of the same walk:
// which record was found, with what status and deleted-data mark, and why a run stopped. The
// reader fills these records only when asked (a null log costs nothing).
#ifndef D88_SECTORLOG_H
#define D88_SECTORLOG_H

#include <cstdint>

// One sector record's 16-byte header, as stored, with where it lies.
struct SectorRecordInfo {
  std::uint8_t c;
  std::uint8_t h;
  std::uint8_t r;
  std::uint8_t n;
  std::uint16_t count;      // sector count of the track, as this record states it
  std::uint8_t density;     // density flag
  std::uint8_t deleted;     // deleted-data mark; 0 for normal data
  std::uint8_t status;      // controller status; 0 when the sector was read without error
  std::uint16_t dataLength; // bytes of data after the header, as stated
  std::int64_t offset;      // file offset of the header
  std::int32_t position;    // position in its track's walk, 0 for the first record
};

// How one sector of a run went.
struct SectorRead {
  std::int32_t track;
  std::int32_t c;
  std::int32_t h;
  std::int32_t r;
  std::int32_t n;
  std::int32_t asked; // bytes asked of it
  std::int32_t got;   // bytes copied: `asked` when the sector was read whole
  bool found;         // a record with the ID was found; `record` describes it then
  SectorRecordInfo record;
};

// The sectors of one run (D88Image::readSectors) in the order they were asked for; the run stops
// at the first whose `got` is below `asked`, and that one is the last listed.
struct RunLog {
  static constexpr std::int32_t kMaxSectors = 64; // 65535 bytes of 1024-byte sectors
  std::int32_t count;                             // sectors asked for, beyond kMaxSectors too
  SectorRead sectors[kMaxSectors];                // the first kMaxSectors of them
};

// Why the walk over a track's records ended.
enum class TrackEnd {
  Refused,     // the track fails the track test: absent, beyond the disk, or no file
  LastByCount, // the record at position count - 1, by its own count, was the last
  ZeroCount,   // a record stating a count of 0 ended the track; it is not a sector
  RecordLimit, // D88Image::kMaxTrackRecords records were walked
  EndOfFile,   // the next header was cut off by the end of the file
  Listed,      // as many records as the caller had room for were listed
};

#endif
