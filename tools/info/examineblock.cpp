// Block volumes, as d88cpm's run model reads them.
#include <algorithm>
#include <iterator>

#include "blockrun.h"
#include "examination.h"

namespace {

constexpr int kBlockNumbers = 256;
constexpr int kSectorSize = block::kBlockSize / block::kSectorsPerBlock;

// Zero at start, never cleared within an image's run: see blockrun.h.
BlockRun run(kHostNames);
RunLog directoryLog;
RunLog blockLogs[block::kMaxBlocks];
// The first file of the disk (its index in the disk's files) that uses each block, or -1.
std::int32_t blockUser[kBlockNumbers];

int lastTrack(const D88Image& image) {
  for (int t = D88Image::kTrackCount - 1; t >= 0; --t) {
    const std::int32_t entry = image.trackEntry(t);
    if (entry != 0 && entry <= image.selectedDiskSize()) return t;
  }
  return -1;
}

// Findings on block position k of the file, as the run read it.
void noteBlock(const D88Image& image, const BlockRunFile& file, int k, int last, FileReport& report,
               DiskReport& disk) {
  const std::uint8_t number = file.file.entry.blocks[k];
  int track = 0;
  int sector = 0;
  blockPosition(number, track, sector);
  if (track > last || (sector == kBlockLastSector && track + 1 > last))
    addOnce(report.findings, makeFinding(Code::BlockBeyondTracks, number, track));
  if (number < block::kDirectoryBlocks)
    addOnce(report.findings, makeFinding(Code::BlockInDirectory, number));
  const RunLog& read = blockLogs[k];
  const std::int32_t count = listedSectors(read);
  // What stands where a sector is not read: what an earlier file left at that offset.
  const int half = k * block::kSectorsPerBlock;
  int unread = half;
  for (std::int32_t s = 0; s < count && read.sectors[s].got == read.sectors[s].asked; ++s)
    ++unread;
  const Fill fill = unread < half + block::kSectorsPerBlock && run.filledBefore(unread)
                        ? Fill::EarlierBytes
                        : Fill::NothingYet;
  // Only the sectors that hold bytes of the file count for it; a short sector past its last
  // byte is the disk's alone.
  const std::int32_t inFile = file.file.size - k * block::kBlockSize;
  const std::int32_t used = (inFile + kSectorSize - 1) / kSectorSize;
  std::int32_t counted = count;
  if (counted > used) {
    counted = used;
    const SectorRead& lastRead = read.sectors[count - 1];
    if (lastRead.got < lastRead.asked) noteMissingSector(image, lastRead, disk);
  }
  const std::int64_t blockStart = static_cast<std::int64_t>(k) * block::kBlockSize;
  const std::int64_t unreadByte =
      noteRun(image, read.sectors, counted, blockStart, file.file.size, true, fill, report, disk);
  // Each part of the buffer the read did not reach holds what the run model says an earlier
  // file left there, or zero bytes.
  for (int s = 0; s < block::kSectorsPerBlock; ++s) {
    const std::int64_t partEnd = blockStart + (s + 1) * kSectorSize;
    if (partEnd <= unreadByte) continue;
    ByteRange range;
    range.offset = std::max(unreadByte, partEnd - kSectorSize);
    range.length = partEnd - range.offset;
    const BlockRun::PartSource source = run.sourceBefore(half + s);
    if (source.entry != BlockRun::PartSource::kNone) {
      range.what = RangeKind::EarlierBytes;
      range.sourceDisk = source.disk;
      range.sourceEntry = source.entry;
    }
    addRange(report.ranges, range, file.file.size);
  }
}

} // namespace

void resetBlockRun() { run.restart(); }

void examineBlock(D88Image& image, DiskReport& disk) {
  useSectorRange(image, block::kSectorRange);
  const bool volume = run.readDisk(image, &directoryLog, disk.index);
  noteUses(directoryLog.sectors, listedSectors(directoryLog),
           useFor(SectorUse::Directory, VolumeKind::Block, volume), disk);
  if (!volume) return;
  disk.block = true;
  disk.blockFolder = run.folder();
  noteDirectoryRead(image, directoryLog, run.directoryBytes(), block::kDirectorySize, Fill::Zeros,
                    disk);

  std::fill(std::begin(blockUser), std::end(blockUser), -1);
  const int last = lastTrack(image);
  const std::size_t firstFile = disk.files.size();
  disk.files.reserve(disk.files.size() + block::kDirectoryEntries);
  BlockRunFile file;
  while (run.nextFile(file)) {
    FileReport report = fileNamed(VolumeKind::Block, file.file.index, file.file.storedName,
                                  file.hostName, run.folder());
    report.size = file.file.size;
    if (file.refused) report.findings.push_back(makeFinding(Code::NameRefused));
    report.blocks.assign(file.file.entry.blocks, file.file.entry.blocks + file.file.blockCount);
    run.readFile(image, file, blockLogs);
    for (int k = 0; k < file.file.blockCount; ++k) {
      noteBlock(image, file, k, last, report, disk);
      // d88cpm reads the block whole, its sectors past the file's last byte too.
      noteUses(blockLogs[k].sectors, listedSectors(blockLogs[k]),
               fileUse(VolumeKind::Block, true, disk.files.size()), disk);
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
