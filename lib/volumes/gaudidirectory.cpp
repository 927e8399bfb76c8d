/*
 * Reads a GAUDI volume from the selected disk by the fixed layout in gaudi::. The directory is
 * read as one sector run and zeroed past what arrived. Slot 0 gives the signature test and the
 * disk letter. nextGaudiFile walks the later slots and turns each entry's start into a track and
 * sector, from which readGaudiFile reads the masked size as one run, zeroed past the read.
 */
#include "gaudidirectory.h"

#include <cstring>

namespace {

// Only the first five bytes are compared, without the terminating zero, so byte 5 is free to hold
// the disk letter.
constexpr char kSignature[] = "GAUDI";
constexpr std::size_t kSignatureLength = 5;
constexpr int kDiskLetterOffset = 5;

} // namespace

std::int32_t readGaudiDirectory(D88Image& image, std::uint8_t (&directory)[gaudi::kDirectorySize],
                                RunLog* log) {
  // If the read stops after two 1024-byte sectors, delivered is 2048 and bytes 2048 to 4095 become
  // zero.
  const std::int32_t delivered =
      readSectorRun(image, {gaudi::kDirectoryTrack, gaudi::kDirectorySector}, gaudi::kSizeCode,
                    directory, gaudi::kDirectorySize, log);
  // A short read must not show an earlier disk's signature and entries.
  std::memset(directory + delivered, 0,
              static_cast<std::size_t>(gaudi::kDirectorySize - delivered));
  return delivered;
}

bool isGaudiDirectory(const std::uint8_t (&directory)[gaudi::kDirectorySize]) {
  return std::memcmp(directory, kSignature, kSignatureLength) == 0;
}

std::uint8_t gaudiDiskLetter(const std::uint8_t (&directory)[gaudi::kDirectorySize]) {
  return directory[kDiskLetterOffset];
}

bool nextGaudiFile(const std::uint8_t (&directory)[gaudi::kDirectorySize], int& slot,
                   GaudiFile& file) {
  // The slot is stepped before it is read, so a walk begun at 0 never yields slot 0, the signature
  // slot. Once the walk is done, slot stays at kSlotCount and each later call is false again.
  while (++slot < gaudi::kSlotCount) {
    const std::uint8_t* bytes = directory + slot * kDosEntrySize;
    if (bytes[0] == kDeletedEntry) continue;
    if (bytes[0] == kEndOfDirectory) break;
    file.slot = slot;
    file.entry = readDosDirEntry(bytes);
    dosFileName(file.entry, file.storedName);
    // Start 0 gives logical sector 9, track index 1 sector 2; start 7 gives logical sector 16,
    // track index 2 sector 1.
    const SectorPlace first =
        logicalSector(file.entry.start + gaudi::kStartBias, gaudi::kSectorRange);
    file.track = first.track;
    file.sector = first.sector;
    // Masking keeps the size within kMaxFileSize, the room readGaudiFile's dest is given.
    file.size = file.entry.size & gaudi::kSizeMask;
    return true;
  }
  slot = gaudi::kSlotCount;
  return false;
}

std::int32_t readGaudiFile(D88Image& image, const GaudiFile& file, std::uint8_t* dest,
                           RunLog* log) {
  const std::int32_t length = static_cast<std::int32_t>(file.size);
  const std::int32_t delivered =
      readSectorRun(image, {file.track, file.sector}, gaudi::kSizeCode, dest, length, log);
  // What the disk did not deliver is zero bytes, never an earlier file's.
  std::memset(dest + delivered, 0, static_cast<std::size_t>(length - delivered));
  return delivered;
}
