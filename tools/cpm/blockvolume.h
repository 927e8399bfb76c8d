// Block volumes of the Midgarts and Gaudi game disks, as d88cpm reads them.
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
#ifndef D88_BLOCKVOLUME_H
#define D88_BLOCKVOLUME_H

#include <cstddef>
#include <cstdint>

#include "d88image.h"
#include "volumeresult.h"

struct CpmDirEntry {
  std::uint8_t user;
  std::uint8_t name[8];
  std::uint8_t ext[3];
  std::uint8_t extent;
  std::uint8_t s1;
  std::uint8_t s2;
  std::uint8_t recordCount;
  std::uint8_t blocks[16];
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

// Where block b begins: track index and sector number.
void blockPosition(std::uint8_t block, int& track, int& sector);

// Sector numbers of a track on a block volume: a run goes on at sector 1 of the next track
// index after sector 5. The caller sets them on the reader before extractBlockDisk.
constexpr int kBlockFirstSector = 1;
constexpr int kBlockLastSector = 5;

// One disk of the image, already selected on `image` with the sector range above: reads its
// directory, and when it is a block volume prints the extraction line, makes its folder
// "DISK%02d" and writes its files there; otherwise reports it as not recognised. Disks are
// numbered in the messages from 1, after image.currentDisk(). Yields ReadFailed as soon as the
// system fails to read the image (the file being read is not created), ContinueFailed when a
// file could not be written, else Continue.
VolumeResult extractBlockDisk(D88Image& image);

#endif
