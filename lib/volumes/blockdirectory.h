// Block volumes of the Midgarts and Gaudi game disks, as d88cpm reads them: the directory, the
// volume test, the disk's folder and where each file's blocks lie. Reading only: nothing here
// writes, prints or touches the host, so d88cpm's extraction and d88info's report read a volume
// by the same code.
//
//   sector            1024 bytes, size code 3, numbers 1 to 5 on every track
//   track index t     cylinder t / 2, head t % 2; tracks 0 and 1 are never read
//   block b           2048 bytes: volume sectors 2b and 2b + 1, counting sector 1 of track
//                     index 2 as volume sector 0, so it starts on track index 2 + 2b / 5,
//                     sector 2b % 5 + 1, and runs on to sector 1 of the next track after 5
//   directory         blocks 0 and 1 (track index 2, sectors 1 to 4): 128 CpmDirEntry
//
//   CpmDirEntry (CP/M 2.2 layout)
//   0      user         0 for every entry read; anything else ends the directory
//   1-8    name         blank-padded
//   9-11   ext          blank-padded; byte 10 of entry 0 numbers the disk folder
//   12     extent       not interpreted
//   13     s1           must be 0; anything else ends the directory
//   14     s2           not interpreted
//   15     recordCount  128-byte records: the file holds recordCount * 128 bytes
//   16-31  blocks       block numbers in file order
//
// Each entry is a file of its own: extents are not joined.
#ifndef D88_BLOCKDIRECTORY_H
#define D88_BLOCKDIRECTORY_H

#include <cstddef>
#include <cstdint>

#include "d88image.h"
#include "sectorlog.h"
#include "volumegeometry.h"

// The fixed numbers of the layout; nothing of them is read from the disk.
namespace block {
constexpr SectorRange kSectorRange = kFiveSectorRange;
constexpr int kSizeCode = 3; // 1024-byte sectors
constexpr int kFirstVolumeTrack = 2;
constexpr int kSectorsPerBlock = 2;
constexpr int kBlockSize = 2048;
constexpr int kRecordSize = 128;
constexpr int kMaxBlocks = 16; // block numbers an entry holds
constexpr int kDirectorySize = 4096;
constexpr int kDirectoryEntries = 128;
constexpr int kEntrySize = 32;
constexpr int kDirectoryBlocks = 2; // blocks 0 and 1 hold the directory
} // namespace block

// Sector numbers of a track on a block volume: a run goes on at sector 1 of the next track
// index after sector 5. The caller sets them on the reader before reading a block volume.
constexpr int kBlockFirstSector = block::kSectorRange.first;
constexpr int kBlockLastSector = block::kSectorRange.last;

struct CpmDirEntry {
  std::uint8_t user;
  std::uint8_t name[8];
  std::uint8_t ext[3];
  std::uint8_t extent;
  std::uint8_t s1;
  std::uint8_t s2;
  std::uint8_t recordCount;
  std::uint8_t blocks[block::kMaxBlocks];
};

// Text buffers: "DISK%02d" needs at most 7 characters ("DISK-48"), a name 12, the path
// "folder/name" 20, each with its terminating zero.
constexpr std::size_t kFolderNameSize = 8;
constexpr std::size_t kCpmNameSize = 13;
constexpr std::size_t kOutputPathSize = 32;

CpmDirEntry readCpmDirEntry(const std::uint8_t* bytes);

// The name as stored, by the blank-padded name rule of paddedname.h: `out` receives 0 to 12
// bytes and a terminating zero.
void cpmFileName(const CpmDirEntry& entry, char (&out)[kCpmNameSize]);

// Where block `number` begins: track index and sector number.
void blockPosition(std::uint8_t number, int& track, int& sector);

// Reads the selected disk's directory (the reader's sector range set to 1 to 5) into
// `directory`, cleared first: what the disk does not deliver is zero. Yields the bytes
// delivered; `log` tells how each sector went.
std::int32_t readBlockDirectory(D88Image& image, std::uint8_t (&directory)[block::kDirectorySize],
                                RunLog* log = nullptr);

// Entry 0 of a block volume belongs to user 0, has a name, and s1 0.
bool isBlockVolume(const std::uint8_t (&directory)[block::kDirectorySize]);

// The disk's folder: "DISK%02d" of byte 10 of entry 0 less the code of "0".
void blockFolderName(const std::uint8_t (&directory)[block::kDirectorySize],
                     char (&folder)[kFolderNameSize]);

// One entry that makes a file.
struct BlockFile {
  int index; // 0 to 127
  CpmDirEntry entry;
  char storedName[kCpmNameSize];
  int size;       // recordCount * 128, 128 to 32640
  int blockCount; // blocks the size needs, 1 to 16: entry.blocks[0] to [blockCount - 1]
};

// Steps to the next entry after `index` (start with -1) that makes a file: entries of no
// records are passed over, and an entry whose user or s1 is not 0 ends the directory. False
// when there is none.
bool nextBlockFile(const std::uint8_t (&directory)[block::kDirectorySize], int& index,
                   BlockFile& file);

// Reads block `number` into the 2048 bytes at dest. A short read leaves the rest as it was.
// Yields the bytes delivered; `log` tells how each sector went.
std::int32_t readBlock(D88Image& image, std::uint8_t number, std::uint8_t* dest,
                       RunLog* log = nullptr);

#endif
