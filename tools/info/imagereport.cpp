#include "imagereport.h"

#include <algorithm>

namespace {

bool anyDamage(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (severityOf(finding.code) == Severity::Damage) return true;
  }
  return false;
}

const TrackRecords* recordsOf(const DiskReport& disk, std::int32_t track) {
  for (const TrackRecords& records : disk.tracks) {
    if (records.track == track) return &records;
  }
  return nullptr;
}

// Whether a tool's run reads a record of the track that carries all of `flags` (0: any record),
// or the record at `position` when it is not -1.
bool anyRead(const TrackRecords* records, std::uint16_t flags, std::int32_t position = -1) {
  if (records == nullptr) return false;
  const std::uint16_t wanted = flags | kRecordRead;
  for (std::size_t k = 0; k < records->flags.size(); ++k) {
    if ((position < 0 || static_cast<std::int32_t>(k) == position) &&
        (records->flags[k] & wanted) == wanted)
      return true;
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
  for (const Finding& finding : disk.findings) {
    if (severityOf(finding.code) == Severity::Damage &&
        (disk.strict || !onUnreadSector(disk, finding)))
      return true;
  }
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

std::uint16_t recordFlagOf(Code code) {
  switch (code) {
  case Code::BadStatus:
    return kRecordBadStatus;
  case Code::DeletedData:
    return kRecordDeletedData;
  case Code::DuplicateId:
    return kRecordDuplicateId;
  case Code::LengthMismatch:
    return kRecordLengthMismatch;
  case Code::IdTrackMismatch:
    return kRecordIdTrackMismatch;
  case Code::CountMismatch:
    return kRecordCountMismatch;
  case Code::RecordPastDisk:
    return kRecordPastDisk;
  case Code::RecordCut:
    return kRecordCut;
  default:
    return 0;
  }
}

bool onUnreadSector(const DiskReport& disk, const Finding& finding) {
  // Track data no entry reaches is what no walk, and so no run, ever reads.
  if (finding.code == Code::TrackUnreached) return true;
  if (finding.track < 0) return false;
  const TrackRecords* records = recordsOf(disk, finding.track);
  if (finding.record < 0) {
    // The whole track: a run that asks for a sector it lacks reads it too, and a tool looking
    // for its volume there may find none because of it.
    return !std::binary_search(disk.tracksUsed.begin(), disk.tracksUsed.end(), finding.track);
  }
  const std::uint16_t flag = recordFlagOf(finding.code);
  // One finding stands for every record of its code on the track.
  if (flag != 0) return !anyRead(records, flag);
  return !anyRead(records, 0, finding.record);
}
