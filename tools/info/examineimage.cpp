#include "examineimage.h"

#include <cstdint>
#include <string>
#include <vector>

#include "byteorder.h"
#include "examination.h"
#include "runwrites.h"

namespace {

// A chain of disks beyond the 64th is followed this far, and no further, to count them.
constexpr std::int32_t kMaxDisksCounted = 100000;
constexpr std::int64_t kMaxHeldOffset = INT32_MAX;

std::uint8_t header[D88Image::kDiskHeaderSize];

// What the chain of disk sizes leaves out: disks after the 64th, and bytes after the last disk.
void examineChain(D88Image& image, ImageReport& report) {
  std::int64_t offset = image.chainEnd();
  if (offset > kMaxHeldOffset) {
    report.findings.push_back(makeFinding(Code::OffsetTooLarge, offset));
    return;
  }
  if (report.diskCount < D88Image::kMaxDisks) {
    if (offset < report.size)
      report.findings.push_back(makeFinding(Code::TrailingBytes, report.size - offset));
    return;
  }
  std::int32_t beyond = 0;
  bool endless = false;
  while (beyond < kMaxDisksCounted && offset <= kMaxHeldOffset &&
         image.readImageBytes(offset, header, D88Image::kDiskHeaderSize) ==
             D88Image::kDiskHeaderSize) {
    ++beyond;
    const std::uint32_t size = le32(header + D88Image::kDiskSizeOffset);
    if (size == 0) {
      endless = true;
      break;
    }
    offset += size;
  }
  if (beyond > 0)
    report.findings.push_back(makeFinding(Code::DisksBeyondLimit, beyond, endless ? 1 : 0));
  // Bytes after the last disk of the chain, too few for one more.
  if (!endless && offset <= kMaxHeldOffset && offset < report.size)
    report.findings.push_back(makeFinding(Code::TrailingBytes, report.size - offset));
}

// Marks each file of `kind` that a later one of its run writes over with `code`: by the folder
// each disk's files go to, or with `allInOne` (-d) all in one.
void markLater(ImageReport& report, VolumeKind kind, bool allInOne, Code code) {
  struct Place {
    std::size_t disk;
    std::size_t file;
    bool other; // in the disk's otherFiles
  };
  static const std::string kNoFolder;
  std::vector<Place> places;
  RunWrites writes(kHostNames);
  for (std::size_t d = 0; d < report.disks.size(); ++d) {
    DiskReport& disk = report.disks[d];
    // A tool's files of one disk stand in one of the two lists, in the order it writes them.
    for (bool other : {false, true}) {
      std::vector<FileReport>& files = other ? disk.otherFiles : disk.files;
      for (std::size_t f = 0; f < files.size(); ++f) {
        const FileReport& file = files[f];
        if (file.kind != kind || !isWritten(file)) continue;
        const std::int64_t earlier = writes.write(allInOne ? kNoFolder : file.folder, file.hostName,
                                                  static_cast<std::int64_t>(places.size()));
        places.push_back(Place{d, f, other});
        if (earlier == RunWrites::kNone) continue;
        const Place at = places[static_cast<std::size_t>(earlier)];
        // With -d, a file the same disk replaces anyway is said once, as replaced.
        if (code != Code::ReplacedWithD || at.disk != d) {
          const Finding finding = makeFinding(code, disk.index, file.entry);
          DiskReport& earlierDisk = report.disks[at.disk];
          if (at.other) {
            earlierDisk.otherFiles[at.file].findings.push_back(finding);
          } else {
            earlierDisk.files[at.file].findings.push_back(finding);
          }
        }
      }
    }
  }
}

} // namespace

void markReplaced(ImageReport& report) {
  markLater(report, VolumeKind::Gaudi, false, Code::Replaced);
  markLater(report, VolumeKind::Gaudi, true, Code::ReplacedWithD);
  markLater(report, VolumeKind::Fat, false, Code::Replaced);
  markLater(report, VolumeKind::Fat, true, Code::ReplacedWithD);
  // d88cpm has no -d: its disks name their folders, which they may share.
  markLater(report, VolumeKind::Block, false, Code::Replaced);
}

void examineImage(D88Image& image, const char* path, ImageReport& report, bool strict) {
  report = ImageReport();
  report.path = path;
  report.opened = image.open(path);
  if (!report.opened) return;
  report.size = image.imageSize();
  report.diskCount = image.diskCount();
  if (report.size < 0) {
    // Without the file's size, neither its end nor what lies past it can be told.
    report.readFailed = true;
    (void)image.open(nullptr);
    return;
  }
  resetFatRun();
  resetBlockRun();
  if (!image.readFailed()) examineChain(image, report);
  if (report.diskCount == 0 && !image.readFailed())
    report.findings.push_back(makeFinding(Code::NoDisk));

  for (std::int32_t i = 0; i < report.diskCount && !image.readFailed(); ++i) {
    (void)image.selectDisk(i); // an index below diskCount always selects
    image.readAheadDisk();
    DiskReport disk;
    disk.index = i;
    disk.strict = strict;
    disk.offset = image.diskStart(i);
    if (i > 0 && disk.offset == report.disks.back().offset) {
      const DiskReport& before = report.disks.back();
      disk.repeatOf = before.repeatOf >= 0 ? before.repeatOf : before.index;
    }
    (void)image.readImageBytes(disk.offset, header, D88Image::kDiskHeaderSize);
    examineContainer(image, header, disk);
    if (disk.storedSize == 0 && disk.repeatOf < 0 && i + 1 < report.diskCount)
      disk.findings.insert(disk.findings.begin(),
                           makeFinding(Code::DiskSizeZero, report.diskCount - i - 1));
    if (report.size >= 0 && disk.offset + disk.storedSize > report.size) {
      disk.findings.insert(
          disk.findings.begin(),
          makeFinding(Code::DiskPastEnd, disk.offset + disk.storedSize - report.size));
    }
    examineGaudi(image, disk);
    examineBlock(image, disk);
    examineFat(image, disk);
    examineFatBoot(image, disk);
    markReadRecords(disk);
    report.disks.push_back(std::move(disk));
  }
  report.readFailed = image.readFailed();
  finishRanges(report);
  if (!report.readFailed) markReplaced(report);
  (void)image.open(nullptr);
}
