#include "blockvolume.h"

#include <cstdio>

#include "console.h"
#include "hostfs.h"
#include "messages.h"

namespace {

// Room for the 16 blocks of the largest file twice over; a file uses at most the first 32768.
constexpr int kDataBufferSize = 65536;

// ディスク %d 枚目はミッドガルツまたはガウディのディスクではないようです.\n
constexpr char kNotBlockVolume[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N %d \x96\x87\x96\xda\x82\xcd\x83~\x83"
    "b\x83h\x83K\x83\x8b\x83"
    "c\x82\xdc\x82\xbd\x82\xcd\x83K\x83"
    "E\x83"
    "f\x83"
    "B\x82\xcc\x83"
    "f\x83"
    "B\x83X\x83N\x82"
    "\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82\xa4\x82\xc5\x82\xb7.\n";
// ディスク %d 枚目からファイルを抽出します.\n
constexpr char kExtracting[] = "\x83"
                               "f\x83"
                               "B\x83X\x83N %d \x96\x87\x96\xda\x82\xa9\x82\xe7\x83t\x83@\x83"
                               "C\x83\x8b\x82"
                               "\xf0\x92\x8a\x8fo\x82\xb5\x82\xdc\x82\xb7.\n";

// Zero at start; the directory is cleared before each read, the data buffer never: a block that
// cannot be read leaves there what an earlier file put at that offset.
std::uint8_t directoryBuffer[block::kDirectorySize];
std::uint8_t dataBuffer[kDataBufferSize];

// Extracts every file of the recognised disk into `folder`. ContinueFailed when a file could not
// be written (the walk goes on with the next entry all the same); ReadFailed, at once and with
// the file being read not created, when the system fails to read the image.
VolumeResult extractEntries(D88Image& image, const char* folder) {
  VolumeResult result = VolumeResult::Continue;
  BlockFile file;
  for (int index = -1; nextBlockFile(directoryBuffer, index, file);) {
    char name[kCpmNameSize];
    hostFileName(file.storedName, name);
    for (int k = 0; k < file.blockCount; ++k)
      (void)readBlock(image, file.entry.blocks[k], dataBuffer + k * block::kBlockSize);
    if (image.readFailed()) return VolumeResult::ReadFailed;

    char path[kOutputPathSize];
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    if (!writeWholeFile(path, dataBuffer, static_cast<std::size_t>(file.size))) {
      reportError(kCannotWriteFile, path);
      result = VolumeResult::ContinueFailed;
    }
  }
  return result;
}

} // namespace

VolumeResult extractBlockDisk(D88Image& image) {
  const int number = image.currentDisk() + 1; // the messages count disks from 1
  (void)readBlockDirectory(image, directoryBuffer);
  if (image.readFailed()) return VolumeResult::ReadFailed;
  if (!isBlockVolume(directoryBuffer)) {
    reportError(kNotBlockVolume, number);
    return VolumeResult::Continue;
  }
  printText(stdout, kExtracting, number);

  char folder[kFolderNameSize];
  blockFolderName(directoryBuffer, folder);
  makeFolder(folder); // an existing folder is used as it is
  return extractEntries(image, folder);
}
