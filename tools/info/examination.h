// The examination of one image, part by part: d88info's reading of an image into an ImageReport.
//
// Every verdict on a volume comes from the run model the extracting tool carries out itself
// (gaudirun.h, fatrun.h, blockrun.h), through the same reader calls; the reader's logs
// (sectorlog.h) tell how each sector of those calls went. Nothing here writes a file or prints.
#ifndef D88_INFO_EXAMINATION_H
#define D88_INFO_EXAMINATION_H

#include <cstdint>

#include "d88image.h"
#include "hostnamerule.h"
#include "imagereport.h"
#include "sectorlog.h"

// The host's name rule, which the run models are given.
extern const HostNameRule kHostNames;

// d88fat and d88cpm carry their buffers from disk to disk within one run (they are never
// cleared), so what they write for a sector a disk does not deliver depends on the disks before.
// The examination carries out their run models, buffers and all; these start them afresh.
void resetFatRun();
void resetBlockRun();

// The disk's header facts and its tracks and records (the selected disk, `header` its 688 bytes).
void examineContainer(D88Image& image, const std::uint8_t* header, DiskReport& disk);
// True when the last disk examineContainer walked has a later record with the read's ID on its
// track: the read got the first, which may not be the sector's true data.
bool hasDuplicateId(const SectorRead& read);
// The other track whose walk, on the last disk examineContainer walked, reaches records of the
// read's track's own IDs, while the read's track's walk reaches records of the other's: the two
// tracks' data are mixed, and what the read got may be the other track's. -1 when there is none.
std::int32_t trackSharedWith(const SectorRead& read);
// True when a run of sector records that no track of that disk reaches holds the read's ID too:
// the read may have got a copy while the sector's own data lie there. `offset` (from the disk's
// start) and `length` tell the run.
bool unreachedCopy(const SectorRead& read, std::int64_t& offset, std::int64_t& length);

// Each reads the selected disk as its tool does and, when the disk is of that kind, adds its
// files and findings to `disk`.
void examineGaudi(D88Image& image, DiskReport& disk);
void examineBlock(D88Image& image, DiskReport& disk);
void examineFat(D88Image& image, DiskReport& disk);
void examineFatBoot(D88Image& image, DiskReport& disk);

// A file of `kind` at directory entry `entry` with the name as stored, the name the tool
// creates for it (the host's "/" rule) and the folder it writes it into.
FileReport fileNamed(VolumeKind kind, std::int32_t entry, const char* storedName,
                     const char* hostName, const char* folder);

// Marks the files that a later file of the same run writes over: of the same host name in the
// same folder, and with -d across disks; once every disk is examined. Every file a tool writes
// counts, on disks of its kind or not.
void markReplaced(ImageReport& report);

// Findings on a run of sectors that bring `file` bytes from `fileOffset` on: a status byte or a
// deleted-data mark on a sector read, and the sector that stopped the run (sector-missing on the
// disk, and on the file when the bytes it did not deliver hold some of the file's first
// `fileSize` bytes, with `fill` telling what stands in their place). With `shortBytesStand` (a
// tool that leaves in its buffer the bytes a short record copied) those bytes count as read.
// `sectors` are the first `count` sectors of a run's log that bring the file bytes. Each sector
// with a status byte or a deleted-data mark gives the file a range of the bytes it brought.
// Yields the offset in the file of the first byte the run did not deliver (the end of the run's
// bytes when it delivered them all): what stands from there on is the caller's to say.
std::int64_t noteRun(const D88Image& image, const SectorRead* sectors, std::int32_t count,
                     std::int64_t fileOffset, std::int64_t fileSize, bool shortBytesStand,
                     Fill fill, FileReport& file, DiskReport& disk);
// The sectors of a run's log that it lists: all it asked for, up to RunLog::kMaxSectors.
inline std::int32_t listedSectors(const RunLog& log) {
  return log.count < RunLog::kMaxSectors ? log.count : RunLog::kMaxSectors;
}
// The same for one sector read whole.
void noteSectorFlags(const SectorRead& read, FileReport& file);
// The same, for `length` bytes the sector brought the file at `fileOffset`: with a range of them
// for a status byte or a deleted-data mark (none of it past `fileEnd`).
void noteSectorBytes(const SectorRead& read, std::int64_t fileOffset, std::int64_t length,
                     std::int64_t fileEnd, FileReport& file);
// A range of the file's bytes [from, fileEnd) that the tool does not read, where what stands is
// the same throughout (zero bytes, say).
void noteUnread(std::int64_t from, std::int64_t fileEnd, RangeKind what, FileReport& file);
// Names the files whose bytes stand in ranges an earlier disk left, and joins each file's ranges,
// once every disk is examined.
void finishRanges(ImageReport& report);
// The disk's sector-missing finding for a read that came back short, once per sector.
void noteMissingSector(const D88Image& image, const SectorRead& read, DiskReport& disk);
// The disk's directory-short finding, when the directory read delivered fewer than `size` bytes,
// with `fill` telling what stands in the rest, and its sector-missing finding for the sector that
// stopped the read.
void noteDirectoryRead(const D88Image& image, const RunLog& log, std::int32_t delivered,
                       std::int32_t size, Fill fill, DiskReport& disk);
// The date-out-of-range note on a file the tool writes and stamps, when its stored date and time
// are not the instant the stamp carries them over to.
void noteDate(FileReport& file);
// Adds the reads of the first `count` sectors of a run's log to the disk's uses, each for what
// `why` says (its use, kind, volume and file; its place is each read's own).
void noteUses(const SectorRead* sectors, std::int32_t count, const SectorUseRecord& why,
              DiskReport& disk);
// A use of the disk's sectors by a tool's run: `use` of a volume of `kind`, which the disk is or
// is not (`volume`).
SectorUseRecord useFor(SectorUse use, VolumeKind kind, bool volume);
// The same for the bytes of file `file` of the disk's files, or its otherFiles with `other`.
SectorUseRecord fileUse(VolumeKind kind, bool volume, std::size_t file, bool other = false);
// Marks each record the disk's uses read (kRecordRead) and lists the tracks they read or ask a
// sector of, once its runs are all examined.
void markReadRecords(DiskReport& disk);
// Adds `finding` to `findings` unless one of its code already stands there (for findings that
// are said once per file).
void addOnce(std::vector<Finding>& findings, const Finding& finding);

#endif
