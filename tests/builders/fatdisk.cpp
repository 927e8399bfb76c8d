/*
 * Builds FAT12 volumes on a FlatDisk, where cluster n always lies at logical sector n +
 * kFatClusterBias. format zeroes the table and directory and then writes the two reserved entries;
 * setLink and link pack and unpack 12-bit entries; writeFile copies data cluster by cluster and
 * then links the whole chain through setChain. A bad index or range prints a message and aborts.
 * diskBytes reads the bytes as d88fat's 154-slot buffer holds them, giving zeros past the flat
 * bytes.
 */
#include "fatdisk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// d88fat's buffer starts at logical sector 8 (track index 1) and has 154 slots of eight sectors.
constexpr std::size_t kBufferStart = kFatSectorsPerTrack * kSectorBytes;
// 8192 + 154 × 8192 = 1269760, which is where cluster 1230 ends: (1230 + 9 + 1) × 1024.
constexpr std::size_t kBufferEnd = kBufferStart + kFatTracks * kFatSectorsPerTrack * kSectorBytes;

[[noreturn]] void misuse(const char* what, int value) {
  std::fprintf(stderr, "FatDisk: %s %d\n", what, value);
  std::abort();
}

// Byte offset in the flat disk; cluster 10 gives (10 + 9) × 1024 = 19456.
std::size_t clusterOffset(int cluster) {
  return static_cast<std::size_t>(cluster + kFatClusterBias) * kSectorBytes;
}

} // namespace

void setFat12Entry(std::uint8_t* table, int cluster, std::uint16_t value) {
  // Two entries share three bytes: cluster 5 uses the high nibble of byte 7 and all of byte 8. For
  // 0x123, an even cluster gets byte 0x23 and low nibble 1; an odd cluster gets high nibble 3 and
  // byte 0x12.
  std::uint8_t* group = table + cluster / 2 * 3;
  if (cluster % 2 == 0) {
    group[0] = static_cast<std::uint8_t>(value);
    // The high nibble belongs to the odd neighbour and must survive.
    group[1] = static_cast<std::uint8_t>((group[1] & 0xF0) | (value >> 8 & 0x0F));
  } else {
    group[1] = static_cast<std::uint8_t>((group[1] & 0x0F) | (value & 0x0F) << 4);
    group[2] = static_cast<std::uint8_t>(value >> 4);
  }
}

FatDisk::FatDisk(int tracks) : flat(kFatSectorsPerTrack, tracks) {}

void FatDisk::format() {
  flat.put(kFatTableSector, Bytes(kFatTableBytes, 0));
  flat.put(kFatDirectorySector, Bytes(kFatDirectoryEntries * kDosEntryBytes, 0));
  // These must follow the zeroing put, which would otherwise clear them.
  setLink(0, kFatMediaDescriptor);
  setLink(1, kFatEndOfChain);
}

void FatDisk::setLink(int cluster, std::uint16_t value) {
  // The bound is the table's capacity, not the disk, so links can name entries past cluster 1222.
  if (cluster < 0 || cluster > kFatLastTableEntry) misuse("no table entry", cluster);
  setFat12Entry(table(), cluster, value);
}

std::uint16_t FatDisk::link(int cluster) const {
  if (cluster < 0 || cluster > kFatLastTableEntry) misuse("no table entry", cluster);
  // Reads the flat bytes directly because table() is not const.
  const std::uint8_t* group = flat.bytes.data() +
                              static_cast<std::size_t>(kFatTableSector) * kSectorBytes +
                              static_cast<std::size_t>(cluster / 2) * 3;
  if (cluster % 2 == 0) return static_cast<std::uint16_t>(group[0] | (group[1] & 0x0F) << 8);
  return static_cast<std::uint16_t>(group[1] >> 4 | group[2] << 4);
}

void FatDisk::setChain(const std::vector<int>& chain, std::uint16_t end) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // For {20, 16, 30, 17} this sets 20→16, 16→30, 30→17 and 17→end. A repeated cluster keeps its
    // last link.
    setLink(chain[i], i + 1 < chain.size() ? static_cast<std::uint16_t>(chain[i + 1]) : end);
  }
}

void FatDisk::writeFile(const std::vector<int>& chain, const Bytes& data, std::uint16_t end) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::size_t from = i * kSectorBytes;
    // If the data is shorter than the chain, the spare clusters keep their bytes but are still
    // linked below.
    if (from >= data.size()) break;
    if (chain[i] < 0 || chain[i] > kFatLastDiskCluster) misuse("cluster off the disk", chain[i]);
    const std::size_t count = std::min<std::size_t>(kSectorBytes, data.size() - from);
    // The last piece may be partial and leaves the rest of its cluster as it was. For example,
    // 5000 bytes over five clusters puts 904 in the fifth.
    flat.put(chain[i] + kFatClusterBias, slice(data, from, count));
  }
  setChain(chain, end);
}

void FatDisk::putClusters(int first, const Bytes& data) {
  // The short-circuit keeps a negative cluster away from the size check.
  if (first < 0 || clusterOffset(first) + data.size() > flat.bytes.size()) {
    misuse("data past the disk from cluster", first);
  }
  flat.put(first + kFatClusterBias, data);
}

void FatDisk::fillClusters(int tag) {
  for (int n = kFatFirstDataCluster; n <= kFatLastDiskCluster; ++n) {
    // The first three bytes overwrite the pattern. Cluster 300 gets 0x2C and 0x01.
    Bytes data = patternBytes(kSectorBytes, n * 5 + tag * 31);
    data[0] = static_cast<std::uint8_t>(n);
    data[1] = static_cast<std::uint8_t>(n >> 8);
    data[2] = static_cast<std::uint8_t>(tag);
    putClusters(n, data);
  }
}

void FatDisk::setEntry(int index, const Bytes& bytes) {
  if (index < 0 || index >= kFatDirectoryEntries || bytes.size() != kDosEntryBytes) {
    misuse("no directory entry", index);
  }
  flat.put(kFatDirectorySector, bytes, static_cast<std::size_t>(index) * kDosEntryBytes);
}

Bytes FatDisk::diskBytes(int first, std::size_t count) const {
  const std::size_t from = clusterOffset(first);
  // A full disk ends exactly at cluster 1223. From there to kBufferEnd the loop leaves zeros, and
  // so does any shorter disk.
  if (first < 0 || from + count > kBufferEnd) misuse("bytes past the disk buffer from", first);
  Bytes out(count, 0);
  for (std::size_t i = 0; i < count && from + i < flat.bytes.size(); ++i)
    out[i] = flat.bytes[from + i];
  return out;
}
