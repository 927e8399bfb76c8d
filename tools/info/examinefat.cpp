// FAT12 volumes, as d88fat's run model reads them: every disk of the image loaded into the same
// buffers, carried from disk to disk as d88fat carries them, and the same chains.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "diskfolder.h"
#include "dosentry.h"
#include "examination.h"
#include "fatrun.h"

namespace {

constexpr int kBootTrack = 0;
constexpr int kBootSector = 1;
constexpr int kFirstDirectoryCluster = 4; // clusters 4 to 9 are the directory's own sectors
constexpr int kLastDirectoryCluster = 9;
constexpr int kTableClusters = 2; // clusters 0 and 1 are the table's own sectors
// Zero at start, never cleared within an image's run: see fatrun.h.
FatRun run(kHostNames);
FatChain chain;
std::uint8_t bootSector[1024];
// The first file of the disk (its index in the disk's files) whose chain has each cluster, or -1.
std::int32_t clusterUser[fat::kLastCluster + 1];

// The table entry's last byte in the raw table: an entry is as the disk has it only when the
// table read reached it.
int lastByteOfEntry(int entry) {
  if (entry == fat::kLastTableEntry) return kRawTableSize - 1;
  return entry / 2 * 3 + (entry % 2 == 0 ? 1 : 2);
}

// Findings on the bytes [from, from + length) of the disk buffer, which give the file's bytes
// from `fileOffset` on, and the ranges of them that are not as this disk holds them.
void noteBufferBytes(const D88Image& image, std::int64_t from, std::int64_t length,
                     std::int64_t fileOffset, FileReport& file, DiskReport& disk) {
  const FatLoadLog& loadLog = run.loadLog();
  const std::int64_t end = from + length;
  // The file's ranges end where the bytes written do: a chain may write past the size.
  const std::int64_t fileEnd = fileOffset + length;
  for (std::int64_t at = from - from % fat::kSectorSize; at < end; at += fat::kSectorSize) {
    const int slot = static_cast<int>(at / fat::kTrackSize);
    const int index = static_cast<int>(at % fat::kTrackSize / fat::kSectorSize);
    const int track = slot + fat::kFirstLoadedTrack;
    const std::int64_t first = std::max(at, from); // the sector's first byte for the file
    const std::int64_t needed = std::min(at + fat::kSectorSize, end);
    std::int64_t firstByte = fileOffset + first - from;
    if (track > fat::kLastLoadedTrack) {
      addOnce(file.findings, makeFinding(Code::ClusterBeyondDisk,
                                         at / fat::kClusterSize - 1)); // the cluster at that offset
      noteUnread(firstByte, fileOffset + needed - from, RangeKind::Zeros, file);
      continue;
    }
    // A short record's bytes stand in the buffer: the file's bytes it delivered count as read.
    std::int64_t delivered =
        static_cast<std::int64_t>(slot) * fat::kTrackSize + loadLog.trackBytes[track];
    const bool cut = !run.deliveredWhole(slot, index) && index < loadLog.trackSectorCount[track] &&
                     index < fat::kSectorsPerTrack;
    if (cut && loadLog.trackSectors[track][index].got > 0)
      delivered += loadLog.trackSectors[track][index].got;
    if (run.deliveredWhole(slot, index) || delivered >= needed) {
      noteSectorBytes(loadLog.trackSectors[track][index], firstByte, needed - first, fileEnd, file);
      if (cut) noteMissingSector(image, loadLog.trackSectors[track][index], disk);
      continue;
    }
    if (delivered > at && delivered > from) {
      noteSectorBytes(loadLog.trackSectors[track][index], firstByte, delivered - first, fileEnd,
                      file);
      firstByte = fileOffset + delivered - from;
    }
    const std::int32_t origin = run.earlierOrigin(slot, index);
    Finding finding =
        makeFinding(Code::FileMissing, firstByte,
                    static_cast<std::int64_t>(origin != FatRun::kNoDisk ? Fill::EarlierBytes
                                                                        : Fill::NothingYet));
    finding.track = track;
    finding.sector = index + fat::kFirstSector;
    addOnce(file.findings, finding);
    // What the buffer holds there is what the run model says an earlier disk's load left: that
    // disk's cluster at this place, whose file finishRanges names.
    ByteRange range;
    range.offset = firstByte;
    range.length = fileOffset + needed - from - firstByte;
    if (origin != FatRun::kNoDisk) {
      range.what = RangeKind::EarlierBytes;
      range.sourceDisk = origin;
      range.sourceCluster = static_cast<std::int32_t>(at / fat::kClusterSize - 1);
    }
    addRange(file.ranges, range, fileEnd);
    // The read of the track stopped at its first short sector; the ones after it were not asked.
    const std::int32_t asked = loadLog.trackSectorCount[track];
    if (asked > 0 && asked <= fat::kSectorsPerTrack)
      noteMissingSector(image, loadLog.trackSectors[track][asked - 1], disk);
  }
}

// The reads that bring the bytes [from, from + length) of the disk buffer: the record the load
// read each cluster's sector from (cluster n lies on logical sector n + 9). A sector past where
// its track's read stopped was not read of this disk.
void noteBufferUses(std::int64_t from, std::int64_t length, const SectorUseRecord& why,
                    DiskReport& disk) {
  const FatLoadLog& loadLog = run.loadLog();
  const std::int64_t first = from / fat::kClusterSize - 1; // clusterData's rule, backwards
  const std::int64_t last = (from + length - 1) / fat::kClusterSize - 1;
  for (std::int64_t cluster = first; cluster <= last; ++cluster) {
    const SectorPlace place =
        logicalSector(static_cast<std::int32_t>(cluster) + fat::kClusterSector, fat::kSectorRange);
    if (place.track > fat::kLastLoadedTrack) continue;
    const int index = place.sector - fat::kFirstSector;
    if (index >= loadLog.trackSectorCount[place.track]) continue;
    noteUses(&loadLog.trackSectors[place.track][index], 1, why, disk);
  }
}

// The file's chain: its findings and ranges go to `said`, the reads its bytes come from (`why`)
// to `disk`.
void examineChain(const D88Image& image, const DosDirEntry& entry, FileReport& file,
                  DiskReport& said, const SectorUseRecord& why, DiskReport& disk) {
  run.followChain(entry, chain);
  const LoadedFatDisk& loaded = run.loaded();
  const FatLoadLog& loadLog = run.loadLog();
  for (int k = 0; k < chain.wholeCount; ++k)
    file.clusters.push_back(chain.whole[k]);
  if (chain.end == FatChain::End::Marker)
    file.clusters.push_back(static_cast<std::uint16_t>(chain.lastCluster));
  switch (chain.end) {
  case FatChain::End::Marker:
    break;
  case FatChain::End::LinkOutOfRange:
    file.findings.push_back(makeFinding(Code::ChainLinkOutOfRange, chain.badLink));
    break;
  case FatChain::End::Loop:
    file.findings.push_back(makeFinding(Code::ChainLoop, chain.badLink));
    break;
  case FatChain::End::StartOutOfRange:
    file.findings.push_back(makeFinding(Code::StartOutOfRange, chain.badLink));
    break;
  }

  const std::int64_t size = static_cast<std::int32_t>(entry.size);
  const std::int64_t written =
      static_cast<std::int64_t>(chain.wholeCount) * fat::kClusterSize + chain.tailLength;
  if (chain.end == FatChain::End::Marker) {
    const std::int64_t needed = (size + fat::kClusterSize - 1) / fat::kClusterSize;
    const std::int64_t inChain = chain.wholeCount + 1;
    if (written > size || inChain > needed) {
      file.findings.push_back(makeFinding(Code::ChainLong, written, size));
    } else if (inChain < needed || written < size) {
      file.findings.push_back(makeFinding(Code::ChainShort, inChain, needed));
    }
  } else if (written > size) {
    file.findings.push_back(makeFinding(Code::ChainLong, written, size));
  }

  // Where each byte written comes from, and which table entries led there.
  for (std::size_t k = 0; k < file.clusters.size(); ++k) {
    const int cluster = file.clusters[k];
    if (cluster < kTableClusters ||
        (cluster >= kFirstDirectoryCluster && cluster <= kLastDirectoryCluster))
      addOnce(file.findings, makeFinding(Code::ClusterReserved, cluster));
    if (loaded.clusterTable[cluster] == 0)
      addOnce(file.findings, makeFinding(Code::ChainThroughFree, cluster));
    if (lastByteOfEntry(cluster) >= loadLog.tableBytes)
      addOnce(file.findings, makeFinding(Code::TableStale, cluster));
  }
  for (int k = 0; k < chain.wholeCount; ++k) {
    const std::int64_t from = static_cast<std::int64_t>(chain.whole[k] + 1) * fat::kClusterSize;
    noteBufferBytes(image, from, fat::kClusterSize,
                    static_cast<std::int64_t>(k) * fat::kClusterSize, file, said);
    noteBufferUses(from, fat::kClusterSize, why, disk);
  }
  if (chain.tailLength > 0) {
    noteBufferBytes(image, chain.tailOffset, chain.tailLength,
                    static_cast<std::int64_t>(chain.wholeCount) * fat::kClusterSize, file, said);
    noteBufferUses(chain.tailOffset, chain.tailLength, why, disk);
  }
}

} // namespace

void resetFatRun() { run.restart(); }

void examineFat(D88Image& image, DiskReport& disk) {
  useSectorRange(image, fat::kSectorRange);
  // d88fat loads every disk, whatever it holds, and lists and writes its directory as it finds
  // it: what a disk leaves in the buffers shows through where a later disk delivers nothing.
  run.loadDisk(image, disk.index, false); // the report needs no byte of the tracks
  const FatLoadLog& loadLog = run.loadLog();
  disk.fat = run.fitsFat();
  noteUses(loadLog.table.sectors, listedSectors(loadLog.table),
           useFor(SectorUse::Table, VolumeKind::Fat, disk.fat), disk);
  noteUses(loadLog.directory.sectors, listedSectors(loadLog.directory),
           useFor(SectorUse::Directory, VolumeKind::Fat, disk.fat), disk);
  // Files written from bytes that are no FAT12 volume are the disk's other kind's business: what
  // their reads meet is not said on the disk.
  DiskReport elsewhere = DiskReport();
  DiskReport& said = disk.fat ? disk : elsewhere;
  if (disk.fat) {
    if (loadLog.tableBytes < kRawTableSize) {
      disk.findings.push_back(makeFinding(Code::TableShort, loadLog.tableBytes));
      noteMissingSector(image, loadLog.table.sectors[loadLog.table.count - 1], disk);
    }
    noteDirectoryRead(image, loadLog.directory, loadLog.directoryBytes, fat::kDirectorySize,
                      Fill::EarlierBytes, disk);
  }

  char folder[kDiskFolderSize];
  diskFolderName(disk.index, folder);
  std::vector<FileReport>& files = disk.fat ? disk.files : disk.otherFiles;
  const std::size_t firstFile = files.size();
  FatRunFile listed;
  while (run.nextFile(listed)) {
    const DosDirEntry& entry = listed.entry;
    FileReport report =
        fileNamed(VolumeKind::Fat, listed.index, listed.storedName, listed.hostName, folder);
    report.fits = disk.fat;
    report.size = static_cast<std::int32_t>(entry.size);
    report.dated = true;
    report.when = decodeDosDateTime(entry);
    report.attr = entry.attr;
    report.extracted = listed.written;
    noteDate(report);
    if (listed.stale) report.findings.push_back(makeFinding(Code::EntryStale));
    if (!listed.written) {
      report.findings.push_back(makeFinding(Code::NotExtracted));
    } else if (listed.afterRunEnd) {
      report.findings.push_back(makeFinding(Code::RunEnded, run.endDisk(), run.endEntry()));
    } else if (listed.endsRun) {
      report.findings.push_back(makeFinding(Code::NameRefused));
    } else if (entry.size != 0) {
      examineChain(image, entry, report, said,
                   fileUse(VolumeKind::Fat, disk.fat, files.size(), !disk.fat), disk);
    }
    files.push_back(std::move(report));
  }

  // Clusters two files of the disk write.
  std::fill(std::begin(clusterUser), std::end(clusterUser), -1);
  for (std::size_t f = firstFile; f < files.size(); ++f) {
    for (std::uint16_t cluster : files[f].clusters) {
      const std::int32_t first = clusterUser[cluster];
      if (first < 0) {
        clusterUser[cluster] = static_cast<std::int32_t>(f);
        continue;
      }
      if (first == static_cast<std::int32_t>(f)) continue;
      FileReport& other = files[static_cast<std::size_t>(first)];
      addOnce(files[f].findings, makeFinding(Code::ClusterShared, cluster, other.entry));
      addOnce(other.findings, makeFinding(Code::ClusterShared, cluster, files[f].entry));
    }
  }
}

void examineFatBoot(D88Image& image, DiskReport& disk) {
  std::memset(bootSector, 0, sizeof bootSector);
  SectorRead read;
  if (image.readSector(kBootTrack, 0, 0, kBootSector, fat::kSizeCode, bootSector, sizeof bootSector,
                       &read) < static_cast<std::int32_t>(sizeof bootSector))
    return;
  const std::uint8_t* b = bootSector;
  const int bytesPerSector = b[11] | b[12] << 8;
  const int sectorsPerCluster = b[13];
  const int reserved = b[14] | b[15] << 8;
  const int tables = b[16];
  const int rootEntries = b[17] | b[18] << 8;
  const int totalSectors = b[19] | b[20] << 8;
  const int media = b[21];
  const int sectorsPerTable = b[22] | b[23] << 8;
  const int sectorsPerTrack = b[24] | b[25] << 8;
  const int heads = b[26] | b[27] << 8;
  const bool jump = b[0] == 0xE9 || (b[0] == 0xEB && b[2] == 0x90);
  const bool clusterPowerOfTwo =
      sectorsPerCluster > 0 && (sectorsPerCluster & (sectorsPerCluster - 1)) == 0;
  disk.fatBoot = jump && bytesPerSector == 1024 && clusterPowerOfTwo && reserved >= 1 &&
                 tables >= 1 && tables <= 2 && rootEntries > 0 && rootEntries % 32 == 0 &&
                 totalSectors > 0 && media >= 0xF0 && sectorsPerTable > 0 && sectorsPerTrack > 0 &&
                 sectorsPerTrack <= 63 && heads >= 1 && heads <= 2;
  // The rest of such a volume is read by other programs, after d88conv, which this report does
  // not follow; its boot sector is what makes the disk one.
  if (disk.fatBoot)
    noteUses(&read, 1, useFor(SectorUse::BootSector, VolumeKind::FatBoot, true), disk);
}
