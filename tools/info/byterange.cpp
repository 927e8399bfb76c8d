/*
 * Describes each kind of byte range through one constant table, and gives ranges their final shape
 * for the reports. Compile-time checks keep one row per kind in enumeration order, so
 * rangeKindInfo can index the table directly. addRange clips each range to the file's size as it
 * is collected. mergeRanges then orders the ranges by offset and joins neighbours of one source.
 * rangeWords fills a kind's text template with the range's value and source.
 */
#include "byterange.h"

#include <algorithm>
#include <cstdio>

namespace {

// One row per kind, in the order of the enumeration; the names are part of the JSON report's
// format and never change.
constexpr RangeKindInfo kKinds[] = {
    {RangeKind::Zeros, "zeros", nullptr, false, "not read from the disk: written as zero bytes",
     "zero bytes"},
    {RangeKind::EarlierBytes, "earlier-bytes", nullptr, true,
     "not read from the disk: d88fat and d88cpm write what an earlier disk or file left in their "
     "buffer",
     "left by %s"},
    {RangeKind::BadStatus, "bad-status", "status", false,
     "read from a sector whose controller status is not 0", "sector with status %1"},
    {RangeKind::DeletedData, "deleted-data", "mark", false,
     "read from a sector marked as deleted data", "sector with deleted-data mark %1"},
    {RangeKind::TrackShared, "track-shared", nullptr, false,
     "read from a track whose records are mixed with another track's: they may be that track's",
     "sector of a track mixed with another"},
    {RangeKind::TrackUnreached, "track-unreached", nullptr, false,
     "read from a sector whose ID stands again in track data no entry reaches: they may be a "
     "copy's",
     "sector whose ID stands again where no entry reaches"},
};

// Run by the static_assert below, so a reordered or missing row fails the build rather than
// misnaming a kind.
constexpr bool rowsInOrder() {
  for (int i = 0; i < static_cast<int>(sizeof kKinds / sizeof kKinds[0]); ++i) {
    if (static_cast<int>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "one row per kind, in the order of the enumeration");
static_assert(sizeof kKinds / sizeof kKinds[0] == kRangeKindCount, "a row for every kind");

// Offset, length, sourceName and sourceCluster are left out: ranges that differ only in these
// still join.
bool sameSource(const ByteRange& a, const ByteRange& b) {
  return a.what == b.what && a.value == b.value && a.sourceDisk == b.sourceDisk &&
         a.sourceEntry == b.sourceEntry;
}

} // namespace

const RangeKindInfo& rangeKindInfo(RangeKind kind) { return kKinds[static_cast<int>(kind)]; }

void addRange(std::vector<ByteRange>& ranges, ByteRange range, std::int64_t fileSize) {
  // For example, offset 100, length 50 and fileSize 120 leave length 20; a range starting at or
  // past fileSize gets a length of zero or less and is dropped.
  if (range.offset + range.length > fileSize) range.length = fileSize - range.offset;
  if (range.length <= 0) return;
  ranges.push_back(std::move(range));
}

void mergeRanges(std::vector<ByteRange>& ranges) {
  // Stable, so ranges at one offset keep the order in which they were added.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> merged;
  merged.reserve(ranges.size());
  for (ByteRange& range : ranges) {
    // A sector with a status byte and a deleted mark gives two ranges of one place: the one to
    // join may stand before the last.
    auto joined = std::find_if(merged.rbegin(), merged.rend(), [&range](const ByteRange& earlier) {
      // [0,512) BadStatus, [0,512) DeletedData, then [512,1024) BadStatus with the same value: the
      // third joins the first, found by searching back past the second.
      return sameSource(earlier, range) && earlier.offset + earlier.length == range.offset;
    });
    if (joined != merged.rend()) {
      joined->length += range.length;
    } else {
      merged.push_back(std::move(range));
    }
  }
  ranges = std::move(merged);
}

std::string rangeWords(const ByteRange& range, const std::string& name) {
  std::string source;
  if (rangeKindInfo(range.what).hasSource) {
    // A negative disk means the run model cannot tell the source; the file's name is added only
    // when its entry is known.
    if (range.sourceDisk < 0) {
      source = "an earlier disk";
    } else {
      source = "disk " + std::to_string(range.sourceDisk);
      if (range.sourceEntry >= 0) source += "'s file " + name;
    }
  }
  std::string out;
  for (const char* at = rangeKindInfo(range.what).text; *at != '\0'; ++at) {
    // For example, status 8 gives "sector with status 0x08"; ++at then skips the placeholder's
    // second character.
    if (at[0] == '%' && at[1] == '1') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02llX", static_cast<unsigned long long>(range.value));
      out += hex;
      ++at;
    } else if (at[0] == '%' && at[1] == 's') {
      out += source;
      ++at;
    } else {
      out += *at;
    }
  }
  return out;
}
