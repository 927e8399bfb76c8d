/*
 * Reads and writes raw sector images. rawGeometryForSize looks a file size up in a table of
 * standard sizes and refuses a size that matches no geometry or several, naming each one.
 * readRawDisk splits the bytes into sectors in cylinder, head and sector order, with IDs taken
 * from each sector's position. writeRawSectors writes the places a RawPlan maps, padding with a
 * fill byte.
 */
#include "rawformat.h"

#include <cstdio>
#include <cstring>

namespace {

// The standard sizes: every geometry of a size is listed, so that a shared size is seen.
struct StandardSize {
  std::int64_t bytes;
  Geometry geometry;
  const char* name;
};
// Sizes 1474560, 655360 and 163840 appear twice and 327680 three times, so each of them is refused
// as ambiguous.
constexpr StandardSize kStandardSizes[] = {
    {1261568, {77, 2, 8, 1024}, "2HD 1232 KB"},
    {1228800, {80, 2, 15, 512}, "2HC 1.2 MB"},
    {1474560, {80, 2, 18, 512}, "2HQ 1.44 MB"},
    {1474560, {80, 2, 9, 1024}, "2HS 1.44 MB"},
    {1025024, {77, 2, 26, 256}, "2HD 1 MB"},
    {655360, {80, 2, 8, 512}, "2DD 640 KB"},
    {655360, {80, 2, 16, 256}, "2DD 640 KB of 256-byte sectors"},
    {737280, {80, 2, 9, 512}, "2DD 720 KB"},
    {327680, {40, 2, 16, 256}, "2D 320 KB"},
    {327680, {40, 2, 8, 512}, "2D 320 KB of 512-byte sectors"},
    {327680, {80, 1, 16, 256}, "1DD 320 KB"},
    {368640, {40, 2, 9, 512}, "2D 360 KB"},
    {163840, {40, 1, 16, 256}, "1D 160 KB"},
    {163840, {40, 1, 8, 512}, "1D 160 KB of 512-byte sectors"},
};

// For example, 256 gives 1 and 1024 gives 3. readRawDisk calls this only after isRawGeometry
// accepts the geometry.
std::uint8_t sizeCodeOf(std::int32_t sectorSize) {
  std::uint8_t n = 0;
  while ((128 << n) < sectorSize)
    ++n;
  return n;
}

} // namespace

void formatGeometry(const Geometry& geometry, char* text, std::size_t size) {
  std::snprintf(text, size, "%dx%dx%dx%d", geometry.cylinders, geometry.heads, geometry.sectors,
                geometry.sectorSize);
}

bool rawGeometryForSize(std::int64_t size, Geometry& geometry, ReadProblem& problem) {
  // The text gathers every matching geometry; snprintf cuts it at the buffer's end.
  char names[ReadProblem::kSize] = "";
  std::int32_t found = 0;
  for (const StandardSize& entry : kStandardSizes) {
    if (entry.bytes != size) continue;
    // The first match is stored even when a later one makes the result false.
    if (found++ == 0) geometry = entry.geometry;
    char one[64];
    formatGeometry(entry.geometry, one, sizeof one);
    const std::size_t used = std::strlen(names);
    // For example, 1474560 gives "80x2x18x512 (2HQ 1.44 MB) or 80x2x9x1024 (2HS 1.44 MB)".
    std::snprintf(names + used, sizeof names - used, "%s%s (%s)", used > 0 ? " or " : "", one,
                  entry.name);
  }
  if (found == 1) return true;
  if (found == 0)
    return fail(problem,
                "%lld bytes is the size of no standard raw image; give its geometry with "
                "--geometry",
                static_cast<long long>(size));
  return fail(problem, "%lld bytes can be %s; choose with --geometry", static_cast<long long>(size),
              names);
}

bool readRawDisk(const std::uint8_t* bytes, std::size_t size, const Geometry& geometry, Disk& disk,
                 ReadProblem& problem) {
  // 64-bit arithmetic holds the product of four 32-bit values; 77 x 2 x 8 x 1024 gives 1261568.
  const std::int64_t trackBytes = std::int64_t{geometry.sectors} * geometry.sectorSize;
  const std::int64_t expected = trackBytes * geometry.cylinders * geometry.heads;
  if (!isRawGeometry(geometry)) return fail(problem, "the geometry is not one of a floppy disk");
  if (static_cast<std::int64_t>(size) != expected)
    return fail(problem, "%zu bytes, not the %lld of geometry %dx%dx%dx%d", size,
                static_cast<long long>(expected), geometry.cylinders, geometry.heads,
                geometry.sectors, geometry.sectorSize);
  clearDisk(disk);
  disk.media = mediaForGeometry(geometry);
  disk.singleSided = geometry.heads == 1;
  const std::uint8_t n = sizeCodeOf(geometry.sectorSize);
  const std::uint8_t* next = bytes;
  for (std::int32_t c = 0; c < geometry.cylinders; ++c) {
    for (std::int32_t h = 0; h < geometry.heads; ++h) {
      (void)beginTrack(disk, trackIndex(disk, c, h)); // a fresh disk: every index is free
      // Sectors are numbered from 1, and each one's data is the next sectorSize bytes, so the
      // layout follows the header's offset formula.
      for (std::int32_t r = 1; r <= geometry.sectors; ++r) {
        if (addSector(disk, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                      static_cast<std::uint8_t>(r), n, next,
                      static_cast<std::uint32_t>(geometry.sectorSize)) == nullptr)
          return fail(problem, "the disk is too large to convert");
        next += geometry.sectorSize;
      }
    }
  }
  return true;
}

bool writeRawSectors(ByteSink& out, const Disk& disk, const RawPlan& plan, std::uint8_t fill) {
  const Geometry& geometry = plan.geometry;
  // plan.source holds one entry per place, in the same order; a negative entry leaves the place
  // empty.
  const std::int32_t places = geometry.cylinders * geometry.heads * geometry.sectors;
  const std::size_t sectorSize = static_cast<std::size_t>(geometry.sectorSize);
  for (std::int32_t p = 0; p < places; ++p) {
    std::size_t done = 0;
    if (plan.source[p] >= 0) {
      const DiskSector& sector = disk.sectors[plan.source[p]];
      // A longer record is cut to the place's size, and a shorter one is padded. A 128-byte record
      // in a 256-byte place is written as 128 data bytes and 128 fill bytes.
      done = sector.dataLength < sectorSize ? sector.dataLength : sectorSize;
      if (!out.putLasting(sectorData(disk, sector), done)) return false;
    }
    if (done < sectorSize && !out.fill(fill, sectorSize - done)) return false;
  }
  return true;
}
