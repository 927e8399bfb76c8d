// The fit check: whether a disk goes into a raw sector image of one geometry, and what would be
// lost where it does not.
//
// A raw image (and FDI, a raw image behind a header) holds nothing but the data of the sectors
// R = 1 to S of every cylinder and head, in that order. A disk fits when every track of the
// geometry is present and holds exactly those sectors, one record each, with the track's own C
// and H, the geometry's size code, a data length of 128 << N, status 0, no deleted-data mark and
// double density, and nothing lies outside the geometry. Everything else is a loss: it is
// listed, and a lossy conversion fills what is missing (planRawImage says with which sector each
// place of the image is filled).
#ifndef D88_CONV_FITCHECK_H
#define D88_CONV_FITCHECK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk.h"

enum class LossKind {
  TrackMissing,  // a track of the geometry is absent: all its sectors are filled
  SectorMissing, // no record with this R: the sector is filled
  BadStatus,     // the record's status (value) is not kept
  DeletedMark,   // the deleted-data mark is not kept
  SingleDensity, // the record is single density (FM), which is not kept
  SizeCode,      // the record's N (value) is not the geometry's: data cut or filled
  DataLength,    // data length (value) is not 128 << N: data cut or filled
  ForeignId,     // the record's C or H is not its track's: the ID is not kept
  DuplicateId,   // a second record with the same R: dropped
  RecordOutside, // a record whose R lies outside 1 to S: dropped
  TrackOutside,  // a track beyond the geometry (value: its records): dropped
};

// One loss: the disk (its index in the run), the track index, and C, H, R as the record or the
// place states them (-1 where there is none, as for a whole track).
struct Loss {
  std::int32_t disk;
  std::int32_t track;
  std::int32_t c;
  std::int32_t h;
  std::int32_t r;
  LossKind kind;
  std::int32_t value;
};

// A stable name of the loss kind, for the JSON output ("sector-missing").
const char* lossCode(LossKind kind);
// "disk 0, track 3, C 1, H 1, R 5: sector missing" (no newline).
void describeLoss(const Loss& loss, char* text, std::size_t size);

// Where each sector of a raw image comes from.
struct RawPlan {
  static constexpr std::int32_t kMaxPlaces = Disk::kTrackCount * 255;
  Geometry geometry;
  // Index into Disk::sectors for place ((c * heads + h) * sectors + r - 1), -1 for the fill.
  std::int32_t source[kMaxPlaces];
};

// True when the geometry can be a raw image's: 1 or 2 heads, at most 164 tracks, 1 to 255
// sectors of 128 to 16384 bytes (a power of two).
bool isRawGeometry(const Geometry& geometry);

// Plans `disk` as a raw image of `geometry` (isRawGeometry) and appends every loss to `losses`,
// in track order, with `diskNumber` as their disk.
void planRawImage(const Disk& disk, const Geometry& geometry, std::int32_t diskNumber,
                  RawPlan& plan, std::vector<Loss>& losses);

#endif
