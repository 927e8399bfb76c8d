#include "d88image.h"

#include <cstring>

#include "byteorder.h"

namespace {

// Offsets and sizes are held as signed 32-bit values; anything stored at 2^31 or more is out of
// reach of an image below 2 GiB.
constexpr std::uint32_t kMaxHeld = INT32_MAX;

} // namespace

D88Image::D88Image()
    : currentIndex(-1), numDisks(0), firstSector(1), lastSector(16), diskOffsets(), diskSize(0),
      diskOffset(-1), trackOffsets(), media(-1), nameText(), scanEnd(0) {}

D88Image::~D88Image() = default;

void D88Image::clearSelection() {
  storeUsed = 0;
  for (StoredTrack& stored : storedTracks)
    stored.state = 0;
  diskOffset = -1;
  currentIndex = -1;
  media = -1;
  diskSize = 0;
  nameText[0] = '\0';
}

bool D88Image::open(const char* path) {
  imageFile.close();
  // Whatever was selected belonged to a file that is closed now, also when no new file is named
  // or the new one fails to open.
  clearSelection();
  if (path == nullptr) {
    numDisks = 0;
    scanEnd = 0;
    return true;
  }
  if (!imageFile.open(path)) return false;

  // The scan: disk k + 1 starts where disk k's size says it ends. Any 688 bytes at a chained
  // offset count as a disk; a size of 0 counts the same header again up to the limit.
  std::int64_t offset = 0;
  numDisks = 0;
  while (numDisks < kMaxDisks) {
    diskOffsets[numDisks] = static_cast<std::int32_t>(offset);
    std::uint8_t header[kDiskHeaderSize];
    // Headers lie a disk apart: each is read by itself, not through a window of the file.
    if (imageFile.readAt(offset, header, kDiskHeaderSize) < kDiskHeaderSize) break;
    ++numDisks;
    offset += le32(header + kDiskSizeOffset);
    // The next image would lie beyond what a signed 32-bit offset can hold.
    if (offset > static_cast<std::int64_t>(kMaxHeld)) break;
  }
  scanEnd = offset;
  return true;
}

bool D88Image::selectDisk(std::int32_t index) {
  if (!imageFile.isOpen()) return false;
  clearSelection();
  if (index < 0 || index >= numDisks) return false;

  // The scan read this header whole; should the file have shrunk since, the bytes not read
  // count as zero (absent tracks, empty name).
  std::uint8_t header[kDiskHeaderSize] = {};
  if (imageFile.seekTo(diskOffsets[index])) (void)imageFile.read(header, kDiskHeaderSize);
  diskOffset = diskOffsets[index];
  for (int t = 0; t < kTrackCount; ++t) {
    std::uint32_t entry = le32(header + kTrackTableOffset + 4 * t);
    // An entry of 2^31 or more is refused like an entry beyond the disk: 0 marks it unusable.
    trackOffsets[t] = entry > kMaxHeld ? 0 : static_cast<std::int32_t>(entry);
  }
  media = header[kMediaTypeOffset];
  // A stored size of 2^31 or more lies beyond any image this reader can hold; it bounds no track
  // entry any tighter than the largest held value does.
  std::uint32_t size = le32(header + kDiskSizeOffset);
  diskSize = static_cast<std::int32_t>(size > kMaxHeld ? kMaxHeld : size);
  int length = 0;
  while (length < kNameLength && header[length] != 0)
    ++length;
  std::memcpy(nameText, header, static_cast<std::size_t>(length));
  std::memset(nameText + length, 0, static_cast<std::size_t>(kNameLength - length));
  currentIndex = index;
  return true;
}

void D88Image::setSectorRange(std::int32_t first, std::int32_t last) {
  firstSector = first;
  lastSector = last;
}

bool D88Image::seekTrack(std::int32_t track) {
  if (!imageFile.isOpen() || track < 0 || track >= kTrackCount) return false;
  std::int32_t entry = trackOffsets[track];
  if (entry == 0 || entry > diskSize) return false;
  return imageFile.seekTo(static_cast<std::int64_t>(diskOffset) + entry);
}

bool D88Image::nextRecord(std::int32_t position, SectorRecordInfo& record, TrackEnd& end) {
  std::uint8_t header[kSectorHeaderSize];
  record.offset = imageFile.tell();
  // A header cut off by the end of the file is never interpreted: the walk ends there.
  if (imageFile.read(header, kSectorHeaderSize) < kSectorHeaderSize) {
    end = TrackEnd::EndOfFile;
    return false;
  }
  record.c = header[kRecordC];
  record.h = header[kRecordH];
  record.r = header[kRecordR];
  record.n = header[kRecordN];
  record.count = le16(header + kRecordCount);
  record.density = header[kRecordDensity];
  record.deleted = header[kRecordDeleted];
  record.status = header[kRecordStatus];
  record.dataLength = le16(header + kRecordDataLength);
  record.position = position;
  if (record.count == 0) {
    end = TrackEnd::ZeroCount;
    return false;
  }
  return true;
}

std::int32_t D88Image::readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* dest,
                                  std::int32_t maxLength, SectorRead* report) {
  if (report != nullptr) {
    *report = SectorRead();
    report->track = track;
    report->c = c;
    report->h = h;
    report->r = r;
    report->n = n;
    report->asked = maxLength;
  }
  if (maxLength < 0) return 0;
  const SectorRecordInfo* walked = nullptr;
  std::int32_t walkedCount = 0;
  if (storedWalk(track, walked, walkedCount)) {
    for (std::int32_t k = 0; k < walkedCount; ++k) {
      const SectorRecordInfo& record = walked[k];
      if (record.c != c || record.h != h || record.r != r || record.n != n) continue;
      const std::int32_t wanted = record.dataLength < maxLength ? record.dataLength : maxLength;
      std::int32_t got = 0;
      if (imageFile.seekTo(record.offset + kSectorHeaderSize)) got = imageFile.read(dest, wanted);
      if (report != nullptr) {
        report->found = true;
        report->record = record;
        report->got = got;
      }
      return got;
    }
    return 0;
  }
  if (!seekTrack(track)) return 0;
  SectorRecordInfo record;
  TrackEnd end = TrackEnd::RecordLimit;
  for (std::int32_t k = 0; k < kMaxTrackRecords && nextRecord(k, record, end); ++k) {
    if (record.c == c && record.h == h && record.r == r && record.n == n) {
      const std::int32_t wanted = record.dataLength < maxLength ? record.dataLength : maxLength;
      // Data cut off by the end of the file: what was there.
      const std::int32_t got = imageFile.read(dest, wanted);
      if (report != nullptr) {
        report->found = true;
        report->record = record;
        report->got = got;
      }
      return got;
    }
    // Past the end of the file the next header read comes back short and ends the walk.
    imageFile.skip(record.dataLength);
    if (k == record.count - 1) break;
  }
  return 0;
}

std::int32_t D88Image::readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, std::uint8_t* dest,
                                   std::int32_t total, RunLog* log) {
  if (log != nullptr) log->count = 0;
  if (n < 0 || n > kMaxSizeCode) return 0;
  const std::int32_t sectorSize = 128 << n;
  std::int32_t done = 0;
  while (done < total) {
    std::int32_t ask = total - done < sectorSize ? total - done : sectorSize;
    SectorRead* report = nullptr;
    if (log != nullptr) {
      if (log->count < RunLog::kMaxSectors) report = &log->sectors[log->count];
      ++log->count;
    }
    if (readSector(track, c, h, r, n, dest + done, ask, report) < ask) return done;
    done += ask;
    // Only IDs of 0 to 255 ever match, so a run stops before any of these can grow far.
    if (r == lastSector) {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = firstSector;
    } else {
      ++r;
    }
  }
  return done;
}

std::int32_t D88Image::readSectorIds(std::int32_t track, std::uint8_t* dest, std::int32_t length) {
  if (!seekTrack(track)) return 0;
  std::int32_t written = 0;
  SectorRecordInfo record;
  TrackEnd end = TrackEnd::RecordLimit;
  // A count of 0 ends the track, as it does for readSector.
  for (std::int32_t k = 0;
       k < kMaxTrackRecords && length - written >= 4 && nextRecord(k, record, end); ++k) {
    dest[written] = record.c;
    dest[written + 1] = record.h;
    dest[written + 2] = record.r;
    dest[written + 3] = record.n;
    written += 4;
    imageFile.skip(record.dataLength);
    if (k == record.count - 1) break;
  }
  return written;
}

std::int32_t D88Image::readTrackRecords(std::int32_t track, SectorRecordInfo* dest,
                                        std::int32_t max, TrackEnd& end) {
  end = TrackEnd::Refused;
  if (!seekTrack(track)) return 0;
  end = TrackEnd::RecordLimit;
  std::int32_t listed = 0;
  for (std::int32_t k = 0; k < kMaxTrackRecords; ++k) {
    if (listed >= max) {
      end = TrackEnd::Listed;
      break;
    }
    if (!nextRecord(k, dest[listed], end)) break;
    imageFile.skip(dest[listed].dataLength);
    if (k == dest[listed++].count - 1) {
      end = TrackEnd::LastByCount;
      break;
    }
  }
  return listed;
}

void D88Image::useTrackStore(SectorRecordInfo* records, std::int32_t count) {
  store = records;
  storeSize = records != nullptr && count > 0 ? count : 0;
  storeUsed = 0;
  for (StoredTrack& stored : storedTracks)
    stored.state = 0;
}

bool D88Image::storedWalk(std::int32_t track, const SectorRecordInfo*& records,
                          std::int32_t& count) {
  // Once the file failed, every search walks and fails as without the store.
  if (store == nullptr || track < 0 || track >= kTrackCount || imageFile.failed()) return false;
  StoredTrack& stored = storedTracks[track];
  if (stored.state == 0) {
    TrackEnd end = TrackEnd::Refused;
    const std::int32_t listed =
        readTrackRecords(track, store + storeUsed, storeSize - storeUsed, end);
    // A walk cut short by the room, or by a failing file, is not the track's whole walk.
    if (end == TrackEnd::Listed || imageFile.failed()) {
      stored.state = 2;
    } else {
      stored = StoredTrack{storeUsed, listed, 1};
      storeUsed += listed;
    }
  }
  if (stored.state != 1) return false;
  records = store + stored.first;
  count = stored.count;
  return true;
}

std::int32_t D88Image::trackEntry(std::int32_t track) const {
  if (diskOffset < 0 || track < 0 || track >= kTrackCount) return 0;
  return trackOffsets[track];
}

std::int64_t D88Image::diskStart(std::int32_t index) const {
  return index >= 0 && index < numDisks ? diskOffsets[index] : -1;
}

std::int64_t D88Image::imageSize() { return imageFile.size(); }

std::int32_t D88Image::readImageBytes(std::int64_t offset, std::uint8_t* dest,
                                      std::int32_t length) {
  return imageFile.readAt(offset, dest, length);
}
