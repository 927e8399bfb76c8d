// The d88info program: the command line, each image in turn, and the exit status.
#ifndef D88_INFO_INFOTOOL_H
#define D88_INFO_INFOTOOL_H

#include <cstdint>

// The read-ahead window d88info lends its reader: larger than any floppy disk image (a 2HD disk
// of 1.44 MB takes some 1.5 MiB with its record headers), so that each disk is read from the
// file once however often its tracks are walked.
constexpr std::int32_t kInfoWindowSize = 2 << 20;
// The records of the walks d88info lets its reader keep (D88Image::useTrackStore): every run
// searches each track of a disk many times. Room for 62 records on each of a disk's 164 tracks;
// a track beyond that is walked again on each search.
constexpr std::int32_t kInfoTrackStoreSize = 10240;

// Reports on every image named on the command line. Yields the exit status: 0 when every image
// was read and nothing is damaged, 2 when something is damaged and nothing failed, 1 on a usage
// error, when an image could not be opened or read, or when the report could not be written.
int runInfo(int argc, char** argv);

#endif
