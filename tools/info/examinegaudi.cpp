// GAUDI volumes, as d88vol's run model reads them.
#include "diskfolder.h"
#include "examination.h"
#include "gaudirun.h"

namespace {

// One run and one log at file scope serve every disk this examines, so each call reads its disk
// through the same GaudiRun object and reuses the same log.
GaudiRun run(kHostNames);
RunLog log;

} // namespace

void examineGaudi(D88Image& image, DiskReport& disk) {
  useSectorRange(image, gaudi::kSectorRange);
  // The sectors the read listed are noted before the check below, so a disk without a GAUDI volume
  // still has those sectors' use recorded, with `volume` passed along to say which case it is.
  const bool volume = run.readDisk(image, &log);
  noteUses(log.sectors, listedSectors(log), useFor(SectorUse::Directory, VolumeKind::Gaudi, volume),
           disk);
  if (!volume) return;
  disk.gaudi = true;
  disk.gaudiLetter = run.diskLetter();
  noteDirectoryRead(image, log, run.directoryBytes(), gaudi::kDirectorySize, Fill::Zeros, disk);

  char folder[kDiskFolderSize];
  diskFolderName(disk.index, folder);
  // Room for one more report per directory slot, on top of any the disk's report already holds.
  disk.files.reserve(disk.files.size() + gaudi::kSlotCount);
  GaudiRunFile listed;
  while (run.nextFile(listed)) {
    const GaudiFile& file = listed.file;
    FileReport report =
        fileNamed(VolumeKind::Gaudi, file.slot, file.storedName, listed.hostName, folder);
    report.size = file.size;
    report.dated = true;
    report.when = decodeDosDateTime(file.entry);
    report.attr = file.entry.attr;
    report.track = file.track;
    report.sector = file.sector;
    report.extracted = listed.written;
    noteDate(report);
    if (!listed.written) {
      report.findings.push_back(makeFinding(Code::NotExtracted));
    } else {
      if (listed.refused) report.findings.push_back(makeFinding(Code::NameRefused));
      (void)run.readFile(image, listed, &log);
      // disk.files.size() is the index this report takes at the push_back below, so each sector
      // use noted here points at this file.
      noteUses(log.sectors, listedSectors(log), fileUse(VolumeKind::Gaudi, true, disk.files.size()),
               disk);
      // d88vol zeroes all it did not read whole, a short record's bytes too.
      const std::int64_t unread = noteRun(image, log.sectors, listedSectors(log), 0, file.size,
                                          false, Fill::Zeros, report, disk);
      noteUnread(unread, file.size, RangeKind::Zeros, report);
    }
    disk.files.push_back(std::move(report));
  }
}
