// The host's own calls under the output files of hostfs.h, one implementation per host family
// (hostfs_posix.cpp, hostfs_windows.cpp), so that the buffering above them is written once.
// Not installed: only the library itself uses it.
#ifndef D88_HOSTCALLS_H
#define D88_HOSTCALLS_H

#include <cstddef>
#include <cstdint>

#include "hostfs.h"

// Creates or truncates `path` for binary writing; a descriptor, or -1 when it cannot be created
// (on Windows also for a device name, which would not be a file at all).
int createDescriptor(const char* path);
// The stream buffer size the host suggests for the file, at most `limit`.
std::size_t suggestedBufferSize(int descriptor, std::size_t limit);
// Writes `size` bytes, all of them or fail.
bool writeDescriptor(int descriptor, const std::uint8_t* data, std::size_t size);
// Writes the pieces in order, all of them or fail.
bool writeDescriptorPieces(int descriptor, const BytePiece* pieces, std::size_t count);
bool closeDescriptor(int descriptor);

#endif
