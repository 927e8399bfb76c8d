// NFD (.nfd, T98-Next): a PC-98 sector image that keeps every sector's ID, density, deleted-data
// mark and disk BIOS status. Two revisions share the start:
//
//   0x000  15  "T98FDDIMAGE.R0" or "T98FDDIMAGE.R1", zero-ended
//   0x010 256  comment
//   0x110   4  header size: where the sector data begin
//   0x114   1  write protect, non-zero when protected
//   0x115   1  heads
//
// r0: at 0x120 a fixed table of 163 tracks x 26 entries of 16 bytes (track index C * 2 + H):
//   +0 C, H, R, N (C = 0xFF: no sector)  +4 MFM flag  +5 deleted-data flag  +6 status
//   +7..+9 controller registers  +0A device code
// Each used entry's data, 128 << N bytes, follow in table order.
//
// r1: at 0x120 164 file offsets of track blocks (0: no track), at 0x3B0 an offset of further
// information that must be 0. A track block is a 16-byte head (sector count, special-read
// count), a 16-byte entry per sector as in r0 but with a retry count at +0A, and a 16-byte entry
// per special read (retry count at +9, data length at +0A). The data follow track by track in
// table order: each sector's 128 << N bytes (retry + 1) times, then each special read's data
// length (retry + 1) times. A D88 record holds one read of a sector: the first is kept, and the
// retries and special reads, which copy-protection checks use, are left out.
#ifndef D88_CONV_NFDFORMAT_H
#define D88_CONV_NFDFORMAT_H

#include <cstddef>
#include <cstdint>

#include "disk.h"
#include "readproblem.h"

// 0 when the bytes (`length` of them, from the file's start) are no NFD signature, else the
// revision plus 1 (1 for r0, 2 for r1).
std::int32_t nfdRevision(const std::uint8_t* head, std::size_t length);

// Makes `disk` of an NFD r0 or r1 file. False, with the reason, for a broken table or a file
// that ends before the data its tables state.
bool readNfdDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem);

#endif
