// Block volumes, read by d88cpm's own volume code.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "blockdirectory.h"
#include "hostfs.h"
#include "inspection.h"

namespace {

constexpr int kHalves = 2 * block::kMaxBlocks * block::kSectorsPerBlock;
constexpr int kBlockNumbers = 256;

std::uint8_t directory[block::kDirectorySize];
std::uint8_t blockData[block::kBlockSize];
// Which 1024-byte parts of d88cpm's data buffer a file has filled so far in this run: a sector
// a later file cannot read keeps that file's bytes there.
bool filled[kHalves];

// How reading each block of the selected disk went: the same read of the same disk goes the same
// way every time, so each block is read once however many entries name it.
struct BlockRead {
  bool known;
  std::int32_t count; // sectors the read asked for, 1 or 2
  SectorRead sectors[block::kSectorsPerBlock];
};
BlockRead blockReads[kBlockNumbers];
RunLog runLog;
// The first file of the disk (its index in the disk's files) that uses each block, or -1.
std::int32_t blockUser[kBlockNumbers];

const BlockRead& readOnce(D88Image& image, std::uint8_t number) {
  BlockRead& read = blockReads[number];
  if (read.known) return read;
  (void)readBlock(image, number, blockData, &runLog);
  read.known = true;
  read.count = listedSectors(runLog);
  for (std::int32_t s = 0; s < read.count && s < block::kSectorsPerBlock; ++s)
    read.sectors[s] = runLog.sectors[s];
  return read;
}

int lastTrack(const D88Image& image) {
  for (int t = D88Image::kTrackCount - 1; t >= 0; --t) {
    const std::int32_t entry = image.trackEntry(t);
    if (entry != 0 && entry <= image.selectedDiskSize()) return t;
  }
  return -1;
}

} // namespace

void resetBlockBuffers() { std::memset(filled, 0, sizeof filled); }

void inspectBlock(D88Image& image, DiskReport& disk) {
  useSectorRange(image, block::kSectorRange);
  const std::int32_t delivered = readBlockDirectory(image, directory, &runLog);
  if (!isBlockVolume(directory)) return;
  disk.block = true;
  char folder[kFolderNameSize];
  blockFolderName(directory, folder);
  disk.blockFolder = folder;
  noteDirectoryRead(image, runLog, delivered, block::kDirectorySize, Fill::Zeros, disk);

  for (BlockRead& read : blockReads)
    read.known = false;
  std::fill(std::begin(blockUser), std::end(blockUser), -1);
  const int last = lastTrack(image);
  const std::size_t firstFile = disk.files.size();
  disk.files.reserve(disk.files.size() + block::kDirectoryEntries);
  BlockFile file;
  for (int index = -1; nextBlockFile(directory, index, file);) {
    FileReport report = fileNamed(VolumeKind::Block, file.index, file.storedName, folder);
    report.size = file.size;
    if (hostRefusesName(report.hostName.c_str()))
      report.findings.push_back(makeFinding(Code::NameRefused));
    report.blocks.assign(file.entry.blocks, file.entry.blocks + file.blockCount);
    for (int k = 0; k < file.blockCount; ++k) {
      const std::uint8_t number = file.entry.blocks[k];
      int track = 0;
      int sector = 0;
      blockPosition(number, track, sector);
      if (track > last || (sector == kBlockLastSector && track + 1 > last))
        addOnce(report.findings, makeFinding(Code::BlockBeyondTracks, number, track));
      if (number < block::kDirectoryBlocks)
        addOnce(report.findings, makeFinding(Code::BlockInDirectory, number));
      const BlockRead& read = readOnce(image, number);
      // What stands where a sector is not read: what an earlier file left at that offset.
      const int half = k * block::kSectorsPerBlock;
      int unread = half;
      for (std::int32_t s = 0; s < read.count && read.sectors[s].got == read.sectors[s].asked; ++s)
        ++unread;
      const Fill fill = unread < half + block::kSectorsPerBlock && filled[unread]
                            ? Fill::EarlierBytes
                            : Fill::NothingYet;
      // Only the sectors that hold bytes of the file count for it; a short sector past its
      // last byte is the disk's alone.
      const std::int32_t inFile = file.size - k * block::kBlockSize;
      const std::int32_t used = (inFile + 1023) / 1024;
      std::int32_t counted = read.count;
      if (counted > used) {
        counted = used;
        const SectorRead& lastRead = read.sectors[read.count - 1];
        if (lastRead.got < lastRead.asked) noteMissingSector(image, lastRead, disk);
      }
      noteRun(image, read.sectors, counted, static_cast<std::int64_t>(k) * block::kBlockSize, fill,
              report, disk);
      // Every sector of the run fills its part, the short one too (with what it had).
      for (std::int32_t s = 0; s < read.count; ++s) {
        if (read.sectors[s].got > 0) filled[half + s] = true;
      }
    }
    disk.files.push_back(std::move(report));
  }

  // Blocks two files of the disk use.
  for (std::size_t f = firstFile; f < disk.files.size(); ++f) {
    for (std::uint8_t number : disk.files[f].blocks) {
      const std::int32_t first = blockUser[number];
      if (first < 0) {
        blockUser[number] = static_cast<std::int32_t>(f);
        continue;
      }
      if (first == static_cast<std::int32_t>(f)) continue;
      FileReport& other = disk.files[static_cast<std::size_t>(first)];
      addOnce(disk.files[f].findings, makeFinding(Code::BlockShared, number, other.entry));
      addOnce(other.findings, makeFinding(Code::BlockShared, number, disk.files[f].entry));
    }
  }
}
