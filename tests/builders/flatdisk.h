// A disk of 1024-byte sectors held as one flat run of bytes, for building volumes.
//
// Logical sector a is sector a % sectorsPerTrack + 1 of track index a / sectorsPerTrack, with
// C = track / 2 and H = track % 2, which is how every volume the tools read places its sectors.
// A volume builder writes into the flat bytes; toD88 turns them into tracks of records.
#ifndef D88_TESTS_FLATDISK_H
#define D88_TESTS_FLATDISK_H

#include <cstdint>
#include <set>
#include <string>

#include "bytes.h"
#include "d88builder.h"

constexpr int kSectorBytes = 1024;

struct FlatDisk {
  FlatDisk(int sectorsPerTrack, int trackCount);

  std::uint8_t* logical(int sector) {
    return bytes.data() + static_cast<std::size_t>(sector) * kSectorBytes;
  }
  std::uint8_t* at(int track, int r) { return logical(track * sectorsPerTrack + r - 1); }
  // Copies `data` to the flat bytes from logical sector `sector` on.
  void put(int sector, const Bytes& data, std::size_t offset = 0);
  // `count` bytes from byte `offset` of logical sector `sector` on.
  Bytes slice(int sector, std::size_t count, std::size_t offset = 0) const;

  // Tracks 0 to trackCount - 1 of sectors 1 to sectorsPerTrack, leaving out `absentTracks`.
  D88Disk toD88(const std::string& name) const;

  int sectorsPerTrack;
  int trackCount;
  Bytes bytes;
  std::set<int> absentTracks;
};

#endif
