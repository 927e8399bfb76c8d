#include "d88format.h"

#include <cstring>

#include "byteorder.h"
#include "hostfs.h"
#include "putbytes.h"

static_assert(Disk::kMaxRecordsPerTrack == D88Image::kMaxTrackRecords,
              "a disk holds every record the reader walks");
static_assert(DiskSector::kRecordHeaderSize == D88Image::kSectorHeaderSize,
              "a record read in place has a D88 record's header");

namespace {

constexpr std::uint8_t kWriteProtectOn = 0x10;
constexpr std::int32_t kOldHeaderSize = 0x2A0; // a header of 160 track entries
constexpr std::int32_t kOldTrackCount = 160;
// A whole disk read at once where it cannot be mapped: larger than any floppy disk, so each disk
// is read from the file once however its tracks lie.
constexpr std::int32_t kWindowSize = 4 << 20;
constexpr std::int32_t kPeekSize = 4096;

std::uint8_t window[kWindowSize];
SectorRecordInfo records[D88Image::kMaxTrackRecords];

} // namespace

bool readD88Disk(D88Image& image, std::int32_t index, Disk& disk, ReadProblem& problem) {
  image.useWindow(window, kWindowSize);
  // Outside what is read ahead or mapped the reader only peeks (at a disk's header, say).
  image.setReadAheadSize(kPeekSize);
  if (!image.selectDisk(index))
    return image.readFailed() ? fail(problem, "cannot read it")
                              : fail(problem, "there is no disk %d", index);
  // A mapped disk is read in place: its records' data are not copied until they are written.
  if (!image.mapDisk()) image.readAheadDisk();
  clearDisk(disk);
  setDiskName(disk, image.diskName());
  disk.media = static_cast<std::uint8_t>(image.mediaType());
  disk.singleSided = isSingleSidedMedia(disk.media);
  std::uint8_t protect = 0;
  (void)image.readImageBytes(image.diskStart(index) + D88Image::kWriteProtectOffset, &protect, 1);
  disk.writeProtected = protect != 0;
  for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
    TrackEnd end;
    const std::int32_t count = image.readTrackRecords(t, records, D88Image::kMaxTrackRecords, end);
    if (count == 0) continue;
    (void)beginTrack(disk, t); // a fresh disk: every index is free
    for (std::int32_t k = 0; k < count; ++k) {
      const SectorRecordInfo& record = records[k];
      const std::uint8_t* inPlace =
          image.imageView(record.offset, D88Image::kSectorHeaderSize + record.dataLength);
      DiskSector* sector =
          inPlace != nullptr
              ? addRecordSector(disk, record.c, record.h, record.r, record.n, inPlace,
                                record.dataLength)
              : addSector(disk, record.c, record.h, record.r, record.n, nullptr, record.dataLength);
      if (sector == nullptr) return fail(problem, "disk %d is too large to convert", index);
      if (inPlace == nullptr) {
        // Data cut off by the end of the file is kept as far as it goes.
        const std::int32_t got =
            image.readImageBytes(record.offset + D88Image::kSectorHeaderSize,
                                 disk.data + sector->dataOffset, record.dataLength);
        disk.dataSize -= sector->dataLength - static_cast<std::uint32_t>(got);
        sector->dataLength = static_cast<std::uint16_t>(got);
      }
      sector->density = record.density;
      sector->deleted = record.deleted;
      sector->status = record.status;
    }
  }
  if (image.readFailed()) return fail(problem, "cannot read it");
  return true;
}

bool writeD88Disk(ByteSink& out, const Disk& disk) {
  std::uint8_t header[D88Image::kDiskHeaderSize] = {};
  std::uint32_t offset = D88Image::kDiskHeaderSize;
  for (std::int32_t t = 0; t < Disk::kTrackCount; ++t) {
    const DiskTrack& track = disk.tracks[t];
    if (!track.present || track.count == 0) continue;
    putLe32(header + D88Image::kTrackTableOffset + 4 * t, offset);
    for (std::int32_t k = track.first; k < track.first + track.count; ++k)
      offset += D88Image::kSectorHeaderSize + disk.sectors[k].dataLength;
  }
  std::memcpy(header, disk.name, Disk::kNameLength);
  header[D88Image::kWriteProtectOffset] = disk.writeProtected ? kWriteProtectOn : 0;
  header[D88Image::kMediaTypeOffset] = disk.media;
  putLe32(header + D88Image::kDiskSizeOffset, offset);
  if (!out.put(header, sizeof header)) return false;
  for (std::int32_t t = 0; t < Disk::kTrackCount; ++t) {
    const DiskTrack& track = disk.tracks[t];
    for (std::int32_t k = track.first; track.present && k < track.first + track.count; ++k) {
      const DiskSector& sector = disk.sectors[k];
      std::uint8_t record[D88Image::kSectorHeaderSize] = {};
      record[D88Image::kRecordC] = sector.c;
      record[D88Image::kRecordH] = sector.h;
      record[D88Image::kRecordR] = sector.r;
      record[D88Image::kRecordN] = sector.n;
      putLe16(record + D88Image::kRecordCount, static_cast<std::uint32_t>(track.count));
      record[D88Image::kRecordDensity] = sector.density;
      record[D88Image::kRecordDeleted] = sector.deleted;
      record[D88Image::kRecordStatus] = sector.status;
      putLe16(record + D88Image::kRecordDataLength, sector.dataLength);
      // A record read in place whose header is the one written goes out as it lies: the
      // records of a disk laid out as it is written join into one run, written in one piece.
      const bool asStored =
          sector.record != nullptr && std::memcmp(sector.record, record, sizeof record) == 0;
      if (asStored ? !out.putLasting(sector.record, sizeof record + sector.dataLength)
                   : !out.put(record, sizeof record) ||
                         !out.putLasting(sectorData(disk, sector), sector.dataLength))
        return false;
    }
  }
  return true;
}

bool looksLikeD88(std::FILE* file, std::int64_t fileSize) {
  std::uint8_t header[D88Image::kDiskHeaderSize];
  std::int64_t offset = 0;
  for (std::int32_t disk = 0; offset < fileSize; ++disk) {
    if (disk >= D88Image::kMaxDisks || !seekFile(file, offset) ||
        std::fread(header, 1, sizeof header, file) != sizeof header)
      return false;
    const std::uint32_t size = le32(header + D88Image::kDiskSizeOffset);
    if ((header[D88Image::kMediaTypeOffset] >> 4) > 4 ||
        std::memchr(header, 0, D88Image::kNameLength + 1) == nullptr ||
        size < static_cast<std::uint32_t>(kOldHeaderSize))
      return false;
    // The first track starts right after a header of 164 or of 160 entries (whose last four
    // "entries" are then track data); no track lies beyond the disk.
    std::uint32_t first = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount && first == 0; ++t)
      first = le32(header + D88Image::kTrackTableOffset + 4 * t);
    if (first != 0 && first != static_cast<std::uint32_t>(kOldHeaderSize) &&
        first != static_cast<std::uint32_t>(D88Image::kDiskHeaderSize))
      return false;
    const std::int32_t entries = first == static_cast<std::uint32_t>(kOldHeaderSize)
                                     ? kOldTrackCount
                                     : D88Image::kTrackCount;
    for (std::int32_t t = 0; t < entries; ++t) {
      if (le32(header + D88Image::kTrackTableOffset + 4 * t) > size) return false;
    }
    offset += size;
  }
  return offset == fileSize && fileSize > 0;
}
