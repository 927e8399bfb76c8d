/*
 * Reads block volumes without writing anything. Entries are decoded field by field from their
 * 32-byte slots. A block number is turned into a volume sector, and so into a track and sector.
 * The directory and each block are then read as one sector run from that place. nextBlockFile
 * walks the directory buffer that readBlockDirectory filled, keeping its place in the caller's
 * index.
 */
#include "blockdirectory.h"

#include <cstdio>
#include <cstring>

#include "paddedname.h"

namespace {

// CpmDirEntry fields, by their byte in the entry.
constexpr int kUserOffset = 0;
constexpr int kNameOffset = 1;
constexpr int kExtOffset = 9;
constexpr int kFolderDigitOffset = 10; // of entry 0: numbers the disk folder
constexpr int kExtentOffset = 12;
constexpr int kS1Offset = 13;
constexpr int kS2Offset = 14;
constexpr int kRecordCountOffset = 15;
constexpr int kBlocksOffset = 16;

} // namespace

CpmDirEntry readCpmDirEntry(const std::uint8_t* bytes) {
  CpmDirEntry entry;
  entry.user = bytes[kUserOffset];
  std::memcpy(entry.name, bytes + kNameOffset, sizeof entry.name);
  std::memcpy(entry.ext, bytes + kExtOffset, sizeof entry.ext);
  entry.extent = bytes[kExtentOffset];
  entry.s1 = bytes[kS1Offset];
  entry.s2 = bytes[kS2Offset];
  entry.recordCount = bytes[kRecordCountOffset];
  std::memcpy(entry.blocks, bytes + kBlocksOffset, sizeof entry.blocks);
  return entry;
}

void cpmFileName(const CpmDirEntry& entry, char (&out)[kCpmNameSize]) {
  paddedName(entry.name, entry.ext, out);
}

void blockPosition(std::uint8_t number, int& track, int& sector) {
  // Block b starts at volume sector 2b: block 3 is volume sector 6, so track index 2 + 6 / 5 = 3,
  // sector 6 % 5 + 1 = 2.
  const SectorPlace first = logicalSector(block::kSectorsPerBlock * number, block::kSectorRange,
                                          block::kFirstVolumeTrack);
  track = first.track;
  sector = first.sector;
}

std::int32_t readBlockDirectory(D88Image& image, std::uint8_t (&directory)[block::kDirectorySize],
                                RunLog* log) {
  // Cleared first so that sectors the run does not deliver read as zero for the volume test and
  // the entry walk.
  std::memset(directory, 0, sizeof directory);
  return readSectorRun(image, {block::kFirstVolumeTrack, kBlockFirstSector}, block::kSizeCode,
                       directory, block::kDirectorySize, log);
}

bool isBlockVolume(const std::uint8_t (&directory)[block::kDirectorySize]) {
  return directory[kUserOffset] == 0 && directory[kNameOffset] != 0 && directory[kS1Offset] == 0;
}

void blockFolderName(const std::uint8_t (&directory)[block::kDirectorySize],
                     char (&folder)[kFolderNameSize]) {
  // An entry byte of '7' gives "DISK07".
  std::snprintf(folder, sizeof folder, "DISK%02d", directory[kFolderDigitOffset] - '0');
}

bool nextBlockFile(const std::uint8_t (&directory)[block::kDirectorySize], int& index,
                   BlockFile& file) {
  while (++index < block::kDirectoryEntries) {
    const CpmDirEntry entry = readCpmDirEntry(directory + index * block::kEntrySize);
    // Breaking leads to the end, where index is set past the last entry so that every later call
    // returns false at once.
    if (entry.user != 0 || entry.s1 != 0) break;
    const int size = entry.recordCount * block::kRecordSize;
    if (size == 0) continue;
    file.index = index;
    file.entry = entry;
    cpmFileName(entry, file.storedName);
    file.size = size;
    // Rounds up: 17 records are 2176 bytes, which need two blocks.
    file.blockCount = (size + block::kBlockSize - 1) / block::kBlockSize;
    return true;
  }
  index = block::kDirectoryEntries;
  return false;
}

std::int32_t readBlock(D88Image& image, std::uint8_t number, std::uint8_t* dest, RunLog* log) {
  int track = 0;
  int sector = 0;
  blockPosition(number, track, sector);
  // A block may cross a track: block 2 starts at track index 2, sector 5, and its second sector is
  // sector 1 of track index 3.
  return readSectorRun(image, {track, sector}, block::kSizeCode, dest, block::kBlockSize, log);
}
