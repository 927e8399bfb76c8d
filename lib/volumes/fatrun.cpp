#include "fatrun.h"

#include <cstring>

namespace {

// Bytes of the table's first sector that the volume test reads.
constexpr std::int32_t kTestedTableBytes = 3;
constexpr std::uint8_t kEndMarkerByte = 0xFF;

// Bytes the first sector of a run brought in: whole, or the part of a short record.
std::int32_t firstSectorBytes(const RunLog& run, std::int32_t delivered) {
  if (delivered > 0 || run.count == 0) return delivered;
  return run.sectors[0].got;
}

} // namespace

void FatRun::restart() {
  std::memset(disk.directory, 0, sizeof disk.directory);
  std::memset(disk.rawTable, 0, sizeof disk.rawTable);
  std::memset(disk.clusterTable, 0, sizeof disk.clusterTable);
  // The disk buffer is large: cleared only where a load wrote to it, so that a report, which
  // keeps no track bytes, never touches it.
  if (trackBytesKept) std::memset(disk.disk, 0, sizeof disk.disk);
  trackBytesKept = false;
  originsSet = false;
  current = kNoDisk;
  index = -1;
  endedDisk = kNoDisk;
  endedEntry = -1;
}

void FatRun::loadDisk(D88Image& image, std::int32_t diskIndex, bool keepTrackBytes) {
  if (!originsSet) {
    for (auto& slot : origin) {
      for (std::int16_t& sector : slot)
        sector = kNoDisk;
    }
    originsSet = true;
  }
  loadFatDisk(image, disk, &log, keepTrackBytes ? nullptr : trackScratch);
  trackBytesKept = trackBytesKept || keepTrackBytes;
  current = diskIndex;
  index = -1;
  std::memcpy(before, origin, sizeof before);
  for (int t = fat::kFirstLoadedTrack; t <= fat::kLastLoadedTrack; ++t) {
    for (int s = 0; s < fat::kSectorsPerTrack; ++s) {
      const bool partly = s < log.trackSectorCount[t] && log.trackSectors[t][s].got > 0;
      if (log.trackBytes[t] > s * fat::kSectorSize || partly)
        origin[t - fat::kFirstLoadedTrack][s] = static_cast<std::int16_t>(diskIndex);
    }
  }
}

bool FatRun::deliveredWhole(int slot, int sector) const {
  const int track = slot + fat::kFirstLoadedTrack;
  return track <= fat::kLastLoadedTrack && log.trackBytes[track] >= (sector + 1) * fat::kSectorSize;
}

bool FatRun::nextFile(FatRunFile& file) {
  if (!nextFatEntry(disk, index, file.entry)) return false;
  file.index = index;
  dosFileName(file.entry, file.storedName);
  names.fileName(file.storedName, file.hostName);
  file.written = isExtractable(file.entry.attr);
  file.endsRun = file.written && names.refuses(file.hostName);
  file.stale = (index + 1) * kDosEntrySize > log.directoryBytes;
  file.afterRunEnd = endedDisk != kNoDisk;
  if (file.endsRun && endedDisk == kNoDisk) {
    endedDisk = current;
    endedEntry = index;
  }
  return true;
}

bool FatRun::fitsFat() const {
  if (disk.rawTable[1] != kEndMarkerByte || disk.rawTable[2] != kEndMarkerByte) return false;
  return firstSectorBytes(log.table, log.tableBytes) >= kTestedTableBytes ||
         firstSectorBytes(log.directory, log.directoryBytes) >= kDosEntrySize;
}
