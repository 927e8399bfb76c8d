// Block volumes, read by d88cpm's own volume code.
#include <cstring>
#include <map>

#include "blockdirectory.h"
#include "hostfs.h"
#include "inspection.h"

namespace {

constexpr int kHalves = 2 * block::kMaxBlocks * block::kSectorsPerBlock;

std::uint8_t directory[block::kDirectorySize];
std::uint8_t blockData[block::kBlockSize];
// Which 1024-byte parts of d88cpm's data buffer a file has filled so far in this run: a sector
// a later file cannot read keeps that file's bytes there.
bool filled[kHalves];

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
  image.setSectorRange(kBlockFirstSector, kBlockLastSector);
  RunLog log;
  const std::int32_t delivered = readBlockDirectory(image, directory, &log);
  if (!isBlockVolume(directory)) return;
  disk.block = true;
  char folder[kFolderNameSize];
  blockFolderName(directory, folder);
  disk.blockFolder = folder;
  noteDirectoryRead(image, log, delivered, block::kDirectorySize, Fill::Zeros, disk);

  const int last = lastTrack(image);
  std::map<int, int> blockUsers; // block -> first entry that uses it
  const std::size_t firstFile = disk.files.size();
  BlockFile file;
  for (int index = -1; nextBlockFile(directory, index, file);) {
    FileReport report;
    report.kind = VolumeKind::Block;
    report.entry = file.index;
    report.storedName = file.storedName;
    char host[kCpmNameSize];
    hostFileName(file.storedName, host);
    report.hostName = host;
    report.folder = folder;
    report.size = file.size;
    if (hostRefusesName(host)) {
      Finding finding;
      finding.code = Code::NameRefused;
      report.findings.push_back(finding);
    }
    for (int k = 0; k < file.blockCount; ++k) {
      const std::uint8_t number = file.entry.blocks[k];
      report.blocks.push_back(number);
      int track = 0;
      int sector = 0;
      blockPosition(number, track, sector);
      if (track > last || (sector == kBlockLastSector && track + 1 > last)) {
        Finding finding;
        finding.code = Code::BlockBeyondTracks;
        finding.value = number;
        finding.value2 = track;
        addOnce(report.findings, finding);
      }
      if (number < block::kDirectoryBlocks) {
        Finding finding;
        finding.code = Code::BlockInDirectory;
        finding.value = number;
        addOnce(report.findings, finding);
      }
      (void)readBlock(image, number, blockData, &log);
      // What stands where a sector is not read: what an earlier file left at that offset.
      const int half = k * block::kSectorsPerBlock;
      const std::int32_t listed = log.count < RunLog::kMaxSectors ? log.count : RunLog::kMaxSectors;
      int unread = half;
      for (std::int32_t s = 0; s < listed && log.sectors[s].got == log.sectors[s].asked; ++s)
        ++unread;
      const Fill fill = unread < half + block::kSectorsPerBlock && filled[unread]
                            ? Fill::EarlierBytes
                            : Fill::NothingYet;
      // Only the sectors that hold bytes of the file count for it; a short sector past its
      // last byte is the disk's alone.
      const int inFile = file.size - k * block::kBlockSize;
      const std::int32_t used = (inFile + 1023) / 1024;
      RunLog part = log;
      if (part.count > used) {
        part.count = used;
        if (listed > used && log.sectors[listed - 1].got < log.sectors[listed - 1].asked)
          noteMissingSector(image, log.sectors[listed - 1], disk);
      }
      noteRun(image, part, static_cast<std::int64_t>(k) * block::kBlockSize, fill, report, disk);
      // Every sector of the run fills its part, the short one too (with what it had).
      for (std::int32_t s = 0; s < listed; ++s) {
        if (log.sectors[s].got > 0) filled[half + s] = true;
      }
    }
    disk.files.push_back(std::move(report));
  }

  // Blocks two files of the disk use.
  for (std::size_t f = firstFile; f < disk.files.size(); ++f) {
    for (std::uint8_t number : disk.files[f].blocks) {
      const auto [at, fresh] = blockUsers.emplace(number, static_cast<int>(f));
      if (fresh || at->second == static_cast<int>(f)) continue;
      Finding finding;
      finding.code = Code::BlockShared;
      finding.value = number;
      finding.value2 = disk.files[static_cast<std::size_t>(at->second)].entry;
      addOnce(disk.files[f].findings, finding);
      finding.value2 = disk.files[f].entry;
      addOnce(disk.files[static_cast<std::size_t>(at->second)].findings, finding);
    }
  }
}
