// A GAUDI volume for tests, the samples and the bench, built on a flat disk of eight 1024-byte
// sectors per track.
//
//   logical sectors 8 to 11 (track index 1, sectors 1-4): the directory, 128 slots of 32 bytes
//   slot 0        "GAUDI" and the disk letter; the rest of the slot is not read
//   slots 1-127   DOS-style entries; start = first logical sector - 9, size in bytes 28-29
//   file data     from logical sector start + 9 on, sector after sector across tracks; the first
//                 sector after the directory is logical sector 12 (start 3)
//
// The disk holds only the tracks a test asks for; everything not written is zero bytes. A full
// disk has 154 tracks.
#ifndef D88_TESTS_GAUDIDISK_H
#define D88_TESTS_GAUDIDISK_H

#include <cstdint>
#include <string>

#include "bytes.h"
#include "d88builder.h"
#include "dosentrybytes.h"
#include "flatdisk.h"

constexpr int kGaudiSectorsPerTrack = 8;
constexpr int kGaudiTracks = 154;
constexpr int kGaudiDirectorySector = 8; // logical sector of slot 0
constexpr int kGaudiDirectorySectors = 4;
constexpr int kGaudiFirstFileSector = 12; // the first after the directory
constexpr int kGaudiStartBias = 9;        // start counts logical sectors from this one
constexpr int kGaudiSlotCount = 128;
constexpr std::uint32_t kGaudiMaxFileBytes = 0xFFFF; // the size's low 16 bits alone count

struct GaudiDisk : FlatDisk {
  // Tracks 0 to tracks - 1; the signature "GAUDI" and `letter` in slot 0.
  explicit GaudiDisk(char letter, int tracks = 4);

  // Clears the directory and writes the signature and the disk letter into slot 0 again.
  void clearDirectory();

  // The 32 bytes of slot 0 to 127.
  std::uint8_t* slot(int index) {
    return logical(kGaudiDirectorySector) + index * static_cast<int>(kDosEntryBytes);
  }
  // Writes `entry` (32 bytes, or fewer to change only the first ones) into a slot.
  void setSlot(int index, const Bytes& entry);

  // An entry in slot `index` whose size is data.size() and whose data lie from logical sector
  // start + 9 on. The disk must have the tracks the data need.
  void addFile(int index, const std::string& name, const std::string& ext, std::uint16_t start,
               const Bytes& data, std::uint8_t attr = 0x20, std::uint16_t time = 0,
               std::uint16_t date = 0);

  char letter;
};

// Slot 0 as a volume has it: the signature "GAUDI" and the disk letter.
Bytes gaudiSignature(char letter);

// The start field of a file whose data begin on `logicalSector`.
constexpr std::uint16_t gaudiStart(int logicalSector) {
  return static_cast<std::uint16_t>(logicalSector - kGaudiStartBias);
}

#endif
