#include "inspectimage.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "byteorder.h"
#include "hostfs.h"
#include "inspection.h"

namespace {

// A chain of disks beyond the 64th is followed this far, and no further, to count them.
constexpr std::int32_t kMaxDisksCounted = 100000;
constexpr std::int64_t kMaxHeldOffset = INT32_MAX;

std::uint8_t header[D88Image::kDiskHeaderSize];

// What the chain of disk sizes leaves out: disks after the 64th, and bytes after the last disk.
void inspectChain(D88Image& image, ImageReport& report) {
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

// Which files share one folder when a tool writes them.
enum class Folders {
  PerDisk,  // d88vol and d88fat: one folder a disk ("000"...)
  AllInOne, // the same with -d: the current directory for every disk
  ByName,   // d88cpm: the folder the disk names ("DISK01"...), which disks may share
};

struct Place {
  std::size_t disk;
  std::size_t file;
};

// The key under which the host files the name, short enough to need no allocation of its own.
std::string nameKey(const std::string& name) {
  char key[kDosNameBuffer];
  hostNameKey(name.c_str(), key);
  return key;
}

// Marks each file a later one of the same folder and name replaces with `code`.
void markLater(ImageReport& report, VolumeKind kind, Folders folders, Code code) {
  std::unordered_map<std::string, Place> latest;
  latest.reserve(256);
  for (std::size_t d = 0; d < report.disks.size(); ++d) {
    DiskReport& disk = report.disks[d];
    if (folders == Folders::PerDisk) latest.clear();
    for (std::size_t f = 0; f < disk.files.size(); ++f) {
      const FileReport& file = disk.files[f];
      if (file.kind != kind || !isWritten(file)) continue;
      std::string key;
      if (folders == Folders::ByName) {
        key = file.folder;
        key += '/';
      }
      key += nameKey(file.hostName);
      const auto [at, fresh] = latest.emplace(std::move(key), Place{d, f});
      if (fresh) continue;
      const Place earlier = at->second;
      // With -d, a file the same disk replaces anyway is said once, as replaced.
      if (code != Code::ReplacedWithD || earlier.disk != d) {
        report.disks[earlier.disk].files[earlier.file].findings.push_back(
            makeFinding(code, disk.index, file.entry));
      }
      at->second = Place{d, f};
    }
  }
}

} // namespace

void markReplaced(ImageReport& report) {
  markLater(report, VolumeKind::Gaudi, Folders::PerDisk, Code::Replaced);
  markLater(report, VolumeKind::Gaudi, Folders::AllInOne, Code::ReplacedWithD);
  markLater(report, VolumeKind::Fat, Folders::PerDisk, Code::Replaced);
  markLater(report, VolumeKind::Fat, Folders::AllInOne, Code::ReplacedWithD);
  markLater(report, VolumeKind::Block, Folders::ByName, Code::Replaced);
}

void inspectImage(D88Image& image, const char* path, ImageReport& report) {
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
  resetFatBuffers();
  resetBlockBuffers();
  if (!image.readFailed()) inspectChain(image, report);
  if (report.diskCount == 0 && !image.readFailed())
    report.findings.push_back(makeFinding(Code::NoDisk));

  // d88fat loads every disk into buffers it never clears; what one leaves there matters only to
  // a FAT12 volume after it.
  const std::int32_t lastFat = lastFatDisk(image, report.diskCount);

  for (std::int32_t i = 0; i < report.diskCount && !image.readFailed(); ++i) {
    (void)image.selectDisk(i); // an index below diskCount always selects
    image.readAheadDisk();
    DiskReport disk;
    disk.index = i;
    disk.offset = image.diskStart(i);
    if (i > 0 && disk.offset == report.disks.back().offset) {
      const DiskReport& before = report.disks.back();
      disk.repeatOf = before.repeatOf >= 0 ? before.repeatOf : before.index;
    }
    (void)image.readImageBytes(disk.offset, header, D88Image::kDiskHeaderSize);
    inspectContainer(image, header, disk);
    if (disk.storedSize == 0 && disk.repeatOf < 0 && i + 1 < report.diskCount)
      disk.findings.insert(disk.findings.begin(),
                           makeFinding(Code::DiskSizeZero, report.diskCount - i - 1));
    if (report.size >= 0 && disk.offset + disk.storedSize > report.size) {
      disk.findings.insert(
          disk.findings.begin(),
          makeFinding(Code::DiskPastEnd, disk.offset + disk.storedSize - report.size));
    }
    inspectGaudi(image, disk);
    inspectBlock(image, disk);
    if (i <= lastFat) inspectFat(image, disk);
    inspectFatBoot(image, disk);
    report.disks.push_back(std::move(disk));
  }
  report.readFailed = image.readFailed();
  if (!report.readFailed) markReplaced(report);
  (void)image.open(nullptr);
}
