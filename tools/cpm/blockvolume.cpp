#include "blockvolume.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "hostfs.h"
#include "messages.h"
#include "paddedname.h"

namespace {

// Geometry of a block volume; nothing of it is read from the disk.
constexpr int kSizeCode = 3; // 1024-byte sectors
constexpr int kFirstVolumeTrack = 2;
constexpr int kSectorsPerBlock = 2;
constexpr int kBlockSize = 2048;
constexpr int kRecordSize = 128;
constexpr int kDirectorySize = 4096;
constexpr int kDirectoryEntries = 128;
constexpr int kEntrySize = 32;
constexpr int kFolderDigitOffset = 10; // byte of entry 0 that numbers the disk folder
// Room for the 16 blocks of the largest file twice over; a file uses at most the first 32768.
constexpr int kDataBufferSize = 65536;

// CpmDirEntry fields, by their byte in the entry.
constexpr int kUserOffset = 0;
constexpr int kNameOffset = 1;
constexpr int kExtOffset = 9;
constexpr int kExtentOffset = 12;
constexpr int kS1Offset = 13;
constexpr int kS2Offset = 14;
constexpr int kRecordCountOffset = 15;
constexpr int kBlocksOffset = 16;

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
std::uint8_t directoryBuffer[kDirectorySize];
std::uint8_t dataBuffer[kDataBufferSize];

// Entry 0 of a block volume belongs to user 0, has a name, and s1 0.
bool isBlockVolume(const std::uint8_t* directory) {
  return directory[kUserOffset] == 0 && directory[kNameOffset] != 0 && directory[kS1Offset] == 0;
}

// Extracts every file of the recognised disk into `folder`. ContinueFailed when a file could not
// be written (the walk goes on with the next entry all the same); ReadFailed, at once and with
// the file being read not created, when the system fails to read the image.
VolumeResult extractEntries(D88Image& image, const char* folder) {
  VolumeResult result = VolumeResult::Continue;
  for (int e = 0; e < kDirectoryEntries; ++e) {
    const CpmDirEntry entry = readCpmDirEntry(directoryBuffer + e * kEntrySize);
    if (entry.user != 0 || entry.s1 != 0) break;
    const int size = entry.recordCount * kRecordSize;
    if (size == 0) continue;

    char stored[kCpmNameSize];
    cpmFileName(entry, stored);
    char name[kCpmNameSize];
    hostFileName(stored, name);

    const int blockCount = (size + kBlockSize - 1) / kBlockSize;
    for (int k = 0; k < blockCount; ++k) {
      int track = 0;
      int sector = 0;
      blockPosition(entry.blocks[k], track, sector);
      // A short read keeps what the buffer held at that offset before.
      (void)image.readSectors(track, track / 2, track % 2, sector, kSizeCode,
                              dataBuffer + k * kBlockSize, kBlockSize);
    }
    if (image.readFailed()) return VolumeResult::ReadFailed;

    char path[kOutputPathSize];
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    if (!writeWholeFile(path, dataBuffer, static_cast<std::size_t>(size))) {
      reportError(kCannotWriteFile, path);
      result = VolumeResult::ContinueFailed;
    }
  }
  return result;
}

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

void blockPosition(std::uint8_t block, int& track, int& sector) {
  const int volumeSector = kSectorsPerBlock * block;
  track = kFirstVolumeTrack + volumeSector / kBlockLastSector;
  sector = volumeSector % kBlockLastSector + kBlockFirstSector;
}

VolumeResult extractBlockDisk(D88Image& image) {
  const int number = image.currentDisk() + 1; // the messages count disks from 1
  std::memset(directoryBuffer, 0, sizeof directoryBuffer);
  (void)image.readSectors(kFirstVolumeTrack, kFirstVolumeTrack / 2, kFirstVolumeTrack % 2,
                          kBlockFirstSector, kSizeCode, directoryBuffer, kDirectorySize);
  if (image.readFailed()) return VolumeResult::ReadFailed;
  if (!isBlockVolume(directoryBuffer)) {
    reportError(kNotBlockVolume, number);
    return VolumeResult::Continue;
  }
  std::printf(kExtracting, number);

  char folder[kFolderNameSize];
  std::snprintf(folder, sizeof folder, "DISK%02d", directoryBuffer[kFolderDigitOffset] - '0');
  makeFolder(folder); // an existing folder is used as it is
  return extractEntries(image, folder);
}
