#include "blockrun.h"

#include <cstdio>
#include <cstring>

void BlockRun::restart() {
  std::memset(buffer, 0, sizeof buffer);
  std::memset(filled, 0, sizeof filled);
  std::memset(filledEarlier, 0, sizeof filledEarlier);
}

bool BlockRun::readDisk(D88Image& image, RunLog* log) {
  delivered = readBlockDirectory(image, directory, log);
  index = -1;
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
  std::memcpy(filledEarlier, filled, sizeof filled);
  for (int k = 0; k < file.file.blockCount; ++k) {
    const RunLog& log = logs[k];
    (void)readBlock(image, file.file.entry.blocks[k], buffer + k * block::kBlockSize, &logs[k]);
    // Every sector of the run fills its part, a short one too (with what it had).
    for (std::int32_t s = 0; s < log.count && s < block::kSectorsPerBlock; ++s) {
      if (log.sectors[s].got > 0) filled[k * block::kSectorsPerBlock + s] = true;
    }
  }
}
