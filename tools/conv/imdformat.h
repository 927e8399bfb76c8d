// IMD (.imd, ImageDisk): tracks of sectors with their IDs, one recording mode per track, deleted
// and error flags, and uniform sectors stored as one byte.
//
//   "IMD v.vv: dd/mm/yyyy hh:mm:ss", a comment, then 0x1A; then track records to the end:
//   +0 mode: 0-2 FM at 500/300/250 kbps, 3-5 MFM at the same rates
//   +1 physical cylinder   +2 head in bit 0; bit 7: cylinder map follows, bit 6: head map
//   +3 sector count n      +4 size code 0-6 for every sector, 0xFF: a table of sizes follows
//   then n R values (physical order), n C values (bit 7), n H values (bit 6), n 16-bit sizes
//   (size code 0xFF), then n data records: a type byte and
//     0 no data (unreadable)  1 data  2 one byte repeated  3, 4 as 1, 2 with a deleted-data mark
//     5, 6 as 1, 2 read with a data error  7, 8 as 3, 4 with a data error
//
// In the D88 record: deleted types get the mark 0x10 and status 0x10, error types status 0xB0,
// type 0 status 0xF0 and no data, FM modes the single-density flag.
#ifndef D88_CONV_IMDFORMAT_H
#define D88_CONV_IMDFORMAT_H

#include <cstddef>
#include <cstdint>

#include "disk.h"
#include "readproblem.h"

// True when the bytes (`length` of them, from the file's start) begin "IMD " and hold the 0x1A
// that ends the text.
bool looksLikeImd(const std::uint8_t* head, std::size_t length);

// Makes `disk` of an IMD file. False, with the reason, for a record that is cut off, an unknown
// mode or data type, or a track recorded twice.
bool readImdDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem);

#endif
