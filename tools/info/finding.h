// Finding: one thing d88info has to say about an image, a disk or a file, as a plain record.
//
// Every finding has a stable code (its name in the text and JSON reports, listed in d88info(1))
// and a severity: damage, where the image or an extraction from it loses or alters data, or a
// note, where the tools do something a user should know of but nothing is damaged. What a
// finding's numbers mean, and how the reports write them, depends on its code: one table in
// finding.cpp says it all.
#ifndef D88_INFO_FINDING_H
#define D88_INFO_FINDING_H

#include <cstdint>

enum class Code : std::uint8_t {
  // The image file
  DisksBeyondLimit, // value: disks after the 64th, which no tool reads; value2: 1 when the chain
                    // repeats without end
  DiskSizeZero,     // value: the disks from here on that repeat this one header
  DiskPastEnd,      // value: bytes the disk's size reaches past the end of the file
  TrailingBytes,    // value: bytes after the last disk, too few for a disk header
  OffsetTooLarge,   // value: the offset past 2^31 - 1 at which the chain of disks was left
  // The disk's container: tracks and sector records
  TrackBeyondDisk, // value: the track entry, beyond the disk's size: the track is never read
  RecordPastDisk,  // records of the track run past the disk's end
  CountMismatch,   // value: the count the first record states; value2: records walked
  LengthMismatch,  // value: data length; value2: nominal length 128 << N
  DuplicateId,     // a later record with the ID of an earlier one, never read
  IdTrackMismatch, // value: C; value2: H, where the track index says otherwise
  BadStatus,       // value: the controller status byte
  DeletedData,     // value: the deleted-data mark
  RecordCut,       // a record cut off by the end of the file
  TrackTooLong,    // the walk gave up after the most records a track can hold
  SectorMissing,   // value: MissingReason; value2: bytes the record gave
  TrackShared,     // value: the earlier track whose walk reaches some of the same bytes
  TrackUnreached,  // value: offset in the disk of sector records no track reaches; value2: bytes
  // A volume's structures
  DirectoryShort, // value: directory bytes delivered; the rest is zeros or an earlier disk's
  TableShort,     // value: allocation table bytes delivered; the rest is an earlier disk's
  // A file
  NotExtracted,        // a volume label or a directory: listed, not written
  NameRefused,         // the host refuses the name: the file cannot be written
  Replaced,            // value: disk of the later entry; value2: its entry: this file is replaced
  ReplacedWithD,       // as Replaced, across disks, when extracted with -d
  EntryStale,          // the entry lies in directory bytes an earlier disk left
  FileMissing,         // value: first byte of the file not read from the disk; value2: Fill
  FileBadStatus,       // value: status byte of a sector the file's bytes come from
  FileDeletedData,     // value: deleted-data mark of a sector the file's bytes come from
  FileTrackShared,     // value: the track that shares the records of one the file reads
  FileTrackUnreached,  // value, value2: the unreached records that hold an ID the file reads too
  ChainLinkOutOfRange, // value: the link; the file ends before it
  ChainLoop,           // value: the cluster the chain comes back to
  StartOutOfRange,     // value: the first cluster; the file is written empty
  ChainShort,          // value: clusters in the chain; value2: clusters the size needs
  ChainLong,           // value: bytes written; value2: the size
  ChainThroughFree,    // value: a cluster of the chain whose table entry is free (0)
  ClusterShared,       // value: the cluster; value2: entry of the other file
  ClusterReserved,     // value: a cluster of the table's or the directory's own sectors
  ClusterBeyondDisk,   // value: a cluster past the disk's last sector: zero bytes
  TableStale,          // value: a table entry the chain used from bytes an earlier disk left
  BlockBeyondTracks,   // value: the block; value2: its track index
  BlockInDirectory,    // value: the block (0 or 1)
  BlockShared,         // value: the block; value2: entry of the other file
  RunEnded, // value: disk, value2: entry of the file whose name ended d88fat's run before this one
  DateOutOfRange, // value: the instant the tool stamps for a stored date out of range
  NoDisk,         // the file holds no whole disk header
};

// What stands in a file's bytes that were not read (FileMissing's value2).
enum class Fill : std::uint8_t {
  Zeros,        // d88vol writes zero bytes
  EarlierBytes, // d88fat and d88cpm write what an earlier disk or file left in the buffer
  NothingYet,   // ... and nothing had been there yet: zero bytes
};

// Why a sector a volume needs is not delivered (SectorMissing's value).
enum class MissingReason : std::uint8_t {
  TrackAbsent, // the track is absent or its entry lies beyond the disk
  NoSuchId,    // no record of the track has the ID
  Short,       // the record holds fewer bytes than asked
};

enum class Severity : std::uint8_t { Damage, Note };

// How one of a finding's values is written: in the text report (by a code's text format) and in
// the JSON report (under the value's name).
enum class ValueForm : std::uint8_t {
  None,     // the code does not use the value
  Number,   // decimal; a JSON number
  Hex2,     // 0x and two hex digits; a JSON number
  Hex3,     // 0x and three hex digits; a JSON number
  FillWord, // a Fill: words in the text, its name ("zeros"...) in the JSON
  Reason,   // a MissingReason: words in the text, its name ("short"...) in the JSON
  Endless,  // 0 or 1: a clause in the text, a JSON boolean
  Stamp,    // a time_t: local date and time "YYYY/MM/DD hh:mm:ss" in the text and the JSON
};

struct ValueInfo {
  const char* name; // the JSON key; null when unused
  ValueForm form;
};

// Where findings of a code stand (CodeInfo::levels holds one or more of these bits): on the
// image file, on a disk, on a file.
constexpr std::uint8_t kOnImage = 1;
constexpr std::uint8_t kOnDisk = 2;
constexpr std::uint8_t kOnFile = 4;

// Everything the reports and d88info(1) say of a code: one row per code (see finding.cpp).
struct CodeInfo {
  Code code;
  const char* name; // stable: part of both reports' format
  Severity severity;
  const char* meaning; // a short English description, for the text report
  ValueInfo value;
  ValueInfo value2;
  // The text report's details: %1 and %2 stand for the value and value2 in their forms.
  const char* text;
  std::uint8_t levels; // kOnImage, kOnDisk, kOnFile: where its findings stand
};

struct Finding {
  Code code;
  std::int32_t track = -1;  // track index, where one applies
  std::int32_t sector = -1; // sector number R, where one applies
  std::int32_t record = -1; // position of the record in its track's walk
  std::int32_t count = 1;   // times the same finding stands (on one track, say)
  std::int64_t value = 0;
  std::int64_t value2 = 0;
};

// A finding of `code` with its values, where no track or sector applies.
inline Finding makeFinding(Code code, std::int64_t value = 0, std::int64_t value2 = 0) {
  Finding finding;
  finding.code = code;
  finding.value = value;
  finding.value2 = value2;
  return finding;
}

const CodeInfo& codeInfo(Code code);
// The stable name of a code, such as "sector-missing".
inline const char* codeName(Code code) { return codeInfo(code).name; }
inline Severity severityOf(Code code) { return codeInfo(code).severity; }
inline const char* codeMeaning(Code code) { return codeInfo(code).meaning; }
// Every code, in the order of the enumeration.
constexpr int kCodeCount = static_cast<int>(Code::NoDisk) + 1;

// "zeros", "earlier-bytes", "nothing-yet".
const char* fillName(Fill fill);
// "track-absent", "no-such-id", "short".
const char* missingReasonName(MissingReason reason);
// A time_t as the local date and time "YYYY/MM/DD hh:mm:ss" (its number when the host cannot
// convert it).
constexpr int kStampTextSize = 48;
void stampText(std::int64_t stamp, char (&text)[kStampTextSize]);
// The finding's details as its code's text format writes them, into `text` (`size` bytes).
void findingDetails(const Finding& finding, char* text, int size);

#endif
