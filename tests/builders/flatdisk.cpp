/*
 * Keeps a disk as one byte vector of sectorsPerTrack × trackCount × 1024 bytes and copies runs in
 * and out by logical sector. put and slice abort when a range ends past the vector. toD88 cuts the
 * vector into one run per track and builds a track from each, except those in absentTracks.
 */
#include "flatdisk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A fixture that reaches past its disk is a fault of the test itself.
void requireInside(const Bytes& bytes, std::size_t from, std::size_t count) {
  // A range may end exactly at the end, so a zero count there passes.
  if (from + count <= bytes.size()) return;
  std::fprintf(stderr, "FlatDisk: bytes %zu to %zu lie past the disk's %zu\n", from, from + count,
               bytes.size());
  std::abort();
}

std::size_t sectorOffset(int sector) { return static_cast<std::size_t>(sector) * kSectorBytes; }

} // namespace

FlatDisk::FlatDisk(int sectors, int tracks)
    : sectorsPerTrack(sectors), trackCount(tracks),
      bytes(static_cast<std::size_t>(sectors) * static_cast<std::size_t>(tracks) * kSectorBytes,
            0) {}

void FlatDisk::put(int sector, const Bytes& data, std::size_t offset) {
  // The offset is added to the sector's start, so a write may begin anywhere and span sectors.
  requireInside(bytes, sectorOffset(sector) + offset, data.size());
  std::copy(data.begin(), data.end(), logical(sector) + offset);
}

Bytes FlatDisk::slice(int sector, std::size_t count, std::size_t offset) const {
  requireInside(bytes, sectorOffset(sector) + offset, count);
  return ::slice(bytes, sectorOffset(sector) + offset, count);
}

D88Disk FlatDisk::toD88(const std::string& name) const {
  D88Disk disk;
  disk.name = name;
  const std::size_t trackBytes = static_cast<std::size_t>(sectorsPerTrack) * kSectorBytes;
  // With eight sectors, track 3 starts at byte 3 × 8192 = 24576.
  for (int t = 0; t < trackCount; ++t) {
    // An absent track gets no map entry at all, not an empty one.
    if (absentTracks.count(t) != 0) continue;
    disk.tracks[t] =
        makeTrack(t, 1, sectorsPerTrack,
                  ::slice(bytes, static_cast<std::size_t>(t) * trackBytes, trackBytes));
  }
  return disk;
}
