// GAUDI volumes, as d88vol reads them: where the directory and each file's data lie. Reading
// only: nothing here writes, prints or touches the host, so d88vol's run model (gaudirun.h) reads
// a volume by it for the extraction and for d88info's report alike.
//
//   sector          1024 bytes, size code 3, numbers 1 to 8 on every track
//   logical sector  L lies on track index L / 8 as sector L % 8 + 1 (track index t is cylinder
//                   t / 2, head t % 2), so a run goes from sector 8 to sector 1 of the next track
//   directory       track index 1, sectors 1 to 4 (logical 8 to 11): 128 slots of 32 bytes
//   slot 0          "GAUDI" (bytes 0 to 4, exact) and the disk letter (byte 5)
//   slots 1-127     DosDirEntry; start = first logical sector - 9; size = bytes 28 and 29 only
//   file data       size bytes in consecutive logical sectors from start + 9 on
#ifndef D88_GAUDIDIRECTORY_H
#define D88_GAUDIDIRECTORY_H

#include <cstdint>

#include "d88image.h"
#include "dosentry.h"
#include "sectorlog.h"
#include "volumegeometry.h"

// The fixed numbers of the layout; nothing of them is read from the disk.
namespace gaudi {
constexpr int kSizeCode = 3; // 1024-byte sectors
constexpr int kSectorSize = 1024;
constexpr int kSectorsPerTrack = 8;
constexpr SectorRange kSectorRange = kEightSectorRange;
constexpr int kFirstSector = kSectorRange.first;
constexpr int kLastSector = kSectorRange.last;
constexpr int kDirectoryTrack = 1;
constexpr int kDirectorySector = 1;
constexpr int kDirectorySize = 4096;
constexpr int kSlotCount = 128;
constexpr int kStartBias = 9;                 // start counts logical sectors from 9
constexpr std::uint32_t kSizeMask = 0xFFFF;   // only bytes 28 and 29 of the size count
constexpr std::int32_t kMaxFileSize = 0xFFFF; // so no file needs more than this
} // namespace gaudi

// One entry in use of slots 1 to 127, as d88vol lists and extracts it.
struct GaudiFile {
  int slot;
  DosDirEntry entry;
  char storedName[kDosNameBuffer]; // the name as stored (dosFileName)
  int track;                       // first track index and sector number of the data
  int sector;
  std::uint32_t size; // bytes 28 and 29 of the entry
};

// Reads the selected disk's directory (the reader's sector range set to 1 to 8) into
// `directory`. Bytes the disk does not deliver are zero, so a short read shows nothing of an
// earlier disk. Yields the bytes delivered; `log` tells how each sector went.
std::int32_t readGaudiDirectory(D88Image& image, std::uint8_t (&directory)[gaudi::kDirectorySize],
                                RunLog* log = nullptr);

// True when the directory starts with "GAUDI", byte for byte.
bool isGaudiDirectory(const std::uint8_t (&directory)[gaudi::kDirectorySize]);
// The disk letter, byte 5 of slot 0.
std::uint8_t gaudiDiskLetter(const std::uint8_t (&directory)[gaudi::kDirectorySize]);

// Steps to the next entry in use after slot `slot` (start with 0): deleted entries are passed
// over, and an entry whose first byte is 0 ends the directory. False when there is none.
bool nextGaudiFile(const std::uint8_t (&directory)[gaudi::kDirectorySize], int& slot,
                   GaudiFile& file);

// Reads the file's `size` bytes into dest (room for gaudi::kMaxFileSize bytes) from its first
// sector on. Bytes the disk does not deliver are zero. Yields the bytes delivered; `log` tells
// how each sector went.
std::int32_t readGaudiFile(D88Image& image, const GaudiFile& file, std::uint8_t* dest,
                           RunLog* log = nullptr);

#endif
