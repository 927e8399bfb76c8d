#include "inspectimage.h"

#include <cstdint>
#include <map>
#include <string>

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

std::string keyOf(const std::string& folder, const std::string& name) {
  std::string key(name.size() + 1, '\0');
  hostNameKey(name.c_str(), key.data());
  key.resize(name.size());
  return folder + "/" + key;
}

struct Place {
  std::size_t disk;
  std::size_t file;
};

// Marks each file a later one of the same key replaces with `code`, by the kinds given.
void markLater(ImageReport& report, VolumeKind kind, bool acrossDisks, Code code) {
  std::map<std::string, Place> latest;
  for (std::size_t d = 0; d < report.disks.size(); ++d) {
    DiskReport& disk = report.disks[d];
    for (std::size_t f = 0; f < disk.files.size(); ++f) {
      const FileReport& file = disk.files[f];
      if (file.kind != kind || !isWritten(file)) continue;
      const std::string key = keyOf(acrossDisks ? "" : file.folder, file.hostName);
      const auto [at, fresh] = latest.emplace(key, Place{d, f});
      if (!fresh) {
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
}

} // namespace

void markReplaced(ImageReport& report) {
  markLater(report, VolumeKind::Gaudi, false, Code::Replaced);
  markLater(report, VolumeKind::Gaudi, true, Code::ReplacedWithD);
  markLater(report, VolumeKind::Fat, false, Code::Replaced);
  markLater(report, VolumeKind::Fat, true, Code::ReplacedWithD);
  // d88cpm's folders are named by the disks themselves: two disks may share one.
  markLater(report, VolumeKind::Block, false, Code::Replaced);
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
    inspectFat(image, disk);
    inspectFatBoot(image, disk);
    report.disks.push_back(std::move(disk));
  }
  report.readFailed = image.readFailed();
  if (!report.readFailed) markReplaced(report);
  (void)image.open(nullptr);
}
