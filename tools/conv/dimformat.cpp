/*
 * Reads a DIM file held whole in memory into a Disk. looksLikeDim checks for the signature;
 * readDimDisk looks the media code up in kMediaTable to get sectors per track and their size,
 * works out from the file's size which layout the track map describes, and adds each present
 * track's sectors in order. Each sector's bytes are copied into the disk, so the file's bytes need
 * not outlive the call.
 */
#include "dimformat.h"

#include <cstring>

namespace {

constexpr std::size_t kMediaOffset = 0x00;
constexpr std::size_t kFlagsOffset = 0x01;
constexpr std::int32_t kFlagCount = 170;
constexpr std::size_t kSignatureOffset = 0xAB;
constexpr char kSignature[] = "DIFC HEADER";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;
constexpr std::size_t kDataOffset = 0x100;

// One media code's track shape; sectorSize is 128 << n in every entry, and n is the size code
// given to each sector.
struct DimMedia {
  std::uint8_t code;
  std::int32_t sectors;
  std::int32_t sectorSize;
  std::uint8_t n;
};
constexpr DimMedia kMediaTable[] = {
    {0x00, 8, 1024, 3}, {0x01, 9, 1024, 3}, {0x02, 15, 512, 2},
    {0x03, 9, 1024, 3}, {0x09, 18, 512, 2}, {0x11, 26, 256, 1},
};

} // namespace

bool looksLikeDim(const std::uint8_t* head, std::size_t length) {
  return length >= kSignatureOffset + kSignatureLength &&
         std::memcmp(head + kSignatureOffset, kSignature, kSignatureLength) == 0;
}

bool readDimDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem) {
  // The whole 256-byte header must be there before the media byte and the 170 flags (up to 0xAA)
  // are read; this also keeps the data size below from wrapping.
  if (size < kDataOffset) return fail(problem, "too short for a DIM header");
  const DimMedia* media = nullptr;
  for (const DimMedia& entry : kMediaTable) {
    // Codes in the table are distinct, so at most one entry matches.
    if (entry.code == bytes[kMediaOffset]) media = &entry;
  }
  if (media == nullptr) return fail(problem, "unknown DIM media code 0x%02X", bytes[kMediaOffset]);
  const std::size_t trackBytes =
      static_cast<std::size_t>(media->sectors) * static_cast<std::size_t>(media->sectorSize);
  const std::size_t dataBytes = size - kDataOffset;

  // Counts the flagged tracks and finds the highest flagged index; the two layouts are told apart
  // by these numbers alone.
  std::int32_t flagged = 0;
  std::int32_t lastFlagged = -1;
  for (std::int32_t t = 0; t < kFlagCount; ++t) {
    if (bytes[kFlagsOffset + static_cast<std::size_t>(t)] != 0) {
      ++flagged;
      lastFlagged = t;
    }
  }
  // Which tracks the file holds, and whether absent ones take space: the layout whose size is
  // the file's. A map that flags nothing is taken as unused: every track the file holds is there.
  bool packed = true;
  std::int32_t tracks = lastFlagged + 1;
  if (flagged == 0) {
    if (dataBytes % trackBytes != 0)
      return fail(problem, "%zu bytes of tracks is no whole number of %zu-byte tracks", dataBytes,
                  trackBytes);
    tracks = static_cast<std::int32_t>(dataBytes / trackBytes);
  } else if (dataBytes == trackBytes * static_cast<std::size_t>(flagged)) {
    packed = true;
  } else if (dataBytes == trackBytes * static_cast<std::size_t>(lastFlagged + 1)) {
    packed = false;
  } else {
    return fail(problem,
                "%zu bytes of tracks agree with neither layout of the %d tracks the map flags",
                dataBytes, flagged);
  }
  if (tracks > Disk::kTrackCount)
    return fail(problem, "%d tracks, more than 82 cylinders of 2 heads", tracks);

  clearDisk(disk);
  disk.media = kMedia2HD;
  const std::uint8_t* next = bytes + kDataOffset;
  for (std::int32_t t = 0; t < tracks; ++t) {
    const bool present = flagged == 0 || bytes[kFlagsOffset + static_cast<std::size_t>(t)] != 0;
    if (!present) {
      // In the unpacked layout an absent track still takes a track's space, so the data pointer
      // skips it.
      if (!packed) next += trackBytes;
      continue;
    }
    (void)beginTrack(disk, t); // each index once, in order
    for (std::int32_t r = 1; r <= media->sectors; ++r) {
      // Track index t is C * 2 + H, so track 5 is cylinder 2, head 1; sectors are numbered from 1.
      if (addSector(disk, static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
                    static_cast<std::uint8_t>(r), media->n, next,
                    static_cast<std::uint32_t>(media->sectorSize)) == nullptr)
        return fail(problem, "the disk is too large to convert");
      next += media->sectorSize;
    }
  }
  return true;
}
