// The folder d88vol and d88fat write each disk's files into: "%03d" of the disk's index in the
// image, or none (the starting directory) with "-d". d88cpm's disks name their own (blockrun.h).
#ifndef D88_DISKFOLDER_H
#define D88_DISKFOLDER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// "%03d" of an index of up to 64 disks needs 3 characters; room for any int all the same.
constexpr std::size_t kDiskFolderSize = 16;

inline void diskFolderName(std::int32_t index, char (&folder)[kDiskFolderSize]) {
  std::snprintf(folder, sizeof folder, "%03d", static_cast<int>(index));
}

#endif
