// In-code writers of the other floppy image formats d88conv reads (FDI, DIM, NFD r0 and r1,
// IMD), for its tests, fuzz seeds and bench, and the D88 disk of a raw image.
//
// A test describes tracks of sectors with their IDs and flags; each writer lays them out in its
// format exactly as the format's layout table says, so that the bytes that matter are plain.
#ifndef D88_TESTS_CONVIMAGES_H
#define D88_TESTS_CONVIMAGES_H

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "d88builder.h"

struct RawShape {
  int cylinders;
  int heads;
  int sectors;
  int sectorSize;
  std::size_t bytes() const {
    return static_cast<std::size_t>(cylinders) * static_cast<std::size_t>(heads) *
           static_cast<std::size_t>(sectors) * static_cast<std::size_t>(sectorSize);
  }
};

// Offset of sector (c, h, r) in a raw image of `shape`.
std::size_t rawOffset(const RawShape& shape, int c, int h, int r);

// The D88 disk holding `raw` laid out by `shape`: every track with sectors R = 1 to S in order,
// C and H of the track, media `media`; single-sided media (0x30, 0x40) index tracks by cylinder.
D88Disk diskOfRaw(const Bytes& raw, const RawShape& shape, std::uint8_t media,
                  const std::string& name = "");

// An FDI file: the 4096-byte header (device type `type`) and the raw sectors.
Bytes buildFdi(const Bytes& raw, const RawShape& shape, std::uint32_t type);

// A DIM file of media code `media`: the header with the tracks in `present` (by index C * 2 + H)
// flagged, then the data of those tracks only, taken from `raw` (all tracks, shape of the media).
Bytes buildDim(std::uint8_t media, const Bytes& raw, const RawShape& shape,
               const std::vector<int>& present);

struct ImageSector {
  std::uint8_t c = 0, h = 0, r = 1, n = 3;
  bool fm = false;
  bool deleted = false;
  std::uint8_t status = 0;  // disk BIOS result as NFD stores it; 0xB0 makes an IMD error type
  bool noData = false;      // IMD type 0
  std::uint8_t retries = 0; // NFD r1: the data are stored (retries + 1) times
  Bytes data;               // 128 << n bytes
};

struct ImageTrack {
  int cylinder = 0;
  int head = 0;
  std::vector<ImageSector> sectors;
};

// The tracks of `raw` laid out by `shape`, as ImageTracks of plain MFM sectors.
std::vector<ImageTrack> tracksOfRaw(const Bytes& raw, const RawShape& shape);

Bytes buildNfdR0(const std::vector<ImageTrack>& tracks);
Bytes buildNfdR1(const std::vector<ImageTrack>& tracks);
// With `compress`, sectors whose bytes are all equal are stored as one byte (types 2, 4, 6, 8);
// C and H maps are written for a track whose IDs differ from its place.
Bytes buildImd(const std::vector<ImageTrack>& tracks, bool compress);

#endif
