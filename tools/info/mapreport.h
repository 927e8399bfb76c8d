// d88info's map: for each disk, one line per track with one mark per sector record, telling what
// the tools' runs read it for and what is wrong with it. Only what the examination put in the
// ImageReport (its records and the reads of them) is drawn.
#ifndef D88_INFO_MAPREPORT_H
#define D88_INFO_MAPREPORT_H

#include <cstdio>

#include "imagereport.h"
#include "nametext.h"

// Writes each disk's map with the legend of its files' letters below it, then the key of the
// marks and whether the image is ok. With `colour`, the marks carry ANSI colours.
void writeMapReport(const ImageReport& report, Charset charset, std::FILE* out, bool colour);

// Whether the map is written in colour: `out` is a terminal and NO_COLOR is not set (or empty).
bool mapInColour(std::FILE* out);

#endif
