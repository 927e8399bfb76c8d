// Fuzzes one of d88conv's readers (chosen when built: CONV_READER names it), then what every
// disk it makes goes through: the fit check for a raw image of the disk's own geometry and the
// D88, raw and FDI writers (to /dev/null). Checks that every disk the reader makes holds
// together: each track's sectors lie in the sector list, each sector's data in the data buffer.
#include <cstdlib>
#include <vector>

#include "d88format.h"
#include "dimformat.h"
#include "disk.h"
#include "fdiformat.h"
#include "fitcheck.h"
#include "fuzzimage.h"
#include "hostfs.h"
#include "imageformat.h"
#include "imdformat.h"
#include "nfdformat.h"
#include "rawformat.h"

namespace {

enum Reader { kD88, kRaw, kFdi, kDim, kNfd, kImd };
constexpr Reader kReader = static_cast<Reader>(CONV_READER);
constexpr std::size_t kRawGeometryBytes = 4;

Disk disk;
RawPlan plan;
D88Image image;
std::vector<Loss> losses;

void checkDisk() {
  std::int32_t sectors = 0;
  for (const DiskTrack& track : disk.tracks) {
    if (!track.present) continue;
    if (track.first < 0 || track.count < 0 || track.first + track.count > disk.sectorCount)
      __builtin_trap();
    sectors += track.count;
  }
  if (sectors != disk.sectorCount || disk.dataSize > Disk::kMaxDataBytes) __builtin_trap();
  for (std::int32_t k = 0; k < disk.sectorCount; ++k) {
    const DiskSector& sector = disk.sectors[k];
    if (sector.dataOffset + sector.dataLength > disk.dataSize) __builtin_trap();
  }
}

void writeEverywhere() {
  checkDisk();
  Geometry geometry;
  const bool regular = dominantGeometry(disk, geometry) && isRawGeometry(geometry);
  losses.clear();
  if (regular) {
    planRawImage(disk, geometry, 0, plan, losses);
    const std::int32_t places = geometry.cylinders * geometry.heads * geometry.sectors;
    for (std::int32_t p = 0; p < places; ++p) {
      if (plan.source[p] < -1 || plan.source[p] >= disk.sectorCount) __builtin_trap();
    }
  }
  OutputFile* out = createFile("/dev/null");
  if (out == nullptr) std::abort();
  static std::uint8_t buffer[65536];
  ByteSink sink(out, buffer, sizeof buffer);
  bool written = writeD88Disk(sink, disk);
  if (regular) {
    written = writeRawSectors(sink, disk, plan, 0xE5) && written;
    written = writeFdiImage(sink, disk, plan, disk.media, 0xE5) && written;
  }
  if (!sink.flush() || !closeFile(out) || !written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadProblem problem;
  bool read = false;
  switch (kReader) {
  case kD88: {
    const char* path = writeFuzzImage(data, size);
    if (!image.open(path)) std::abort();
    std::FILE* file = openForReading(path);
    if (file == nullptr) std::abort();
    (void)guessContent(file, static_cast<std::int64_t>(size), ImageFormat::D88);
    std::fclose(file);
    for (std::int32_t d = 0; d < image.diskCount(); ++d) {
      if (readD88Disk(image, d, disk, problem)) writeEverywhere();
    }
    (void)image.open(nullptr); // closes it
    return 0;
  }
  case kRaw: {
    if (size < kRawGeometryBytes) return 0;
    // A geometry from the first bytes, the rest as the sectors: as many whole ones as there are.
    Geometry geometry{data[0] % 8 + 1, data[1] % 2 + 1, data[2] % 16 + 1, 128 << (data[3] % 4)};
    const std::size_t track = static_cast<std::size_t>(geometry.sectors * geometry.sectorSize);
    const std::size_t tracks = (size - kRawGeometryBytes) / track;
    if (tracks < static_cast<std::size_t>(geometry.heads)) return 0;
    geometry.cylinders = static_cast<std::int32_t>(tracks) / geometry.heads;
    if (geometry.cylinders * geometry.heads > Disk::kTrackCount) geometry.cylinders = 1;
    const std::size_t used = track * static_cast<std::size_t>(geometry.cylinders * geometry.heads);
    read = readRawDisk(data + kRawGeometryBytes, used, geometry, disk, problem);
    if (!read) __builtin_trap(); // a geometry that fits the bytes always reads
    break;
  }
  case kFdi:
    read = readFdiDisk(data, size, disk, problem);
    break;
  case kDim:
    read = readDimDisk(data, size, disk, problem);
    break;
  case kNfd:
    read = readNfdDisk(data, size, disk, problem);
    break;
  case kImd:
    read = readImdDisk(data, size, disk, problem);
    break;
  }
  if (read) writeEverywhere();
  return 0;
}
