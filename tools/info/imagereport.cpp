#include "imagereport.h"

namespace {

bool anyDamage(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (severityOf(finding.code) == Severity::Damage) return true;
  }
  return false;
}

} // namespace

const char* kindName(VolumeKind kind) {
  switch (kind) {
  case VolumeKind::Gaudi:
    return "gaudi";
  case VolumeKind::Block:
    return "block";
  case VolumeKind::Fat:
    return "fat";
  case VolumeKind::FatBoot:
    return "fat-boot";
  }
  return "";
}

bool isWritten(const FileReport& file) {
  if (!file.extracted) return false;
  for (const Finding& finding : file.findings) {
    if (finding.code == Code::NameRefused || finding.code == Code::RunEnded) return false;
  }
  return true;
}

bool isDamaged(const FileReport& file) { return file.fits && anyDamage(file.findings); }

bool isDamaged(const DiskReport& disk) {
  if (anyDamage(disk.findings)) return true;
  for (const FileReport& file : disk.files) {
    if (isDamaged(file)) return true;
  }
  return false;
}

bool isDamaged(const ImageReport& image) {
  if (anyDamage(image.findings)) return true;
  for (const DiskReport& disk : image.disks) {
    if (isDamaged(disk)) return true;
  }
  return false;
}

bool onUnreadSector(const DiskReport& disk, const Finding& finding) {
  (void)disk;
  (void)finding;
  return false;
}
