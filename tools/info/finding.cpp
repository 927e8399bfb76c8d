#include "finding.h"

namespace {

struct CodeInfo {
  Code code;
  const char* name;
  Severity severity;
  const char* meaning;
  const char* valueName; // the finding's value and value2 in the JSON report; null when unused
  const char* value2Name;
};

// One row per code, in the order of the enumeration; the names are part of the reports' format
// and never change.
constexpr CodeInfo kCodes[] = {
    {Code::DisksBeyondLimit, "disks-beyond-64", Severity::Damage,
     "disks after the 64th, which no tool reads", "disks", "endless"},
    {Code::DiskSizeZero, "disk-size-zero", Severity::Damage,
     "a disk size of 0: the chain of disks repeats this disk to the 64th", "repeats", nullptr},
    {Code::DiskPastEnd, "disk-past-end", Severity::Damage,
     "the disk's size runs past the end of the file", "bytesPastEnd", nullptr},
    {Code::TrailingBytes, "trailing-bytes", Severity::Note,
     "bytes after the last disk, too few for a disk header, that no tool reads", "bytes", nullptr},
    {Code::OffsetTooLarge, "offset-too-large", Severity::Damage,
     "the chain of disks points beyond 2 GiB, where no tool follows it", "offset", nullptr},
    {Code::TrackBeyondDisk, "track-beyond-disk", Severity::Damage,
     "a track entry beyond the disk's size: the track is never read", "entry", nullptr},
    {Code::RecordPastDisk, "record-past-disk", Severity::Damage,
     "sector records run past the disk's end", nullptr, nullptr},
    {Code::CountMismatch, "count-mismatch", Severity::Damage,
     "the sector counts of the track's records disagree", "stated", "walked"},
    {Code::LengthMismatch, "length-mismatch", Severity::Damage,
     "a data length that is not 128 << N", "dataLength", "nominal"},
    {Code::DuplicateId, "duplicate-id", Severity::Damage,
     "two records of a track with one ID: only the first is ever read", nullptr, nullptr},
    {Code::IdTrackMismatch, "id-track-mismatch", Severity::Damage,
     "an ID whose C or H differ from the track's", "c", "h"},
    {Code::BadStatus, "bad-status", Severity::Damage,
     "a sector whose controller status is not 0 (a CRC error or the like); on a file, one its "
     "bytes come from",
     "status", nullptr},
    {Code::DeletedData, "deleted-data", Severity::Damage,
     "a sector marked as deleted data; on a file, one its bytes come from", "mark", nullptr},
    {Code::RecordCut, "record-cut", Severity::Damage, "a record cut off by the end of the file",
     nullptr, nullptr},
    {Code::TrackTooLong, "track-too-long", Severity::Damage,
     "more records than a track can hold: the walk gives up", "records", nullptr},
    {Code::SectorMissing, "sector-missing", Severity::Damage,
     "a sector the volume needs is not on its track, or is cut short; on a file, from where its "
     "bytes are not read, and what stands in their place",
     "reason", "bytesGiven"},
    {Code::DirectoryShort, "directory-short", Severity::Damage,
     "directory sectors that are not delivered", "bytesDelivered", "fill"},
    {Code::TableShort, "table-short", Severity::Damage,
     "allocation table sectors that are not delivered: d88fat uses what an earlier disk left",
     "bytesDelivered", nullptr},
    {Code::NotExtracted, "not-extracted", Severity::Note,
     "a volume label or a directory: listed, not written", nullptr, nullptr},
    {Code::NameRefused, "name-refused", Severity::Damage,
     "a name the host refuses: the file cannot be written", nullptr, nullptr},
    {Code::Replaced, "replaced", Severity::Note,
     "a later entry of the same name replaces this file", "byDisk", "byEntry"},
    {Code::ReplacedWithD, "replaced-with-d", Severity::Note,
     "with -d, a later disk's file of the same name replaces this one", "byDisk", "byEntry"},
    {Code::EntryStale, "entry-stale", Severity::Damage,
     "the entry stands in directory bytes an earlier disk left", nullptr, nullptr},
    {Code::FileMissing, "sector-missing", Severity::Damage,
     "a sector the volume needs is not on its track, or is cut short; on a file, from where its "
     "bytes are not read, and what stands in their place",
     "fromByte", "fill"},
    {Code::FileBadStatus, "bad-status", Severity::Damage,
     "a sector whose controller status is not 0 (a CRC error or the like); on a file, one its "
     "bytes come from",
     "status", nullptr},
    {Code::FileDeletedData, "deleted-data", Severity::Damage,
     "a sector marked as deleted data; on a file, one its bytes come from", "mark", nullptr},
    {Code::ChainLinkOutOfRange, "link-out-of-range", Severity::Damage,
     "a link of the cluster chain leaves the disk: the file ends before it", "link", nullptr},
    {Code::ChainLoop, "chain-loop", Severity::Damage,
     "the cluster chain comes back to a cluster it has passed: the file ends there", "cluster",
     nullptr},
    {Code::StartOutOfRange, "start-out-of-range", Severity::Damage,
     "the first cluster is beyond the disk: the file is written empty", "cluster", nullptr},
    {Code::ChainShort, "chain-short", Severity::Damage,
     "the chain ends before the size: the rest comes from the clusters after it on the disk",
     "clusters", "clustersNeeded"},
    {Code::ChainLong, "chain-long", Severity::Damage,
     "the chain runs past the size: the file is written longer than its size", "bytesWritten",
     "size"},
    {Code::ChainThroughFree, "chain-through-free", Severity::Damage,
     "the chain passes a cluster the table marks free", "cluster", nullptr},
    {Code::ClusterShared, "cluster-shared", Severity::Damage,
     "a cluster another file's chain uses too", "cluster", "withEntry"},
    {Code::ClusterReserved, "cluster-reserved", Severity::Damage,
     "a cluster of the allocation table's or the directory's own sectors", "cluster", nullptr},
    {Code::ClusterBeyondDisk, "cluster-beyond-disk", Severity::Damage,
     "a cluster past the disk's last sector: written as zero bytes", "cluster", nullptr},
    {Code::TableStale, "table-stale", Severity::Damage,
     "the chain follows table bytes an earlier disk left", "entry", nullptr},
    {Code::BlockBeyondTracks, "block-beyond-tracks", Severity::Damage,
     "a block beyond the disk's tracks", "block", "track"},
    {Code::BlockInDirectory, "block-in-directory", Severity::Damage,
     "a directory block used as data", "block", nullptr},
    {Code::BlockShared, "block-shared", Severity::Damage, "a block another file uses too", "block",
     "withEntry"},
    {Code::RunEnded, "run-ended", Severity::Damage,
     "d88fat ends its run at an earlier file whose name the host refuses: this file is never "
     "written",
     "byDisk", "byEntry"},
    {Code::NoDisk, "no-disk", Severity::Damage,
     "the file holds no whole disk header: no tool reads anything from it", nullptr, nullptr},
};

constexpr bool rowsInOrder() {
  for (int i = 0; i < static_cast<int>(sizeof kCodes / sizeof kCodes[0]); ++i) {
    if (static_cast<int>(kCodes[i].code) != i) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "one row per code, in the order of the enumeration");
static_assert(sizeof kCodes / sizeof kCodes[0] == static_cast<int>(Code::NoDisk) + 1,
              "a row for every code");

const CodeInfo& infoOf(Code code) { return kCodes[static_cast<int>(code)]; }

} // namespace

const char* codeName(Code code) { return infoOf(code).name; }
Severity severityOf(Code code) { return infoOf(code).severity; }
const char* codeMeaning(Code code) { return infoOf(code).meaning; }
const char* valueName(Code code) { return infoOf(code).valueName; }
const char* value2Name(Code code) { return infoOf(code).value2Name; }

const char* fillName(Fill fill) {
  switch (fill) {
  case Fill::Zeros:
    return "zeros";
  case Fill::EarlierBytes:
    return "earlier-bytes";
  case Fill::NothingYet:
    return "nothing-yet";
  }
  return "";
}
