// A file's cluster chain, followed as d88fat writes it: every cluster of the chain but the last
// in full, whatever the size says, then a tail of the bytes the size still wants, from the last
// cluster on in disk order. Reading only: d88fat writes what the chain says, d88info judges it.
//
// The chain ends at the marker 0xFFF and at nothing else. It breaks where a link leaves the disk
// buffer (above cluster 1230; 0xFF7 to 0xFFE among them), where it comes back to a cluster it
// has passed (it would loop for ever), and before it starts when the first cluster is out of
// range; a broken chain writes no tail.
#ifndef D88_FATCHAIN_H
#define D88_FATCHAIN_H

#include <cstdint>

#include "dosentry.h"
#include "loadedfatdisk.h"

struct FatChain {
  enum class End {
    Marker,          // the last cluster holds 0xFFF
    LinkOutOfRange,  // a link beyond the disk buffer
    Loop,            // a link back to a cluster already passed
    StartOutOfRange, // the first cluster is beyond the disk buffer: nothing is written
  };
  End end;
  std::int32_t badLink;    // the link (or first cluster) that broke the chain
  std::int32_t wholeCount; // clusters written in full, in chain order
  std::uint16_t whole[fat::kLastCluster + 1];
  std::int32_t lastCluster; // the cluster that holds the marker (End::Marker)
  std::int32_t tailOffset;  // where the tail starts in the disk buffer
  std::int32_t tailLength;  // bytes of the tail; 0 when none is written
};

// Follows the chain of a non-empty file. The file d88fat writes is the whole clusters, then the
// tail.
void followFatChain(const LoadedFatDisk& loaded, const DosDirEntry& entry, FatChain& chain);

#endif
