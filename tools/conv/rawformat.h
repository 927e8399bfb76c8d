// Raw sector images (.img .ima .hdm .2hd .xdf .dsk .hd5 .hd4 .hdb .dd6 .dd9 .2d .tfd ...): the
// data of every sector and nothing else.
//
//   offset of sector (C, H, R) = ((C * heads + H) * sectors + R - 1) * sector size
//
// No header, no IDs, no status: the geometry is known only from the file's size (the table of
// standard sizes below) or from the user. Several geometries share a size (320 KB, 640 KB, 1.44
// MB and 160 KB); such a size is refused with every geometry named, since a wrong guess would
// scramble the disk without a word.
#ifndef D88_CONV_RAWFORMAT_H
#define D88_CONV_RAWFORMAT_H

#include <cstddef>
#include <cstdint>

#include "bytesink.h"
#include "disk.h"
#include "fitcheck.h"
#include "readproblem.h"

// The geometry of a raw image of `size` bytes by the table of standard sizes. False, with the
// reason, for a size no standard geometry has or one that several have.
bool rawGeometryForSize(std::int64_t size, Geometry& geometry, ReadProblem& problem);

// "77x2x8x1024"
void formatGeometry(const Geometry& geometry, char* text, std::size_t size);

// Makes `disk` of `size` bytes of raw sectors laid out by `geometry`: tracks of sectors R = 1 to
// S with the track's C and H, the media from the geometry. False, with the reason, when the size
// is not that of the geometry or the disk's bounds cannot hold it.
bool readRawDisk(const std::uint8_t* bytes, std::size_t size, const Geometry& geometry, Disk& disk,
                 ReadProblem& problem);

// Writes the sectors as `plan` places them, each place without a sector (or the part of one
// its record lacks) as `fill` bytes. False when a write fails.
bool writeRawSectors(ByteSink& out, const Disk& disk, const RawPlan& plan, std::uint8_t fill);

#endif
