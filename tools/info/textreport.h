// d88info's reports for people: the whole report, or one line per disk.
#ifndef D88_INFO_TEXTREPORT_H
#define D88_INFO_TEXTREPORT_H

#include <cstdio>

#include "imagereport.h"
#include "nametext.h"

// Writes the image, each disk, the volumes it fits and each file with its state, and every
// finding with what it means. Files a tool writes on a disk of another kind get one line for
// each tool; with `verbose`, they are listed below it one by one.
void writeTextReport(const ImageReport& report, Charset charset, std::FILE* out,
                     bool verbose = false);

// Writes one line per disk: where it is, whether it is damaged, the volumes it fits, its files.
void writeSummary(const ImageReport& report, Charset charset, std::FILE* out);

// The media type byte as D88 names it ("2D", "2DD", "2HD", "1D", "1DD"), or null.
const char* mediaName(std::uint8_t media);

// The tool that extracts a kind of volume ("d88vol", "d88cpm", "d88fat"); null for fat-boot.
const char* toolOf(VolumeKind kind);

#endif
