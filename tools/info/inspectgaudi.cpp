// GAUDI volumes, read by d88vol's own volume code.
#include <cstdio>

#include "gaudidirectory.h"
#include "hostfs.h"
#include "inspection.h"

namespace {

// File-scope buffers shared by every call; each inspection overwrites them.
std::uint8_t directory[gaudi::kDirectorySize];
std::uint8_t fileData[gaudi::kMaxFileSize];

} // namespace

void inspectGaudi(D88Image& image, DiskReport& disk) {
  useSectorRange(image, gaudi::kSectorRange);
  RunLog log;
  const std::int32_t delivered = readGaudiDirectory(image, directory, &log);
  // Leaves the disk as it was when the bytes are no GAUDI directory.
  if (!isGaudiDirectory(directory)) return;
  disk.gaudi = true;
  disk.gaudiLetter = gaudiDiskLetter(directory);
  noteDirectoryRead(image, log, delivered, gaudi::kDirectorySize, Fill::Zeros, disk);

  char folder[8];
  // The disk's index as three digits, e.g. disk 7 gives "007".
  std::snprintf(folder, sizeof folder, "%03d", disk.index);
  disk.files.reserve(disk.files.size() + gaudi::kSlotCount);
  GaudiFile file;
  // nextGaudiFile fills `file` and moves `slot` on, ending the loop when it returns false.
  for (int slot = 0; nextGaudiFile(directory, slot, file);) {
    FileReport report = fileNamed(VolumeKind::Gaudi, file.slot, file.storedName, folder);
    report.size = file.size;
    report.dated = true;
    report.when = decodeDosDateTime(file.entry);
    report.attr = file.entry.attr;
    report.track = file.track;
    report.sector = file.sector;
    report.extracted = isExtractable(file.entry.attr);
    // A file that is not extracted is never read, so it carries no sector findings.
    if (!report.extracted) {
      Finding finding;
      finding.code = Code::NotExtracted;
      report.findings.push_back(finding);
    } else {
      // A refused name is only noted: the file's sectors are still read and checked.
      if (hostRefusesName(report.hostName.c_str())) {
        Finding finding;
        finding.code = Code::NameRefused;
        report.findings.push_back(finding);
      }
      (void)readGaudiFile(image, file, fileData, &log);
      noteRun(image, log.sectors, listedSectors(log), 0, Fill::Zeros, report, disk);
    }
    disk.files.push_back(std::move(report));
  }
}
