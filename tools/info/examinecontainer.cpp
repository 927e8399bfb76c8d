// The disk as a container: its header, its tracks and their records, walked as every search of
// the reader walks them.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "byteorder.h"
#include "examination.h"

namespace {

SectorRecordInfo records[D88Image::kMaxTrackRecords];
// The IDs of the selected disk that more than one record of a track carries, by track.
std::set<std::uint64_t> duplicates;

std::uint64_t idKey(std::int32_t track, std::uint32_t c, std::uint32_t h, std::uint32_t r,
                    std::uint32_t n) {
  return static_cast<std::uint64_t>(track) << 32 | c << 24 | h << 16 | r << 8 | n;
}

constexpr int kCodeCount = static_cast<int>(Code::NoDisk) + 1;

// One finding per code and track, counting how often it stands there; kept in code order. With
// `flags`, each record's flags tell the codes that stand on it.
class TrackFindings {
public:
  explicit TrackFindings(int track) : trackIndex(track), standing() {}
  void markRecords(std::vector<std::uint16_t>* flags) { recordFlags = flags; }
  void add(Code code, const SectorRecordInfo& record, std::int64_t value = 0,
           std::int64_t value2 = 0) {
    if (recordFlags != nullptr)
      (*recordFlags)[static_cast<std::size_t>(record.position)] |= recordFlagOf(code);
    Finding& finding = byCode[static_cast<int>(code)];
    if (standing[static_cast<int>(code)]) {
      ++finding.count;
      return;
    }
    standing[static_cast<int>(code)] = true;
    finding = makeFinding(code, value, value2);
    finding.track = trackIndex;
    finding.sector = record.r;
    finding.record = record.position;
  }
  void addTrack(Code code, std::int64_t value = 0, std::int64_t value2 = 0) {
    if (standing[static_cast<int>(code)]) return;
    standing[static_cast<int>(code)] = true;
    Finding& finding = byCode[static_cast<int>(code)];
    finding = makeFinding(code, value, value2);
    finding.track = trackIndex;
  }
  void moveTo(std::vector<Finding>& findings) const {
    for (int c = 0; c < kCodeCount; ++c) {
      if (standing[c]) findings.push_back(byCode[c]);
    }
  }

private:
  int trackIndex;
  std::vector<std::uint16_t>* recordFlags = nullptr;
  bool standing[kCodeCount];
  Finding byCode[kCodeCount];
};

// A record's ID and its position in the walk, to find IDs that stand twice by sorting.
struct PlacedId {
  std::uint32_t id;
  std::int32_t position;
  bool operator<(const PlacedId& other) const {
    return id != other.id ? id < other.id : position < other.position;
  }
};
PlacedId placedIds[D88Image::kMaxTrackRecords];
std::int32_t laterPositions[D88Image::kMaxTrackRecords];

// The bytes of the disk a track's walk reaches, [start, end) from the disk's start: its records,
// and the header that ends it with a count of 0. Empty for a track refused or cut off at once.
// [ownStart, ownEnd) spans the records it walks that carry the track's own C and H, which its
// reads may find; empty when there are none.
struct Extent {
  std::int64_t start;
  std::int64_t end;
  std::int64_t ownStart;
  std::int64_t ownEnd;
};
Extent extents[D88Image::kTrackCount];
// For each track of the selected disk, the first other track whose walk reaches some of the same
// bytes, or -1; and the first such track where the reads of each find records of their own IDs
// in the bytes the other's walk reaches, or -1.
std::int32_t sharedWith[D88Image::kTrackCount];
std::int32_t readBothWith[D88Image::kTrackCount];
std::int32_t byStart[D88Image::kTrackCount];

bool overlap(std::int64_t start, std::int64_t end, std::int64_t otherStart, std::int64_t otherEnd) {
  return start < end && otherStart < otherEnd && start < otherEnd && otherStart < end;
}

// A run of sector records in bytes no track reaches, from the disk's start.
struct Unreached {
  std::int64_t offset;
  std::int64_t length;
};
// The runs of the selected disk, and the IDs (as idKey gives them, track 0) of their records,
// with the run.
std::vector<Unreached> unreachedRuns;
std::map<std::uint64_t, Unreached> unreachedIds;

constexpr std::int32_t kHeader = D88Image::kSectorHeaderSize;
// Bytes taken at once when looking through unreached bytes for sector records.
constexpr std::int32_t kScanChunk = 65536;
std::uint8_t scanBytes[kScanChunk];

void walkExtents(D88Image& image, const DiskReport& disk) {
  for (int t = 0; t < D88Image::kTrackCount; ++t) {
    Extent& extent = extents[t];
    extent = Extent{0, 0, 0, 0};
    TrackEnd end = TrackEnd::Refused;
    const std::int32_t count = image.readTrackRecords(t, records, D88Image::kMaxTrackRecords, end);
    if (end == TrackEnd::Refused) continue;
    extent.start = image.trackEntry(t);
    extent.end = extent.start;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int64_t from = records[k].offset - disk.offset;
      extent.end = from + kHeader + records[k].dataLength;
      if (records[k].c != t / 2 || records[k].h != t % 2) continue;
      if (extent.ownStart == extent.ownEnd) extent.ownStart = from;
      extent.ownEnd = extent.end;
    }
    // The header that ends the track with a count of 0 is read too.
    if (end == TrackEnd::ZeroCount) extent.end += kHeader;
  }
  for (int t = 0; t < D88Image::kTrackCount; ++t) {
    sharedWith[t] = -1;
    readBothWith[t] = -1;
  }
  // The walks in the order of their starts: each is set only against those that may reach its
  // bytes (on a sound disk, none), not against every other track.
  std::int32_t walked = 0;
  for (int t = 0; t < D88Image::kTrackCount; ++t) {
    if (extents[t].start < extents[t].end) byStart[walked++] = t;
  }
  std::sort(byStart, byStart + walked, [](std::int32_t a, std::int32_t b) {
    return extents[a].start != extents[b].start ? extents[a].start < extents[b].start : a < b;
  });
  std::int64_t reachBefore = 0; // the furthest end of the walks before, in that order
  for (std::int32_t i = 0; i < walked; ++i) {
    const std::int32_t t = byStart[i];
    const Extent& mine = extents[t];
    // Earlier starts reach into this walk only where one of them ends past its start; later
    // ones, as long as they start before its end.
    const std::int32_t from = reachBefore > mine.start ? 0 : i + 1;
    for (std::int32_t j = from; j < walked; ++j) {
      if (j > i && extents[byStart[j]].start >= mine.end) break;
      const std::int32_t u = byStart[j];
      const Extent& other = extents[u];
      if (u == t || !overlap(mine.start, mine.end, other.start, other.end)) continue;
      // The first such track by index, as the reports name it.
      if (sharedWith[t] < 0 || u < sharedWith[t]) sharedWith[t] = u;
      if ((readBothWith[t] < 0 || u < readBothWith[t]) &&
          overlap(mine.ownStart, mine.ownEnd, other.start, other.end) &&
          overlap(other.ownStart, other.ownEnd, mine.start, mine.end))
        readBothWith[t] = u;
    }
    reachBefore = std::max(reachBefore, mine.end);
  }
}

// The sector record whose header is `header`, when it could be one of a track's: a size code of 0
// to 7 with its nominal data length, a sector count of at least 1, the five reserved bytes zero
// (as images are written), and all of it within `room` bytes. Other bytes, a file's data say,
// pass this by chance at about one place in 2^60.
bool plausibleRecord(const std::uint8_t* header, std::int64_t room) {
  const std::uint8_t n = header[D88Image::kRecordN];
  for (int k = D88Image::kRecordStatus + 1; k < D88Image::kRecordDataLength; ++k) {
    if (header[k] != 0) return false;
  }
  return n <= 7 && le16(header + D88Image::kRecordCount) != 0 &&
         le16(header + D88Image::kRecordDataLength) == (128 << n) && kHeader + (128 << n) <= room;
}

// Looks through the disk's bytes [from, to) (from the disk's start), which no track reaches, for
// runs of sector records: each starts at a plausible record and goes on as a walk would, through
// the records after it of the same count, up to that count. The runs and their IDs are kept.
void scanUnreached(D88Image& image, const DiskReport& disk, std::int64_t from, std::int64_t to) {
  std::int64_t at = from;
  while (to - at >= kHeader) {
    // The bytes from `at` on, a chunk at a time.
    const std::int64_t want = std::min<std::int64_t>(to - at, kScanChunk);
    const std::int32_t got =
        image.readImageBytes(disk.offset + at, scanBytes, static_cast<std::int32_t>(want));
    if (got < kHeader) return;
    const std::int64_t room = to - at;
    std::int32_t k = 0;
    // Records may start at any byte: every start whose header the window holds is tried.
    const std::int32_t lastStart = got - kHeader;
    while (k <= lastStart && !plausibleRecord(scanBytes + k, room - k))
      ++k;
    if (k > lastStart) {
      if (got < want || want == room) return;
      at += lastStart + 1;
      continue;
    }
    // A run from `at + k`: followed through the image, record by record.
    const std::int64_t runStart = at + k;
    std::int64_t next = runStart;
    std::uint8_t header[kHeader];
    std::uint16_t count = 0;
    std::vector<std::uint64_t> ids;
    for (std::int32_t position = 0; position < D88Image::kMaxTrackRecords; ++position) {
      if (image.readImageBytes(disk.offset + next, header, kHeader) < kHeader ||
          !plausibleRecord(header, to - next))
        break;
      if (position == 0) count = le16(header + D88Image::kRecordCount);
      if (le16(header + D88Image::kRecordCount) != count) break;
      ids.push_back(idKey(0, header[D88Image::kRecordC], header[D88Image::kRecordH],
                          header[D88Image::kRecordR], header[D88Image::kRecordN]));
      next += kHeader + le16(header + D88Image::kRecordDataLength);
      if (position == count - 1) break;
    }
    const Unreached run{runStart, next - runStart};
    unreachedRuns.push_back(run);
    for (const std::uint64_t id : ids)
      unreachedIds.emplace(id, run);
    at = next;
  }
}

// Track data no entry reaches: the runs of sector records in the disk's bytes after its header
// that lie in no track's walk.
void findUnreached(D88Image& image, const DiskReport& disk) {
  std::int64_t end = disk.storedSize;
  const std::int64_t fileSize = image.imageSize();
  if (fileSize >= 0) end = std::min(end, fileSize - disk.offset);
  std::int64_t at = D88Image::kDiskHeaderSize;
  while (at < end) {
    // The next byte some walk reaches, from `at` on, and the end of what walks reach from there.
    std::int64_t reachedFrom = end;
    for (const Extent& extent : extents) {
      if (extent.start >= extent.end || extent.end <= at) continue;
      reachedFrom = std::min(reachedFrom, std::max(extent.start, at));
    }
    if (reachedFrom > at) scanUnreached(image, disk, at, reachedFrom);
    std::int64_t reachedTo = reachedFrom;
    for (bool grew = true; grew;) {
      grew = false;
      for (const Extent& extent : extents) {
        if (extent.start <= reachedTo && extent.end > reachedTo) {
          reachedTo = extent.end;
          grew = true;
        }
      }
    }
    at = std::max(reachedTo, reachedFrom + 1);
  }
}

// The track whose walk mixes its records with those of `track` and reaches `record` too, or -1.
std::int32_t mixedWith(std::int32_t track, const SectorRecordInfo& record,
                       std::int64_t diskOffset) {
  if (track < 0 || track >= D88Image::kTrackCount) return -1;
  const std::int32_t other = readBothWith[track];
  if (other < 0) return -1;
  const std::int64_t at = record.offset - diskOffset;
  return at >= extents[other].start && at < extents[other].end ? other : -1;
}

// The run of track data no entry reaches that holds a record of the ID, or null.
const Unreached* unreachedRunOf(std::uint32_t c, std::uint32_t h, std::uint32_t r,
                                std::uint32_t n) {
  const auto found = unreachedIds.find(idKey(0, c, h, r, n));
  return found == unreachedIds.end() ? nullptr : &found->second;
}

// The offset of the selected disk, for the reads' records.
std::int64_t selectedDiskOffset = 0;

} // namespace

std::int32_t trackSharedWith(const SectorRead& read) {
  return read.found ? mixedWith(read.track, read.record, selectedDiskOffset) : -1;
}

bool unreachedCopy(const SectorRead& read, std::int64_t& offset, std::int64_t& length) {
  if (unreachedIds.empty()) return false; // as on every sound disk
  const Unreached* found =
      unreachedRunOf(static_cast<std::uint32_t>(read.c), static_cast<std::uint32_t>(read.h),
                     static_cast<std::uint32_t>(read.r), static_cast<std::uint32_t>(read.n));
  if (found == nullptr) return false;
  offset = found->offset;
  length = found->length;
  return true;
}

bool hasDuplicateId(const SectorRead& read) {
  if (duplicates.empty()) return false; // as on every sound disk
  return duplicates.count(idKey(
             read.track, static_cast<std::uint32_t>(read.c), static_cast<std::uint32_t>(read.h),
             static_cast<std::uint32_t>(read.r), static_cast<std::uint32_t>(read.n))) != 0;
}

void examineContainer(D88Image& image, const std::uint8_t* header, DiskReport& disk) {
  duplicates.clear();
  unreachedRuns.clear();
  unreachedIds.clear();
  selectedDiskOffset = disk.offset;
  std::size_t length = 0;
  while (length < D88Image::kNameLength && header[length] != 0)
    ++length;
  disk.name.assign(reinterpret_cast<const char*>(header), length);
  disk.mediaType = header[D88Image::kMediaTypeOffset];
  disk.writeProtect = header[D88Image::kWriteProtectOffset];
  disk.storedSize = le32(header + D88Image::kDiskSizeOffset);

  const std::int64_t fileSize = image.imageSize();
  const std::int64_t diskEnd = disk.offset + disk.storedSize;
  walkExtents(image, disk);
  findUnreached(image, disk);
  for (int t = 0; t < D88Image::kTrackCount; ++t) {
    const std::uint32_t entry = le32(header + D88Image::kTrackTableOffset + 4 * t);
    if (entry == 0) continue;
    TrackFindings found(t);
    if (image.trackEntry(t) == 0 || entry > disk.storedSize) {
      // The reader refuses the track: it is absent for every tool.
      found.addTrack(Code::TrackBeyondDisk, entry);
      found.moveTo(disk.findings);
      continue;
    }
    ++disk.tracksPresent;
    TrackEnd end = TrackEnd::Refused;
    const std::int32_t count = image.readTrackRecords(t, records, D88Image::kMaxTrackRecords, end);
    disk.tracks.push_back(
        TrackRecords{t, std::vector<std::uint16_t>(static_cast<std::size_t>(count))});
    found.markRecords(&disk.tracks.back().flags);
    for (std::int32_t k = 0; k < count; ++k) {
      const SectorRecordInfo& record = records[k];
      if (mixedWith(t, record, disk.offset) >= 0 ||
          unreachedRunOf(record.c, record.h, record.r, record.n) != nullptr)
        disk.tracks.back().flags[static_cast<std::size_t>(k)] |= kRecordAliased;
      if (record.n < 8) {
        ++disk.sectorsBySize[record.n];
      } else {
        ++disk.sectorsOtherSize;
      }
      if (record.count != records[0].count)
        found.add(Code::CountMismatch, record, records[0].count, count);
      const std::int64_t nominal = record.n <= D88Image::kMaxSizeCode ? 128LL << record.n : -1;
      if (record.dataLength != nominal)
        found.add(Code::LengthMismatch, record, record.dataLength, nominal);
      placedIds[k].id = static_cast<std::uint32_t>(record.c) << 24 |
                        static_cast<std::uint32_t>(record.h) << 16 |
                        static_cast<std::uint32_t>(record.r) << 8 | record.n;
      placedIds[k].position = k;
      if (record.c != t / 2 || record.h != t % 2)
        found.add(Code::IdTrackMismatch, record, record.c, record.h);
      if (record.status != 0) found.add(Code::BadStatus, record, record.status);
      if (record.deleted != 0) found.add(Code::DeletedData, record, record.deleted);
      const std::int64_t recordEnd =
          record.offset + D88Image::kSectorHeaderSize + record.dataLength;
      if (recordEnd > diskEnd) found.add(Code::RecordPastDisk, record);
      if (fileSize >= 0 && recordEnd > fileSize) found.add(Code::RecordCut, record);
    }
    // IDs that stand twice: every record after the first of its ID is never read. Sorted by ID,
    // the later ones follow their first; their findings are then taken in walk order.
    std::sort(placedIds, placedIds + count);
    std::int32_t later = 0;
    for (std::int32_t k = 1; k < count; ++k) {
      if (placedIds[k].id != placedIds[k - 1].id) continue;
      const SectorRecordInfo& record = records[placedIds[k].position];
      duplicates.insert(idKey(t, record.c, record.h, record.r, record.n));
      laterPositions[later++] = placedIds[k].position;
    }
    std::sort(laterPositions, laterPositions + later);
    for (std::int32_t k = 0; k < later; ++k)
      found.add(Code::DuplicateId, records[laterPositions[k]]);
    switch (end) {
    case TrackEnd::LastByCount:
      break;
    case TrackEnd::ZeroCount:
      // A record stating a count of 0 ends the track where the counts before it promised more.
      found.addTrack(Code::CountMismatch, count > 0 ? records[0].count : 0, count);
      break;
    case TrackEnd::EndOfFile:
      found.addTrack(Code::RecordCut);
      break;
    case TrackEnd::RecordLimit:
    case TrackEnd::Listed:
      found.addTrack(Code::TrackTooLong, count);
      break;
    case TrackEnd::Refused:
      break;
    }
    if (sharedWith[t] >= 0 && sharedWith[t] < t) found.addTrack(Code::TrackShared, sharedWith[t]);
    found.moveTo(disk.findings);
  }
  for (const Unreached& run : unreachedRuns)
    disk.findings.push_back(makeFinding(Code::TrackUnreached, run.offset, run.length));
}
