// DIM (.dim, the DIFC format of PC-98 and X68000 disk copiers): raw tracks behind a 256-byte
// header with a media code and a map of the tracks present.
//
//   0x00   1  media: 0x00 2HD 8 x 1024, 0x01 2HS 9 x 1024, 0x02 2HC 15 x 512,
//             0x03 2HDE 9 x 1024, 0x09 2HQ 18 x 512, 0x11 N88 2HD 26 x 256 (sectors per track)
//   0x01 170  track present flags, by track index C * 2 + H: 1 present, 0 absent
//   0xAB  15  "DIFC HEADER  " and two zero bytes
//   0xBA      date, time, comment (kept by some writers only)
//   0x100     the present tracks, each its sectors R = 1 to S in order
//
// Where writers disagree, this reader chooses so (and d88conv(1) says why): media 0x03 is
// 9 x 1024, as the X68000 writers and one emulator read it; 2HS sectors are numbered 1 to 9 on
// every track, as most readers do; an absent track takes no space in the file when the file's
// size says so, or the space of a track when that is what the size says (both kinds exist).
#ifndef D88_CONV_DIMFORMAT_H
#define D88_CONV_DIMFORMAT_H

#include <cstddef>
#include <cstdint>

#include "disk.h"
#include "readproblem.h"

// True when the bytes (`length` of them, from the file's start) carry the DIFC signature.
bool looksLikeDim(const std::uint8_t* head, std::size_t length);

// Makes `disk` of a DIM file. False, with the reason, for an unknown media code or a file whose
// size agrees with no layout of its track map.
bool readDimDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem);

#endif
