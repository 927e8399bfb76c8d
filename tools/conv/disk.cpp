/*
 * Builds and queries the in-memory Disk that readers fill and writers walk. A reader clears the
 * disk, then for each track calls beginTrack and adds that track's sectors before beginning the
 * next, so a track's sectors lie together from its first index. Sector data is copied into
 * Disk::data or, for a record read in place, referenced where it lies; sectorData finds either.
 * Track indices depend on whether the media is single-sided, setDiskMedia remaps the table when
 * that changes, and dominantGeometry with mediaForGeometry guess media from the tracks' shapes.
 */
#include "disk.h"

#include <cstring>

namespace {

// A double-density track holds some 6250 bytes unformatted, so no more than 5 KiB of sectors
// formatted; a high-density track more than 10 KiB.
constexpr std::int32_t kHighDensityTrackBytes = 6144;
// Past 42 cylinders a disk is a 96 or 135 tpi (2DD, 2HD) disk rather than a 48 tpi 2D one.
constexpr std::int32_t kMaxCylinders48Tpi = 42;
constexpr std::int32_t kMaxSizeCode = 7; // 16 KiB, beyond every floppy sector

struct MediaNameEntry {
  std::uint8_t media;
  const char* name;
};
constexpr MediaNameEntry kMediaNames[] = {
    {kMedia2D, "2D"}, {kMedia2DD, "2DD"}, {kMedia2HD, "2HD"}, {kMedia1D, "1D"}, {kMedia1DD, "1DD"},
};

// Only `a` is uppercased, so `b` must already be uppercase: "2dd" matches "2DD". True only when
// both strings end together.
bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char upper = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    if (upper != *b) return false;
  }
  return *a == *b;
}

} // namespace

void clearDisk(Disk& disk) {
  std::memset(disk.name, 0, sizeof disk.name);
  disk.media = kMedia2D;
  disk.writeProtected = false;
  disk.singleSided = false;
  for (DiskTrack& track : disk.tracks)
    track = DiskTrack{false, 0, 0};
  // With no open track addSector refuses every sector until beginTrack is called.
  disk.openTrack = -1;
  disk.sectorCount = 0;
  disk.dataSize = 0;
}

void setDiskName(Disk& disk, const char* name) {
  std::memset(disk.name, 0, sizeof disk.name);
  for (std::int32_t i = 0; i < Disk::kNameLength && name[i] != '\0'; ++i)
    disk.name[i] = name[i];
}

bool beginTrack(Disk& disk, std::int32_t track) {
  // A track can be begun only once, which keeps each track's sectors in one contiguous run
  // starting at the sector count of that moment.
  if (track < 0 || track >= Disk::kTrackCount || disk.tracks[track].present) return false;
  disk.tracks[track] = DiskTrack{true, disk.sectorCount, 0};
  disk.openTrack = track;
  return true;
}

DiskSector* addSector(Disk& disk, std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n,
                      const std::uint8_t* data, std::uint32_t length) {
  // The bound is tested as a difference so that dataSize plus length cannot overflow. A refused
  // sector leaves the disk unchanged.
  if (disk.sectorCount >= Disk::kMaxSectors || length > 0xFFFF ||
      length > Disk::kMaxDataBytes - disk.dataSize)
    return nullptr;
  if (disk.openTrack < 0) return nullptr;
  DiskSector& sector = disk.sectors[disk.sectorCount++];
  sector =
      DiskSector{c, h, r, n, 0, 0, 0, static_cast<std::uint16_t>(length), disk.dataSize, nullptr};
  // With no data the room is still reserved and counted, left for the caller to fill at
  // dataOffset.
  if (data != nullptr) std::memcpy(disk.data + disk.dataSize, data, length);
  disk.dataSize += length;
  ++disk.tracks[disk.openTrack].count;
  return &sector;
}

// `record` points at a record's header with its data right after; the bytes it points to must stay
// valid as long as the sector is used.
DiskSector* addRecordSector(Disk& disk, std::uint8_t c, std::uint8_t h, std::uint8_t r,
                            std::uint8_t n, const std::uint8_t* record, std::uint32_t length) {
  // Room in Disk::data is still counted, so that a disk is refused by the same bound however it
  // was read.
  DiskSector* sector = addSector(disk, c, h, r, n, nullptr, length);
  if (sector != nullptr) sector->record = record;
  return sector;
}

const std::uint8_t* sectorData(const Disk& disk, const DiskSector& sector) {
  return sector.record != nullptr ? sector.record + DiskSector::kRecordHeaderSize
                                  : disk.data + sector.dataOffset;
}

std::int32_t trackCylinder(const Disk& disk, std::int32_t track) {
  return disk.singleSided ? track : track / 2;
}

std::int32_t trackHead(const Disk& disk, std::int32_t track) {
  return disk.singleSided ? 0 : track % 2;
}

std::int32_t trackIndex(const Disk& disk, std::int32_t cylinder, std::int32_t head) {
  // On single-sided media only head 0 has a track; double-sided cylinder 40 head 1 is index 81.
  // Anything out of range gives -1.
  const std::int32_t index = disk.singleSided ? (head == 0 ? cylinder : -1) : cylinder * 2 + head;
  return index >= 0 && index < Disk::kTrackCount && head >= 0 && head <= 1 ? index : -1;
}

bool setDiskMedia(Disk& disk, std::uint8_t media) {
  const bool singleSided = isSingleSidedMedia(media);
  if (singleSided != disk.singleSided) {
    // The new table is built aside, so a track that has no place (head 1 going to single-sided)
    // returns false with the disk untouched.
    DiskTrack moved[Disk::kTrackCount] = {};
    for (std::int32_t t = 0; t < Disk::kTrackCount; ++t) {
      if (!disk.tracks[t].present) continue;
      const std::int32_t cylinder = trackCylinder(disk, t);
      const std::int32_t head = trackHead(disk, t);
      const std::int32_t to = singleSided ? (head == 0 ? cylinder : -1) : cylinder * 2 + head;
      if (to < 0 || to >= Disk::kTrackCount) return false;
      moved[to] = disk.tracks[t];
    }
    // Only the track table moves; sectors keep their places. The open track is dropped because its
    // index may have changed.
    std::memcpy(disk.tracks, moved, sizeof moved);
    disk.singleSided = singleSided;
    disk.openTrack = -1;
  }
  disk.media = media;
  return true;
}

bool isSingleSidedMedia(std::uint8_t media) {
  // The low four bits are ignored; only the type nibble decides.
  const std::uint8_t type = media & 0xF0;
  return type == kMedia1D || type == kMedia1DD;
}

std::uint8_t mediaForGeometry(const Geometry& geometry) {
  // 26 x 256 = 6656 bytes reaches the bound and gives 2HD; 16 x 256 on 80 cylinders of 2 heads
  // gives 2DD, on 40 cylinders 2D.
  if (geometry.sectors * geometry.sectorSize >= kHighDensityTrackBytes) return kMedia2HD;
  const bool wide = geometry.cylinders > kMaxCylinders48Tpi;
  if (geometry.heads == 1) return wide ? kMedia1DD : kMedia1D;
  return wide ? kMedia2DD : kMedia2D;
}

const char* mediaTypeName(std::uint8_t media) {
  for (const MediaNameEntry& entry : kMediaNames) {
    // Compared by type nibble, as isSingleSidedMedia does.
    if (entry.media == (media & 0xF0)) return entry.name;
  }
  return "unknown";
}

bool parseMediaName(const char* text, std::uint8_t& media) {
  for (const MediaNameEntry& entry : kMediaNames) {
    if (sameNameIgnoringCase(text, entry.name)) {
      media = entry.media;
      return true;
    }
  }
  return false;
}

bool dominantGeometry(const Disk& disk, Geometry& geometry) {
  // Track shapes (sector count, size code of the first record), counted; a disk has few shapes.
  struct Shape {
    std::int32_t count;
    std::uint8_t n;
    std::int32_t tracks;
  };
  // At most one shape per track, so this array cannot overflow.
  Shape shapes[Disk::kTrackCount] = {};
  std::int32_t shapeCount = 0;
  std::int32_t lastCylinder = -1;
  bool secondHead = false;
  for (std::int32_t t = 0; t < Disk::kTrackCount; ++t) {
    const DiskTrack& track = disk.tracks[t];
    if (!track.present || track.count == 0) continue;
    // Tracks are walked in increasing index, so the last one seen has the highest cylinder.
    lastCylinder = trackCylinder(disk, t);
    secondHead = secondHead || trackHead(disk, t) == 1;
    const std::uint8_t n = disk.sectors[track.first].n;
    std::int32_t s = 0;
    // A shape is the track's sector count with its first record's size code.
    while (s < shapeCount && !(shapes[s].count == track.count && shapes[s].n == n))
      ++s;
    if (s == shapeCount) shapes[shapeCount++] = Shape{track.count, n, 0};
    ++shapes[s].tracks;
  }
  if (shapeCount == 0) return false;
  const Shape* best = &shapes[0];
  for (std::int32_t s = 1; s < shapeCount; ++s) {
    // Strictly greater, so a tie goes to the shape found first: 77 tracks of 26 sectors with n = 1
    // against one of 16 with n = 0 gives 26 x 256.
    if (shapes[s].tracks > best->tracks) best = &shapes[s];
  }
  // Beyond code 7 the shift below would give sizes no floppy has, so no geometry is claimed.
  if (best->n > kMaxSizeCode) return false;
  // Double-sided media whose second side holds nothing (a one-sided disk stored in a 2D table)
  // is read as the one side it has.
  geometry = Geometry{lastCylinder + 1, secondHead ? 2 : 1, best->count, 128 << best->n};
  return true;
}

void setMediaFromTracks(Disk& disk) {
  Geometry geometry;
  // Single-sided media only come of a disk with no track on head 1, whose tracks always move.
  (void)setDiskMedia(disk,
                     dominantGeometry(disk, geometry) ? mediaForGeometry(geometry) : kMedia2HD);
}
