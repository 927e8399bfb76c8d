// Findings on the sectors a volume reads, shared by the volumes' inspections.
#include "inspection.h"

// Keeps at most one finding per code: a later finding whose code is already listed is dropped even
// when its track or sector differ, so only the first place is reported.
void addOnce(std::vector<Finding>& findings, const Finding& finding) {
  for (const Finding& standing : findings) {
    if (standing.code == finding.code) return;
  }
  findings.push_back(finding);
}

// A read that found no record adds nothing; otherwise up to three findings are added, each placed
// by track, sector ID and record position.
void noteSectorFlags(const SectorRead& read, FileReport& file) {
  if (!read.found) return;
  if (hasDuplicateId(read)) {
    Finding finding;
    finding.code = Code::DuplicateId;
    finding.track = read.track;
    finding.sector = read.r;
    finding.record = read.record.position;
    addOnce(file.findings, finding);
  }
  if (read.record.status != 0) {
    Finding finding;
    finding.code = Code::FileBadStatus;
    finding.track = read.track;
    finding.sector = read.r;
    finding.record = read.record.position;
    finding.value = read.record.status;
    addOnce(file.findings, finding);
  }
  if (read.record.deleted != 0) {
    Finding finding;
    finding.code = Code::FileDeletedData;
    finding.track = read.track;
    finding.sector = read.r;
    finding.record = read.record.position;
    finding.value = read.record.deleted;
    addOnce(file.findings, finding);
  }
}

// Unlike addOnce, the check is on code, track and sector together, so each distinct lacking sector
// is listed once on the disk.
void noteMissingSector(const D88Image& image, const SectorRead& read, DiskReport& disk) {
  for (const Finding& standing : disk.findings) {
    if (standing.code == Code::SectorMissing && standing.track == read.track &&
        standing.sector == read.r)
      return;
  }
  Finding finding;
  finding.code = Code::SectorMissing;
  finding.track = read.track;
  finding.sector = read.r;
  // value: 0 the track is absent, 1 no record has the ID, 2 the record is shorter than asked;
  // value2: the bytes the record gave.
  if (read.found) {
    finding.value = 2;
    finding.record = read.record.position;
    finding.value2 = read.got;
  } else {
    const std::int32_t entry = image.trackEntry(read.track);
    // An entry of 0 or one past the selected disk's size means the track is absent (0); otherwise
    // the track exists but lacks the ID (1).
    finding.value = entry == 0 || entry > image.selectedDiskSize() ? 0 : 1;
  }
  disk.findings.push_back(finding);
}

void noteRun(const D88Image& image, const RunLog& log, std::int64_t fileOffset, Fill fill,
             FileReport& file, DiskReport& disk) {
  // A count above the array's size is clamped, so only the stored sectors are walked.
  const std::int32_t listed = log.count < RunLog::kMaxSectors ? log.count : RunLog::kMaxSectors;
  std::int64_t offset = fileOffset;
  for (std::int32_t k = 0; k < listed; ++k) {
    const SectorRead& read = log.sectors[k];
    // The first short sector ends the walk, and value is where its bytes start in the file: three
    // 256-byte sectors from offset 0, the second short, give 256. Flags of later sectors are not
    // noted.
    if (read.got < read.asked) {
      Finding finding;
      finding.code = Code::FileMissing;
      finding.track = read.track;
      finding.sector = read.r;
      finding.value = offset;
      finding.value2 = static_cast<std::int64_t>(fill);
      addOnce(file.findings, finding);
      noteMissingSector(image, read, disk);
      return;
    }
    noteSectorFlags(read, file);
    offset += read.asked;
  }
}
