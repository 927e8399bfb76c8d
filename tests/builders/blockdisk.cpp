/*
 * Builds test disk images made of a directory and numbered data blocks, on top of a flat sector
 * buffer. Entries are turned into fixed-size byte records and written into the directory at index
 * times the entry size. addFile splits file data across its listed blocks and then writes the
 * matching entry, while fileBytes joins blocks back together and trims them to a size. Any write
 * or read outside the disk aborts the test through require.
 */
#include "blockdisk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The directory occupies the start of block 0.
constexpr int kDirectorySector = blockStartSector(0);
constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtOffset = 9;
constexpr std::size_t kExtBytes = 3;
constexpr std::size_t kExtentOffset = 12;
constexpr std::size_t kS1Offset = 13;
constexpr std::size_t kS2Offset = 14;
constexpr std::size_t kRecordCountOffset = 15;
constexpr std::size_t kBlocksOffset = 16;

// A fixture that writes outside its disk is a fault of the test itself.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "blockdisk: %s\n", what);
  std::abort();
}

// A block counts as present only if two sectors from its start fit in the buffer, so a partly
// present last block is rejected.
bool blockOnDisk(const FlatDisk& flat, int block) {
  return block >= 0 &&
         (blockStartSector(block) + 2) * kSectorBytes <= static_cast<int>(flat.bytes.size());
}

} // namespace

Bytes blockEntryBytes(const BlockEntry& entry) {
  Bytes out(kBlockEntryBytes, 0);
  out[0] = entry.user;
  putPadded(out, kNameOffset, entry.name, kNameBytes);
  putPadded(out, kExtOffset, entry.ext, kExtBytes);
  out[kExtentOffset] = entry.extent;
  out[kS1Offset] = entry.s1;
  out[kS2Offset] = entry.s2;
  out[kRecordCountOffset] = entry.recordCount;
  // Block numbers past kBlockEntryBlocks are dropped without error, and unlisted slots stay zero.
  for (std::size_t k = 0; k < entry.blocks.size() && k < kBlockEntryBlocks; ++k)
    out[kBlocksOffset + k] = entry.blocks[k];
  return out;
}

BlockEntry volumeEntry(std::uint8_t folderByte) {
  BlockEntry entry;
  entry.name = "VOLUME";
  // The extension is two characters, 'S' followed by the folder byte, and putPadded fills the
  // rest.
  entry.ext = std::string{'S', static_cast<char>(folderByte)};
  return entry;
}

BlockDisk::BlockDisk(int trackCount) : flat(kBlockSectorsPerTrack, trackCount) {}

void BlockDisk::setEntry(int index, const BlockEntry& entry) {
  setEntryBytes(index, blockEntryBytes(entry));
}

void BlockDisk::setEntryBytes(int index, const Bytes& bytes) {
  require(index >= 0 && index < kBlockDirectoryEntries && bytes.size() == kBlockEntryBytes,
          "directory entry out of range");
  // Directory writes need the directory track to exist, even when the index is valid.
  require(flat.trackCount > kBlockDirectoryTrack, "disk too short for the directory");
  flat.put(kDirectorySector, bytes, static_cast<std::size_t>(index) * kBlockEntryBytes);
}

void BlockDisk::putBlock(int block, const Bytes& data) {
  require(data.size() <= kBlockBytes, "block data longer than a block");
  require(blockOnDisk(flat, block), "block beyond the disk's tracks");
  flat.put(blockStartSector(block), data);
}

Bytes BlockDisk::block(int block) const {
  require(blockOnDisk(flat, block), "block beyond the disk's tracks");
  return flat.slice(blockStartSector(block), kBlockBytes);
}

void BlockDisk::addFile(int index, const std::string& name, const std::string& ext,
                        const Bytes& data, const std::vector<std::uint8_t>& blocks) {
  require(data.size() <= kBlockMaxRecords * kBlockRecordBytes &&
              data.size() <= blocks.size() * kBlockBytes,
          "file data longer than its entry can hold");
  // One block is written per chunk, and the last chunk may be short. For example, 2.5 blocks of
  // data fill two blocks and half of a third, and any further listed blocks are left untouched.
  for (std::size_t k = 0; k * kBlockBytes < data.size(); ++k) {
    const std::size_t from = k * kBlockBytes;
    putBlock(blocks[k], slice(data, from, std::min<std::size_t>(kBlockBytes, data.size() - from)));
  }
  BlockEntry entry;
  entry.name = name;
  entry.ext = ext;
  // The record count rounds up. With 128-byte records, 130 bytes gives 2.
  entry.recordCount =
      static_cast<std::uint8_t>((data.size() + kBlockRecordBytes - 1) / kBlockRecordBytes);
  entry.blocks = blocks;
  setEntry(index, entry);
}

Bytes BlockDisk::fileBytes(const std::vector<std::uint8_t>& blocks, std::size_t size) const {
  Bytes out;
  for (std::uint8_t b : blocks) {
    const Bytes part = block(b);
    out.insert(out.end(), part.begin(), part.end());
  }
  // Fails if the blocks hold fewer bytes than size. Otherwise the tail of the last block is cut
  // away.
  require(out.size() >= size, "file longer than its blocks");
  out.resize(size);
  return out;
}
