#include "loadedfatdisk.h"

namespace {

// Reads one run into `dest` and, with a log, notes its sectors.
std::int32_t readRun(D88Image& image, int track, int sector, std::uint8_t* dest,
                     std::int32_t length, RunLog* run) {
  // A short read leaves the rest of the buffer as it was.
  return readSectorRun(image, {track, sector}, fat::kSizeCode, dest, length, run);
}

} // namespace

void loadFatDisk(D88Image& image, LoadedFatDisk& loaded, FatLoadLog* log,
                 std::uint8_t* trackScratch) {
  const std::int32_t tableBytes =
      readRun(image, fat::kTableTrack, fat::kTableSector, loaded.rawTable, kRawTableSize,
              log != nullptr ? &log->table : nullptr);
  const std::int32_t directoryBytes =
      readRun(image, fat::kDirectoryTrack, fat::kDirectorySector, loaded.directory,
              fat::kDirectorySize, log != nullptr ? &log->directory : nullptr);
  if (log != nullptr) {
    log->tableBytes = tableBytes;
    log->directoryBytes = directoryBytes;
    log->trackBytes[0] = 0;
    log->trackSectorCount[0] = 0;
  }
  RunLog run;
  for (int t = fat::kFirstLoadedTrack; t <= fat::kLastLoadedTrack; ++t) {
    std::uint8_t* slot = trackScratch != nullptr
                             ? trackScratch
                             : loaded.disk + (t - fat::kFirstLoadedTrack) * fat::kTrackSize;
    const std::int32_t got = readRun(image, t, fat::kFirstSector, slot, fat::kTrackSize,
                                     log != nullptr ? &run : nullptr);
    if (log == nullptr) continue;
    log->trackBytes[t] = got;
    log->trackSectorCount[t] = run.count;
    for (int k = 0; k < run.count && k < fat::kSectorsPerTrack; ++k)
      log->trackSectors[t][k] = run.sectors[k];
  }
  // A table read that brought nothing leaves the raw table, and so its decoding, as they were.
  const bool tableUnchanged = log != nullptr && tableBytes == 0 &&
                              (log->table.count == 0 || log->table.sectors[0].got == 0);
  if (!tableUnchanged) decodeClusterTable(loaded.rawTable, loaded.clusterTable);
}

void decodeClusterTable(const std::uint8_t* raw, std::uint16_t* table) {
  int entry = 0;
  for (int byte = 0; entry + 1 <= fat::kLastTableEntry; byte += 3, entry += 2) {
    table[entry] = static_cast<std::uint16_t>(raw[byte] | (raw[byte + 1] & 0x0F) << 8);
    table[entry + 1] = static_cast<std::uint16_t>(raw[byte + 1] >> 4 | raw[byte + 2] << 4);
  }
  // The two bytes over the last whole group give entry 1364 by the first rule.
  const std::uint8_t* over = raw + kRawTableSize - 2;
  table[entry] = static_cast<std::uint16_t>(over[0] | (over[1] & 0x0F) << 8);
}

bool nextFatEntry(const LoadedFatDisk& loaded, int& index, DosDirEntry& entry) {
  while (++index < fat::kDirectoryEntries) {
    const std::uint8_t* bytes = loaded.directory + index * kDosEntrySize;
    if (bytes[0] == kDeletedEntry) continue;
    if (bytes[0] == kEndOfDirectory) break;
    entry = readDosDirEntry(bytes);
    return true;
  }
  index = fat::kDirectoryEntries;
  return false;
}
