// What d88info finds in one image file, as plain records: the image, each disk, each file of
// each volume the disk holds, and the findings on each. The examination fills them; the text and
// JSON reports only format them.
#ifndef D88_INFO_IMAGEREPORT_H
#define D88_INFO_IMAGEREPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "byterange.h"
#include "dosentry.h"
#include "finding.h"

// The volumes a disk is read as, one per tool (and one no tool reads).
enum class VolumeKind : std::uint8_t {
  Gaudi,   // d88vol: the "GAUDI" directory
  Block,   // d88cpm: the block volume test on directory entry 0
  Fat,     // d88fat: what it reads of the disk is a FAT12 volume's (FatRun::fitsFat)
  FatBoot, // a standard FAT12 volume with a boot sector, which d88fat does not read
};

const char* kindName(VolumeKind kind); // "gaudi", "block", "fat", "fat-boot"

struct FileReport {
  VolumeKind kind = VolumeKind::Gaudi;
  std::int32_t entry = 0; // directory slot or entry index
  std::string storedName; // raw bytes, as the volume stores them
  std::string hostName;   // the name the tool creates (after the "/" rule)
  std::string folder;     // the folder the tool writes it into: "000" or "DISKnn"
  std::int64_t size = 0;  // as the tool takes it
  bool dated = false;     // the volume keeps a date and time (GAUDI and FAT12)
  DosDateTime when = {};
  std::uint8_t attr = 0;
  bool extracted = true; // the tool writes it (not a volume label or a directory)
  // The disk is a volume of the file's kind. d88fat lists and writes every disk's directory as
  // it finds it: on a disk of another kind, or of none, its files come from bytes that are no
  // FAT12 volume. Such files are told of, but nothing on them is damage to the image.
  bool fits = true;
  // Where the data lie: GAUDI: first track index and sector number; FAT12: the chain, whole
  // clusters and then the last; block: the blocks the size needs.
  std::int32_t track = -1;
  std::int32_t sector = -1;
  std::vector<std::uint16_t> clusters;
  std::vector<std::uint8_t> blocks;
  std::vector<Finding> findings; // none: the file is ok
  // The bytes the tool does not write as the disk holds them, and what stands there, in the
  // order of their offsets; consecutive sectors of one kind and source make one range.
  std::vector<ByteRange> ranges;
};

// What a tool's run reads a sector record for.
enum class SectorUse : std::uint8_t {
  FileBytes,  // bytes of a file the tool writes (or the rest of the block it reads them with)
  Directory,  // the directory, which is also what tells whether the disk is a volume of the kind
  Table,      // the allocation table
  BootSector, // the boot sector of a standard FAT12 volume
};

// One read of a sector record by a tool's run, as the examination carries the run out. A volume
// that asks for a sector its track lacks (or a track that is absent) reads no record: `record`
// is -1 then, and `sector` names what it asked for.
struct SectorUseRecord {
  std::int16_t track = -1;
  std::int16_t record = -1; // position in the track's walk
  std::uint8_t sector = 0;  // the sector number R asked for
  SectorUse use = SectorUse::FileBytes;
  VolumeKind kind = VolumeKind::Gaudi;
  // The disk is a volume of `kind`. A tool also reads the disks that are none: for the test that
  // tells it so, and d88fat for the files it writes from whatever bytes it finds.
  bool volume = true;
  bool other = false;     // `file` indexes the disk's otherFiles, not its files
  std::int32_t file = -1; // the file whose bytes it holds (FileBytes), else -1
};

// What the container's findings say of one sector record, and whether a tool's run reads it:
// RecordFlag bits.
enum RecordFlag : std::uint16_t {
  kRecordBadStatus = 0x01,      // bad-status
  kRecordDeletedData = 0x02,    // deleted-data
  kRecordDuplicateId = 0x04,    // duplicate-id: a later record of an ID, never read
  kRecordLengthMismatch = 0x08, // length-mismatch
  kRecordIdTrackMismatch = 0x10,
  kRecordCountMismatch = 0x20,
  kRecordPastDisk = 0x40, // record-past-disk
  kRecordCut = 0x80,      // record-cut
  kRecordRead = 0x100,    // one of `uses` reads it
  // Its data may be another track's: it lies where the walks of two tracks that mix their records
  // meet (track-shared), or its ID stands again in track data no entry reaches (track-unreached).
  kRecordAliased = 0x200,
};
// The RecordFlag of a finding code that stands on single records; 0 for any other.
std::uint16_t recordFlagOf(Code code);

// A present track's sector records in walk order, one RecordFlag set each.
struct TrackRecords {
  std::int32_t track = 0;
  std::vector<std::uint16_t> flags;
};

struct DiskReport {
  std::int32_t index = 0;
  std::int64_t offset = 0;
  std::string name; // raw bytes up to the first zero, at most 16
  std::uint8_t mediaType = 0;
  std::uint8_t writeProtect = 0;
  std::uint32_t storedSize = 0;
  std::int32_t tracksPresent = 0;
  std::int32_t sectorsBySize[8] = {}; // records of size code 0 (128 bytes) to 7 (16384 bytes)
  std::int32_t sectorsOtherSize = 0;  // records of size code 8 and above
  std::int32_t repeatOf = -1;         // the disk whose header this one is again (size 0)
  bool gaudi = false;
  std::uint8_t gaudiLetter = 0;
  bool block = false;
  std::string blockFolder; // DISKnn
  bool fat = false;
  bool fatBoot = false;
  std::vector<Finding> findings; // the container's and the volumes' structures
  std::vector<FileReport> files; // gaudi, then block, then fat files, each in directory order
  // Files a tool writes on this disk from bytes that are no volume of its kind (fits false): d88fat
  // lists and writes every disk's directory. In directory order; never damage to the image.
  std::vector<FileReport> otherFiles;
  // Every present track's records, in track order, and every read the tools' runs make of them.
  std::vector<TrackRecords> tracks;
  std::vector<SectorUseRecord> uses;
  // The tracks that `uses` read or ask a sector of, in rising order.
  std::vector<std::int32_t> tracksUsed;
  // Container damage on sectors no tool reads counts as damage too (--strict).
  bool strict = false;
};

struct ImageReport {
  std::string path;
  bool opened = false;
  bool readFailed = false;
  std::int64_t size = -1;
  std::int32_t diskCount = 0;
  std::vector<Finding> findings; // the image file's own
  std::vector<DiskReport> disks;
};

// True when the tool writes the file: it is extracted, and neither its own name nor an earlier
// file's ended the writing.
bool isWritten(const FileReport& file);

// A finding of damage on the file (of a volume the disk is), the disk (or one of its files), the
// image (or one of its disks). Container damage on sector records no tool reads hurts no file:
// it counts only on a disk examined with `strict`.
bool isDamaged(const FileReport& file);
bool isDamaged(const DiskReport& disk);
bool isDamaged(const ImageReport& image);

// True when `finding`, one of the disk's own findings, stands on a sector record that no tool's
// run reads: damage there hurts no file. A finding on a track but no record stands on every
// record of the track; one that counts several records of its track, on each record that
// carries its code. Track data no entry reaches stands on records no run reads.
bool onUnreadSector(const DiskReport& disk, const Finding& finding);

#endif
