#include "fatchain.h"

#include <cstring>

void followFatChain(const LoadedFatDisk& loaded, const DosDirEntry& entry, FatChain& chain) {
  // Clusters passed so far: a link back to one of them would loop for ever.
  std::uint8_t visited[(fat::kLastCluster + 1 + 7) / 8];
  std::memset(visited, 0, sizeof visited);
  auto passed = [&visited](int cluster) {
    return (visited[cluster / 8] >> (cluster % 8) & 1) != 0;
  };

  chain.wholeCount = 0;
  chain.lastCluster = -1;
  chain.tailOffset = 0;
  chain.tailLength = 0;
  chain.badLink = 0;
  int current = entry.start;
  if (current > fat::kLastCluster) {
    chain.end = FatChain::End::StartOutOfRange;
    chain.badLink = current;
    return;
  }
  std::int64_t remaining = static_cast<std::int32_t>(entry.size);
  chain.end = FatChain::End::Marker;
  while (loaded.clusterTable[current] != fat::kEndOfChain) {
    visited[current / 8] = static_cast<std::uint8_t>(visited[current / 8] | 1 << (current % 8));
    chain.whole[chain.wholeCount++] = static_cast<std::uint16_t>(current);
    remaining -= fat::kClusterSize;
    const int next = loaded.clusterTable[current];
    if (next > fat::kLastCluster || passed(next)) {
      chain.end = next > fat::kLastCluster ? FatChain::End::LinkOutOfRange : FatChain::End::Loop;
      chain.badLink = next;
      return;
    }
    current = next;
  }
  chain.lastCluster = current;
  // The tail: the used part of the last cluster, or, when the chain ends before the size is
  // covered, the bytes that follow it on the disk, as far as the disk buffer reaches. A size
  // already covered writes none.
  if (remaining > 0) {
    const std::int64_t offset = static_cast<std::int64_t>(current + 1) * fat::kClusterSize;
    const std::int64_t inside = fat::kDiskBufferSize - offset;
    chain.tailOffset = static_cast<std::int32_t>(offset);
    chain.tailLength = static_cast<std::int32_t>(remaining < inside ? remaining : inside);
  }
}
