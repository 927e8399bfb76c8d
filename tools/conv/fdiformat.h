// FDI (.fdi): the PC-98 emulators' raw image behind a geometry header, normally 4096 bytes.
//
//   0x00  4  always 0
//   0x04  4  FDD type, a PC-98 disk BIOS device type: high nibble 9 = 2HD (1232 KB, 1.2 MB),
//            3 or B = 1.44 MB, 1 = 2DD (640/720 KB), 7 or F = 640 KB 2DD, 5 or D = 320 KB 2D;
//            the low nibble is a unit number
//   0x08  4  header size: where the sectors begin
//   0x0C  4  data size = sector size x sectors x heads x cylinders
//   0x10  4  bytes per sector
//   0x14  4  sectors per track
//   0x18  4  heads
//   0x1C  4  cylinders
//   0x20     zero up to the header size, then the sectors as in a raw image (C, H, R order)
//
// All numbers little-endian. Like a raw image it has no IDs and no status.
#ifndef D88_CONV_FDIFORMAT_H
#define D88_CONV_FDIFORMAT_H

#include <cstddef>
#include <cstdint>

#include "bytesink.h"
#include "disk.h"
#include "fitcheck.h"
#include "readproblem.h"

// True when the first bytes (`length` of them) of a file of `fileSize` bytes hold an FDI
// header whose numbers agree with each other and with the file's size.
bool looksLikeFdi(const std::uint8_t* head, std::size_t length, std::int64_t fileSize);

// Makes `disk` of an FDI file. False, with the reason, when the header is not one of a floppy
// disk or the file does not hold the data it states.
bool readFdiDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem);

// Writes a 4096-byte header for the plan's geometry and `media`, then the sectors as
// writeRawSectors does. False when a write fails.
bool writeFdiImage(ByteSink& out, const Disk& disk, const RawPlan& plan, std::uint8_t media,
                   std::uint8_t fill);

#endif
