// The disk as a container: its header, its tracks and their records, walked as every search of
// the reader walks them.
#include <algorithm>
#include <cstring>
#include <set>

#include "byteorder.h"
#include "inspection.h"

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

} // namespace

bool hasDuplicateId(const SectorRead& read) {
  return duplicates.count(idKey(
             read.track, static_cast<std::uint32_t>(read.c), static_cast<std::uint32_t>(read.h),
             static_cast<std::uint32_t>(read.r), static_cast<std::uint32_t>(read.n))) != 0;
}

void inspectContainer(D88Image& image, const std::uint8_t* header, DiskReport& disk) {
  duplicates.clear();
  std::size_t length = 0;
  while (length < D88Image::kNameLength && header[length] != 0)
    ++length;
  disk.name.assign(reinterpret_cast<const char*>(header), length);
  disk.mediaType = header[D88Image::kMediaTypeOffset];
  disk.writeProtect = header[D88Image::kWriteProtectOffset];
  disk.storedSize = le32(header + D88Image::kDiskSizeOffset);

  const std::int64_t fileSize = image.imageSize();
  const std::int64_t diskEnd = disk.offset + disk.storedSize;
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
    found.moveTo(disk.findings);
  }
}
