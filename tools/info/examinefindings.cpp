// Findings on the sectors a volume reads, shared by the volumes' examinations.
#include "examination.h"

#include <algorithm>
#include <ctime>

#include "hostfs.h"

namespace {

// A finding on the sector a read found.
Finding atSector(Code code, const SectorRead& read, std::int64_t value) {
  // The finding carries the track and R that the read asked for, and the position of the record it
  // found.
  Finding finding = makeFinding(code, value);
  finding.track = read.track;
  finding.sector = read.r;
  finding.record = read.record.position;
  return finding;
}

} // namespace

// These are the three host functions through which stored names become host file names, as
// FatRun's construction takes them.
const HostNameRule kHostNames = {hostFileName, hostRefusesName, hostNameKey};

FileReport fileNamed(VolumeKind kind, std::int32_t entry, const char* storedName,
                     const char* hostName, const char* folder) {
  FileReport file;
  file.kind = kind;
  file.entry = entry;
  file.storedName = storedName;
  file.hostName = hostName;
  file.folder = folder;
  return file;
}

// Each code is kept at most once per list. A later finding with the same code is dropped even when
// its track, sector or values differ, so the first one stands.
void addOnce(std::vector<Finding>& findings, const Finding& finding) {
  for (const Finding& standing : findings) {
    if (standing.code == finding.code) return;
  }
  findings.push_back(finding);
}

// Only a read that found its sector has flags to note. Each kind of trouble is noted once per
// file, at the first sector that shows it.
void noteSectorFlags(const SectorRead& read, FileReport& file) {
  if (!read.found) return;
  if (hasDuplicateId(read)) addOnce(file.findings, atSector(Code::DuplicateId, read, 0));
  if (read.record.status != 0)
    addOnce(file.findings, atSector(Code::FileBadStatus, read, read.record.status));
  if (read.record.deleted != 0)
    addOnce(file.findings, atSector(Code::FileDeletedData, read, read.record.deleted));
  const std::int32_t other = trackSharedWith(read);
  if (other >= 0) addOnce(file.findings, atSector(Code::FileTrackShared, read, other));
  std::int64_t offset = 0;
  std::int64_t length = 0;
  // The finding's value is the offset and its value2 is the length that unreachedCopy reports.
  if (unreachedCopy(read, offset, length)) {
    Finding finding = atSector(Code::FileTrackUnreached, read, offset);
    finding.value2 = length;
    addOnce(file.findings, finding);
  }
}

// The sector's flags become findings. Each kind of trouble also becomes a range over the file's
// bytes [fileOffset, fileOffset + length), with fileEnd given to addRange as the file's end.
void noteSectorBytes(const SectorRead& read, std::int64_t fileOffset, std::int64_t length,
                     std::int64_t fileEnd, FileReport& file) {
  noteSectorFlags(read, file);
  if (!read.found) return;
  ByteRange range;
  range.offset = fileOffset;
  range.length = length;
  if (read.record.status != 0) {
    range.what = RangeKind::BadStatus;
    range.value = read.record.status;
    addRange(file.ranges, range, fileEnd);
  }
  if (read.record.deleted != 0) {
    range.what = RangeKind::DeletedData;
    range.value = read.record.deleted;
    addRange(file.ranges, range, fileEnd);
  }
  // The shared and unreached ranges carry no value. Clearing it keeps the status or deleted mark
  // set above from passing into them.
  range.value = 0;
  if (trackSharedWith(read) >= 0) {
    range.what = RangeKind::TrackShared;
    addRange(file.ranges, range, fileEnd);
  }
  std::int64_t unreachedOffset = 0;
  std::int64_t unreachedLength = 0;
  // The range spans all the given bytes, not just the unreached copy's offset and length.
  if (unreachedCopy(read, unreachedOffset, unreachedLength)) {
    range.what = RangeKind::TrackUnreached;
    addRange(file.ranges, range, fileEnd);
  }
}

// One range of the given kind runs from `from` up to fileEnd.
void noteUnread(std::int64_t from, std::int64_t fileEnd, RangeKind what, FileReport& file) {
  ByteRange range;
  range.offset = from;
  range.length = fileEnd - from;
  range.what = what;
  addRange(file.ranges, range, fileEnd);
}

namespace {

// The file of `disk`'s volume of `kind` at directory entry `entry`, or whose chain has the
// cluster `cluster`; null when none. Entries a tool lists on a disk of another kind are no files
// of that disk: bytes from there are the disk's alone.
const FileReport* sourceFile(const DiskReport& disk, VolumeKind kind, std::int32_t entry,
                             std::int32_t cluster) {
  // Only disk.files is searched, not otherFiles. A cluster below zero makes the match by entry
  // number instead, and the first file that matches wins.
  for (const FileReport& file : disk.files) {
    if (file.kind != kind) continue;
    if (cluster >= 0
            ? std::find(file.clusters.begin(), file.clusters.end(), cluster) != file.clusters.end()
            : file.entry == entry)
      return &file;
  }
  return nullptr;
}

} // namespace

// A range's source disk is looked up by index among all of report.disks, so every disk must
// already be examined. Ranges whose kind has no source, or whose source disk index is out of
// range, are left as they are. The rest get the source file's entry and stored name, or -1 and an
// empty name when no file matches.
void finishRanges(ImageReport& report) {
  for (DiskReport& disk : report.disks) {
    for (std::vector<FileReport>* files : {&disk.files, &disk.otherFiles}) {
      for (FileReport& file : *files) {
        for (ByteRange& range : file.ranges) {
          if (!rangeKindInfo(range.what).hasSource || range.sourceDisk < 0 ||
              range.sourceDisk >= static_cast<std::int32_t>(report.disks.size()))
            continue;
          const FileReport* source =
              sourceFile(report.disks[static_cast<std::size_t>(range.sourceDisk)], file.kind,
                         range.sourceEntry, range.sourceCluster);
          range.sourceEntry = source != nullptr ? source->entry : -1;
          range.sourceName = source != nullptr ? source->storedName : std::string();
        }
        // Each file's ranges are merged once their sources are named.
        mergeRanges(file.ranges);
      }
    }
  }
}

// The disk gets at most one SectorMissing per track and R. A read that found its ID counts as
// short and records the bytes it got. Otherwise the track is absent when its entry is 0 or lies
// past the selected disk's size, and in any other case no ID matched.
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
  if (read.found) {
    finding.value = static_cast<std::int64_t>(MissingReason::Short);
    finding.record = read.record.position;
    finding.value2 = read.got;
  } else {
    const std::int32_t entry = image.trackEntry(read.track);
    finding.value = static_cast<std::int64_t>(entry == 0 || entry > image.selectedDiskSize()
                                                  ? MissingReason::TrackAbsent
                                                  : MissingReason::NoSuchId);
  }
  disk.findings.push_back(finding);
}

// The reads are walked in order and each whole sector's bytes are noted; the walk stops at the
// first short read. It returns where the run's bytes for the file end. Example: 256-byte reads
// from offset 0, the third getting 100 with shortBytesStand, note 100 bytes of that third read and
// return 512 + 100 = 612. With no short read it returns fileOffset plus every asked count.
std::int64_t noteRun(const D88Image& image, const SectorRead* sectors, std::int32_t count,
                     std::int64_t fileOffset, std::int64_t fileSize, bool shortBytesStand,
                     Fill fill, FileReport& file, DiskReport& disk) {
  std::int64_t offset = fileOffset;
  for (std::int32_t k = 0; k < count; ++k) {
    const SectorRead& read = sectors[k];
    if (read.got < read.asked) {
      const std::int32_t kept = shortBytesStand && read.got > 0 ? read.got : 0;
      if (kept > 0) noteSectorBytes(read, offset, kept, fileSize, file);
      const std::int64_t unread = offset + kept;
      // FileMissing is noted only when the file's size reaches past the kept bytes, but the sector
      // is noted missing on the disk either way.
      if (unread < fileSize) {
        Finding finding;
        finding.code = Code::FileMissing;
        finding.track = read.track;
        finding.sector = read.r;
        finding.value = unread;
        finding.value2 = static_cast<std::int64_t>(fill);
        addOnce(file.findings, finding);
      }
      noteMissingSector(image, read, disk);
      return unread;
    }
    noteSectorBytes(read, offset, read.asked, fileSize, file);
    offset += read.asked;
  }
  return offset;
}

void noteDirectoryRead(const D88Image& image, const RunLog& log, std::int32_t delivered,
                       std::int32_t size, Fill fill, DiskReport& disk) {
  // The last listed read is taken as where the directory read stopped, so log.count must be at
  // least 1 whenever delivered falls short.
  if (delivered >= size) return;
  disk.findings.push_back(
      makeFinding(Code::DirectoryShort, delivered, static_cast<std::int64_t>(fill)));
  noteMissingSector(image, log.sectors[log.count - 1], disk);
}

void noteDate(FileReport& file) {
  if (!file.dated || !file.extracted) return;
  // Date and time words of 0 (1980/00/00 00:00:00), which many disks hold for "no date", say
  // plainly enough that the date is no real one: noted on every such file, they would bury the
  // rest.
  const DosDateTime& when = file.when;
  if (when.year == 1980 && when.month == 0 && when.day == 0 && when.hour == 0 && when.minute == 0 &&
      when.second == 0)
    return;
  // fileStamp returns the time and fills in the date that time carries back. A stamp of -1 notes
  // nothing, and a carried date that differs from the stored one is noted as out of range with the
  // stamp.
  DosDateTime carried;
  const std::time_t stamp = fileStamp(file.when, carried);
  if (stamp == static_cast<std::time_t>(-1)) return;
  if (carried.year == when.year && carried.month == when.month && carried.day == when.day &&
      carried.hour == when.hour && carried.minute == when.minute && carried.second == when.second)
    return;
  file.findings.push_back(makeFinding(Code::DateOutOfRange, static_cast<std::int64_t>(stamp)));
}

SectorUseRecord useFor(SectorUse use, VolumeKind kind, bool volume) {
  SectorUseRecord why;
  why.use = use;
  why.kind = kind;
  why.volume = volume;
  return why;
}

// This is a file-bytes use tagged with the file's index in its list and whether it belongs to the
// disk's other kind.
SectorUseRecord fileUse(VolumeKind kind, bool volume, std::size_t file, bool other) {
  SectorUseRecord why = useFor(SectorUse::FileBytes, kind, volume);
  why.other = other;
  why.file = static_cast<std::int32_t>(file);
  return why;
}

// Each read gets one use record with its track and R. The record is -1 when the read found
// nothing, so markReadRecords still counts the track but flags no record.
void noteUses(const SectorRead* sectors, std::int32_t count, const SectorUseRecord& why,
              DiskReport& disk) {
  for (std::int32_t k = 0; k < count; ++k) {
    const SectorRead& read = sectors[k];
    SectorUseRecord use = why;
    use.track = static_cast<std::int16_t>(read.track);
    use.sector = static_cast<std::uint8_t>(read.r);
    use.record = static_cast<std::int16_t>(read.found ? read.record.position : -1);
    disk.uses.push_back(use);
  }
}

// Every record that a use names is flagged as read, and each track with at least one use is listed
// in ascending order. Uses with a track out of range are skipped, and a record index past the
// track's flags is ignored.
void markReadRecords(DiskReport& disk) {
  std::vector<TrackRecords*> byTrack(D88Image::kTrackCount, nullptr);
  for (TrackRecords& track : disk.tracks)
    byTrack[static_cast<std::size_t>(track.track)] = &track;
  std::vector<bool> used(D88Image::kTrackCount, false);
  for (const SectorUseRecord& use : disk.uses) {
    if (use.track < 0 || use.track >= D88Image::kTrackCount) continue;
    used[static_cast<std::size_t>(use.track)] = true;
    if (use.record < 0) continue;
    TrackRecords* track = byTrack[static_cast<std::size_t>(use.track)];
    if (track != nullptr && static_cast<std::size_t>(use.record) < track->flags.size())
      track->flags[static_cast<std::size_t>(use.record)] |= kRecordRead;
  }
  for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
    if (used[static_cast<std::size_t>(t)]) disk.tracksUsed.push_back(t);
  }
}
