// D88 (.d88 .d77 .d68 .d98 .88d .1dd) as d88conv reads and writes it.
//
// Reading goes through D88Image, the reader the extracting tools use, so that a disk is seen
// here exactly as they see it: every disk of the file, every record of a track as its walk
// finds it. Writing lays out one well-formed disk:
//
//   0x00  17  name, zero-filled          each present track, in table order: its records,
//   0x1A   1  write protect: 0x10 or 0   16 bytes of header then the data:
//   0x1B   1  media type                   C H R N, count (16 bits, the records written),
//   0x1C   4  disk size, header included   density, deleted mark, status, 5 zero bytes,
//   0x20 656  track offsets from the       data length (16 bits)
//             header, 0 for no track
//
// Single-sided media (1D, 1DD) index the table by cylinder alone. A track without records is
// written as absent.
#ifndef D88_CONV_D88FORMAT_H
#define D88_CONV_D88FORMAT_H

#include <cstdint>
#include <cstdio>

#include "bytesink.h"
#include "d88image.h"
#include "disk.h"
#include "readproblem.h"

// Makes `disk` of disk `index` of the open `image`: name, write protection, media type and every
// record of every track with its data. False, with the reason, when the disk cannot be selected,
// the file cannot be read or the disk passes the bounds of a Disk.
bool readD88Disk(D88Image& image, std::int32_t index, Disk& disk, ReadProblem& problem);

// Writes `disk` as one D88 disk image. False when a write fails.
bool writeD88Disk(ByteSink& out, const Disk& disk);

// True when `file` (of `fileSize` bytes) reads as a D88 file: a plausible first header whose
// chain of disk sizes ends exactly at the end of the file.
bool looksLikeD88(std::FILE* file, std::int64_t fileSize);

#endif
