// FAT12 volumes of eight 1024-byte sectors per track, as d88fat loads them into memory. Reading
// only: nothing here writes, prints or touches the host, so d88fat's extraction and d88info's
// report read a volume by the same code.
//
//   logical sector a   track index a / 8, sector a % 8 + 1 (track index t: cylinder t / 2,
//                      head t % 2); track index 0 is never read
//   allocation table   logical sectors 9 and 10 (track index 1, sectors 2 and 3): 2048 bytes
//   root directory     logical sectors 13 to 18 (track index 1 sectors 6 to 8, track index 2
//                      sectors 1 to 3): 192 DosDirEntry
//   cluster n          logical sector n + 9, so clusters 0 and 1 are the table's own sectors and
//                      cluster 10 is the first sector after the directory
//   disk buffer        track indices 1 to 153, slot t - 1 of 8192 bytes each, plus one slot that
//                      is never written; cluster n is the 1024 bytes at (n + 1) * 1024, in range
//                      for n from 0 to 1230 (1223 to 1230 lie in the unwritten slot)
//
//   FAT12 packing      bytes b0 b1 b2 of group k hold entry 2k = b0 | (b1 & 0x0F) << 8 and
//                      entry 2k + 1 = b1 >> 4 | b2 << 4; 682 groups and two bytes over give
//                      entries 0 to 1364. 0xFFF ends a chain; every other value is a link.
//
// Nothing clears the buffers between disks: a sector a disk does not deliver keeps what an
// earlier disk left there, zero bytes where none did.
#ifndef D88_LOADEDFATDISK_H
#define D88_LOADEDFATDISK_H

#include <cstdint>

#include "d88image.h"
#include "dosentry.h"
#include "sectorlog.h"
#include "volumegeometry.h"

// The fixed numbers of the layout; nothing of them is read from the disk.
namespace fat {
constexpr int kSizeCode = 3; // 1024-byte sectors
constexpr int kSectorSize = 1024;
constexpr int kClusterSize = 1024;
constexpr int kSectorsPerTrack = 8;
constexpr SectorRange kSectorRange = kEightSectorRange;
constexpr int kFirstSector = kSectorRange.first;
constexpr int kLastSector = kSectorRange.last;
constexpr int kTrackSize = kSectorsPerTrack * kSectorSize;
constexpr int kFirstLoadedTrack = 1;
constexpr int kLastLoadedTrack = 153;
constexpr int kTableTrack = 1;
constexpr int kTableSector = 2;
constexpr int kDirectoryTrack = 1;
constexpr int kDirectorySector = 6;
constexpr int kDirectoryEntries = 192;
constexpr int kDirectorySize = kDirectoryEntries * kDosEntrySize;
constexpr int kClusterSector = 9; // cluster n lies on logical sector n + 9
// One slot per track index up to 153 and one more that is never loaded: clusters 1223 to 1230
// lie there and read as zero bytes.
constexpr int kBufferTracks = 154;
constexpr int kDiskBufferSize = kBufferTracks * kTrackSize;
constexpr int kLastCluster = kDiskBufferSize / kClusterSize - 2; // 1230: wholly inside
constexpr int kLastDiskCluster = 1222; // on logical sector 1231, the last one loaded
constexpr int kLastTableEntry = 1364;  // the last entry the 2048 table bytes hold
constexpr std::uint16_t kEndOfChain = 0xFFF;
} // namespace fat

constexpr int kClusterTableSize = 3072;
constexpr int kRawTableSize = 2048;

// Everything d88fat holds of the disk it works on.
struct LoadedFatDisk {
  std::uint8_t directory[fat::kDirectorySize];
  std::uint8_t rawTable[kRawTableSize];
  std::uint16_t clusterTable[kClusterTableSize];
  std::uint8_t disk[fat::kDiskBufferSize];
};

// What one load delivered, for a report: the bytes each read brought in (a read stops at its
// first missing or short sector, and the rest of its buffer keeps what it held), and how each
// sector went.
struct FatLoadLog {
  std::int32_t tableBytes;
  std::int32_t directoryBytes;
  RunLog table;
  RunLog directory;
  std::int32_t trackBytes[fat::kLastLoadedTrack + 1]; // by track index; 0 is never loaded
  SectorRead trackSectors[fat::kLastLoadedTrack + 1][fat::kSectorsPerTrack];
  std::int32_t trackSectorCount[fat::kLastLoadedTrack + 1]; // sectors each track's read reached
};

// Loads the selected disk (the reader's sector range set to 1 to 8): the allocation table, the
// root directory, then track indices 1 to 153 into the disk buffer, and decodes the table (with a
// log, not again when the table read brought no byte: its decoding is then what it was).
// With `trackScratch` (8192 bytes), the tracks are read there instead, one over the other, and
// the disk buffer is left as it was: for a report that needs to know how the reads went but not
// the bytes they brought.
void loadFatDisk(D88Image& image, LoadedFatDisk& loaded, FatLoadLog* log = nullptr,
                 std::uint8_t* trackScratch = nullptr);

// Decodes the 12-bit entries 0 to 1364 of `raw` (2048 bytes) into `table`, whose entries from
// 1365 on are left as they are. Nothing outside `raw` is read.
void decodeClusterTable(const std::uint8_t* raw, std::uint16_t* table);

// The 1024 bytes of cluster n (0 to fat::kLastCluster) in the disk buffer.
inline const std::uint8_t* clusterData(const LoadedFatDisk& loaded, int cluster) {
  return loaded.disk + (cluster + 1) * fat::kClusterSize;
}

// Steps to the next entry of the root directory after `index` (start with -1): deleted entries
// are passed over, and an entry whose first byte is 0 ends the directory. False when there is
// none.
bool nextFatEntry(const LoadedFatDisk& loaded, int& index, DosDirEntry& entry);

#endif
