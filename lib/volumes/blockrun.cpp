#include "blockrun.h"

#include <cstdio>
#include <cstring>

void BlockRun::restart() {
  std::memset(buffer, 0, sizeof buffer);
  for (int p = 0; p < kParts; ++p) {
    filled[p] = PartSource{};
    filledEarlier[p] = PartSource{};
  }
}

bool BlockRun::readDisk(D88Image& image, RunLog* log, std::int32_t diskIndex) {
  diskNumber = diskIndex;
  delivered = readBlockDirectory(image, directory, log);
  index = -1;
  for (BlockRead& read : blockReads)
    read.known = false;
  if (!isBlockVolume(directory)) return false;
  blockFolderName(directory, folderName);
  return true;
}

bool BlockRun::nextFile(BlockRunFile& file) {
  if (!nextBlockFile(directory, index, file.file)) return false;
  names.fileName(file.file.storedName, file.hostName);
  std::snprintf(file.path, sizeof file.path, "%s/%s", folderName, file.hostName);
  file.refused = names.refuses(file.hostName);
  return true;
}

void BlockRun::readFile(D88Image& image, const BlockRunFile& file, RunLog* logs) {
  if (logs == nullptr) {
    // An extraction: the bytes alone.
    for (int k = 0; k < file.file.blockCount; ++k)
      (void)readBlock(image, file.file.entry.blocks[k], buffer + k * block::kBlockSize);
    return;
  }
  // A report: how each read goes, not the bytes. The same read of the same disk goes the same
  // way every time, so each block is read once a disk however many entries name it.
  std::memcpy(filledEarlier, filled, sizeof filled);
  for (int k = 0; k < file.file.blockCount; ++k) {
    RunLog& log = logs[k];
    const std::uint8_t number = file.file.entry.blocks[k];
    BlockRead& known = blockReads[number];
    if (!known.known) {
      (void)readBlock(image, number, blockScratch, &log);
      known.known = true;
      known.count = log.count;
      for (std::int32_t s = 0; s < log.count && s < block::kSectorsPerBlock; ++s)
        known.sectors[s] = log.sectors[s];
    } else {
      log.count = known.count;
      for (std::int32_t s = 0; s < known.count && s < block::kSectorsPerBlock; ++s)
        log.sectors[s] = known.sectors[s];
    }
    // Every sector of the run fills its part, a short one too (with what it had).
    for (std::int32_t s = 0; s < log.count && s < block::kSectorsPerBlock; ++s) {
      if (log.sectors[s].got > 0)
        filled[k * block::kSectorsPerBlock + s] = PartSource{diskNumber, file.file.index};
    }
  }
}
