// ByteRange: a run of a file's bytes that a tool does not write as the disk holds them, as a
// plain record: which bytes, and what stands there. The reports write one line or object per
// range; what each kind of range is called and how it reads lives in one table (byterange.cpp).
#ifndef D88_INFO_BYTERANGE_H
#define D88_INFO_BYTERANGE_H

#include <cstdint>
#include <string>
#include <vector>

enum class RangeKind : std::uint8_t {
  Zeros,          // not read from the disk: the tool writes zero bytes
  EarlierBytes,   // not read from the disk: the tool writes what an earlier disk or file left
  BadStatus,      // read from a sector whose controller status is not 0 (value: the status)
  DeletedData,    // read from a sector marked as deleted data (value: the mark)
  TrackShared,    // read from a track whose walk mixes its records with another track's
  TrackUnreached, // read from a sector whose ID stands again in track data no entry reaches
};

struct RangeKindInfo {
  RangeKind kind;
  const char* name;      // stable: the JSON report's "what"
  const char* valueName; // the JSON key of the value; null when the kind has none
  bool hasSource;        // the JSON "source": the disk and file whose bytes stand there
  const char* meaning;   // a short English description
  // The text report's words after "bytes A-B: ": %1 stands for the value as 0x and two hex
  // digits, %s for the source (kinds with a source only).
  const char* text;
};

constexpr int kRangeKindCount = static_cast<int>(RangeKind::TrackUnreached) + 1;
const RangeKindInfo& rangeKindInfo(RangeKind kind);

struct ByteRange {
  std::int64_t offset = 0; // first byte of the file
  std::int64_t length = 0;
  RangeKind what = RangeKind::Zeros;
  std::int64_t value = 0; // the status byte or the deleted-data mark
  // EarlierBytes: the disk whose bytes stand there, and the file of that disk they belong to,
  // where the run model tells them (-1 and an empty name where it does not).
  std::int32_t sourceDisk = -1;
  std::int32_t sourceEntry = -1;
  std::string sourceName; // raw bytes, as that disk's volume stores the name
  // FAT12: the cluster of the source disk whose bytes stand there, by which its file is found
  // once every disk is examined; -1 elsewhere.
  std::int32_t sourceCluster = -1;
};

// Adds `range` to a file's ranges; bytes past `fileSize` are not the file's and are left out.
void addRange(std::vector<ByteRange>& ranges, ByteRange range, std::int64_t fileSize);

// Joins ranges that follow one another with the same kind, value and source (disk and file),
// and puts them in the order of their offsets.
void mergeRanges(std::vector<ByteRange>& ranges);

// What stands in the range, as the text report writes it after "bytes A-B: " ("zero bytes",
// "left by disk 1's file X", "sector with status 0x08"), with `name` the source file's name as
// the report shows it.
std::string rangeWords(const ByteRange& range, const std::string& name);

#endif
