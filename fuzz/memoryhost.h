// A host in memory for the fuzz targets that carry out a tool's whole run: the host calls that
// hostfs_posix.cpp makes (hostfs.h, hostcalls.h), made over a table of folders and files with the
// POSIX name rules. A target linked with memoryhost.cpp before the host layer's archive writes
// nothing to the file system, and can look at every file the run made.
#ifndef D88_FUZZ_MEMORYHOST_H
#define D88_FUZZ_MEMORYHOST_H

#include <map>
#include <set>
#include <string>

struct MemoryHost {
  std::set<std::string> folders;            // "000", "DISK01"...
  std::map<std::string, std::string> files; // path ("000/NAME", "NAME" with -d) -> bytes
  std::string current;                      // the current folder; empty at the top
};

// The host the calls work on; clear it before each run (memoryHost() = MemoryHost()), with no
// output file open.
MemoryHost& memoryHost();

#endif
