// Where the volumes' sectors lie on a disk: the one rule that turns a track index into the
// cylinder and head of the sector IDs, the sector ranges the tools read tracks with, and the run
// of sectors every volume reads through.
//
//   track index t      cylinder t / 2, head t % 2 on every disk the tools read
//   eight-sector range sectors 1 to 8 (d88vol and d88fat): a run goes on from sector 8 of track
//                      index t to sector 1 of track index t + 1
//   five-sector range  sectors 1 to 5 (d88cpm): the same after sector 5
//   logical sector a   of a volume that counts sector 1 of track index `base` as 0 and has n
//                      sectors a track: track index base + a / n, sector a % n + 1
#ifndef D88_VOLUMEGEOMETRY_H
#define D88_VOLUMEGEOMETRY_H

#include <cstdint>

#include "d88image.h"
#include "sectorlog.h"

struct SectorRange {
  std::int32_t first;
  std::int32_t last;
  constexpr std::int32_t perTrack() const { return last - first + 1; }
};

constexpr SectorRange kEightSectorRange = {1, 8};
constexpr SectorRange kFiveSectorRange = {1, 5};

// A sector of a volume: its track index and sector number R.
struct SectorPlace {
  std::int32_t track;
  std::int32_t sector;
};

constexpr std::int32_t cylinderOf(std::int32_t track) { return track / 2; }
constexpr std::int32_t headOf(std::int32_t track) { return track % 2; }

// Logical sector `logical` of a volume whose tracks hold `range` and whose sector 0 is the first
// sector of track index `baseTrack`.
constexpr SectorPlace logicalSector(std::int32_t logical, SectorRange range,
                                    std::int32_t baseTrack = 0) {
  return {baseTrack + logical / range.perTrack(), logical % range.perTrack() + range.first};
}

// Sets the sector range a run of sectors goes through on `image`.
inline void useSectorRange(D88Image& image, SectorRange range) {
  image.setSectorRange(range.first, range.last);
}

// Reads `total` bytes as a run of sectors of size code `sizeCode` from `from` on, the sector IDs
// named by the track index; see D88Image::readSectors.
inline std::int32_t readSectorRun(D88Image& image, SectorPlace from, std::int32_t sizeCode,
                                  std::uint8_t* dest, std::int32_t total, RunLog* log = nullptr) {
  return image.readSectors(from.track, cylinderOf(from.track), headOf(from.track), from.sector,
                           sizeCode, dest, total, log);
}

#endif
