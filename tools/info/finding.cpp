/*
 * Describes every finding code in one table and writes a finding's details as the text report
 * shows them. kCodes holds one row per Code, and compile-time checks tie row i to the code whose
 * value is i, so codeInfo reaches a row by indexing alone. findingDetails copies its code's text
 * format into a caller's buffer and hands each %1 or %2 to valueText, which writes the value in
 * the form the row names. putPiece does all the appending: it cuts at the buffer's end but gives
 * the full length, as snprintf does. fillName and missingReasonName give the JSON names, and
 * stampText gives a local date and time.
 */
#include "finding.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Meanings said both of a disk's finding and of the same finding on a file.
constexpr char kTrackSharedMeaning[] =
    "two track entries whose walks reach the same bytes: one track's records stand for the "
    "other's; on a file, its bytes come from such a track and may be another track's";
// The file rows that use these strings also carry the disk rows' names ("track-shared",
// "track-unreached"), so the two codes of each pair read as one in the reports and differ only in
// their text formats.
constexpr char kTrackUnreachedMeaning[] =
    "sector records that no track entry reaches: a track's data no tool reads; on a file, its "
    "bytes come from a sector whose ID stands there too, and may be a copy's";

// One row per code, in the order of the enumeration; the names are part of the reports' format
// and never change.
constexpr CodeInfo kCodes[] = {
    {Code::DisksBeyondLimit,
     "disks-beyond-64",
     Severity::Damage,
     "disks after the 64th, which no tool reads",
     {"disks", ValueForm::Number},
     {"endless", ValueForm::Endless},
     "%1%2 disks after the 64th",
     kOnImage},
    {Code::DiskSizeZero,
     "disk-size-zero",
     Severity::Damage,
     "a disk size of 0: the chain of disks repeats this disk to the 64th",
     {"repeats", ValueForm::Number},
     {nullptr, ValueForm::None},
     "the next %1 disks are this one again",
     kOnDisk},
    {Code::DiskPastEnd,
     "disk-past-end",
     Severity::Damage,
     "the disk's size runs past the end of the file",
     {"bytesPastEnd", ValueForm::Number},
     {nullptr, ValueForm::None},
     "%1 bytes past the end of the file",
     kOnDisk},
    {Code::TrailingBytes,
     "trailing-bytes",
     Severity::Note,
     "bytes after the last disk, too few for a disk header, that no tool reads",
     {"bytes", ValueForm::Number},
     {nullptr, ValueForm::None},
     "%1 bytes",
     kOnImage},
    {Code::OffsetTooLarge,
     "offset-too-large",
     Severity::Damage,
     "the chain of disks points beyond 2 GiB, where no tool follows it",
     {"offset", ValueForm::Number},
     {nullptr, ValueForm::None},
     "offset %1",
     kOnImage},
    {Code::TrackBeyondDisk,
     "track-beyond-disk",
     Severity::Damage,
     "a track entry beyond the disk's size: the track is never read",
     {"entry", ValueForm::Number},
     {nullptr, ValueForm::None},
     "entry %1",
     kOnDisk},
    {Code::RecordPastDisk,
     "record-past-disk",
     Severity::Damage,
     "sector records run past the disk's end",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnDisk},
    {Code::CountMismatch,
     "count-mismatch",
     Severity::Damage,
     "the sector counts of the track's records disagree",
     {"stated", ValueForm::Number},
     {"walked", ValueForm::Number},
     "the first record states %1, the walk found %2",
     kOnDisk},
    {Code::LengthMismatch,
     "length-mismatch",
     Severity::Damage,
     "a data length that is not 128 << N",
     {"dataLength", ValueForm::Number},
     {"nominal", ValueForm::Number},
     "%1 bytes of data, %2 nominal",
     kOnDisk},
    {Code::DuplicateId,
     "duplicate-id",
     Severity::Damage,
     "two records of a track with one ID: only the first is ever read",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnDisk | kOnFile},
    {Code::IdTrackMismatch,
     "id-track-mismatch",
     Severity::Damage,
     "an ID whose C or H differ from the track's",
     {"c", ValueForm::Number},
     {"h", ValueForm::Number},
     "C %1 H %2",
     kOnDisk},
    {Code::BadStatus,
     "bad-status",
     Severity::Damage,
     "a sector whose controller status is not 0 (a CRC error or the like); on a file, one its "
     "bytes come from",
     {"status", ValueForm::Hex2},
     {nullptr, ValueForm::None},
     "status %1",
     kOnDisk},
    {Code::DeletedData,
     "deleted-data",
     Severity::Damage,
     "a sector marked as deleted data; on a file, one its bytes come from",
     {"mark", ValueForm::Hex2},
     {nullptr, ValueForm::None},
     "mark %1",
     kOnDisk},
    {Code::RecordCut,
     "record-cut",
     Severity::Damage,
     "a record cut off by the end of the file",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnDisk},
    {Code::TrackTooLong,
     "track-too-long",
     Severity::Damage,
     "more records than a track can hold: the walk gives up",
     {"records", ValueForm::Number},
     {nullptr, ValueForm::None},
     "%1 records",
     kOnDisk},
    {Code::SectorMissing,
     "sector-missing",
     Severity::Damage,
     "a sector the volume needs is not on its track, or is cut short; on a file, from where its "
     "bytes are not read, and what stands in their place",
     {"reason", ValueForm::Reason},
     {"bytesGiven", ValueForm::Number},
     "%1",
     kOnDisk},
    {Code::TrackShared,
     "track-shared",
     Severity::Damage,
     kTrackSharedMeaning,
     {"withTrack", ValueForm::Number},
     {nullptr, ValueForm::None},
     "with track %1",
     kOnDisk},
    {Code::TrackUnreached,
     "track-unreached",
     Severity::Damage,
     kTrackUnreachedMeaning,
     {"offset", ValueForm::Number},
     {"bytes", ValueForm::Number},
     "%2 bytes of records at offset %1 of the disk",
     kOnDisk},
    {Code::DirectoryShort,
     "directory-short",
     Severity::Damage,
     "directory sectors that are not delivered",
     {"bytesDelivered", ValueForm::Number},
     {"fill", ValueForm::FillWord},
     "%1 bytes delivered",
     kOnDisk},
    {Code::TableShort,
     "table-short",
     Severity::Damage,
     "allocation table sectors that are not delivered: d88fat uses what an earlier disk left",
     {"bytesDelivered", ValueForm::Number},
     {nullptr, ValueForm::None},
     "%1 bytes delivered",
     kOnDisk},
    {Code::NotExtracted,
     "not-extracted",
     Severity::Note,
     "a volume label or a directory: listed, not written",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnFile},
    {Code::NameRefused,
     "name-refused",
     Severity::Damage,
     "a name the host refuses: the file cannot be written",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnFile},
    {Code::Replaced,
     "replaced",
     Severity::Note,
     "a later entry of the same name replaces this file",
     {"byDisk", ValueForm::Number},
     {"byEntry", ValueForm::Number},
     "by entry %2 of disk %1",
     kOnFile},
    {Code::ReplacedWithD,
     "replaced-with-d",
     Severity::Note,
     "with -d, a later disk's file of the same name replaces this one",
     {"byDisk", ValueForm::Number},
     {"byEntry", ValueForm::Number},
     "by entry %2 of disk %1",
     kOnFile},
    {Code::EntryStale,
     "entry-stale",
     Severity::Damage,
     "the entry stands in directory bytes an earlier disk left",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnFile},
    {Code::FileMissing,
     "sector-missing",
     Severity::Damage,
     "a sector the volume needs is not on its track, or is cut short; on a file, from where its "
     "bytes are not read, and what stands in their place",
     {"fromByte", ValueForm::Number},
     {"fill", ValueForm::FillWord},
     "from byte %1: %2",
     kOnFile},
    {Code::FileBadStatus,
     "bad-status",
     Severity::Damage,
     "a sector whose controller status is not 0 (a CRC error or the like); on a file, one its "
     "bytes come from",
     {"status", ValueForm::Hex2},
     {nullptr, ValueForm::None},
     "status %1",
     kOnFile},
    {Code::FileDeletedData,
     "deleted-data",
     Severity::Damage,
     "a sector marked as deleted data; on a file, one its bytes come from",
     {"mark", ValueForm::Hex2},
     {nullptr, ValueForm::None},
     "mark %1",
     kOnFile},
    {Code::FileTrackShared,
     "track-shared",
     Severity::Damage,
     kTrackSharedMeaning,
     {"withTrack", ValueForm::Number},
     {nullptr, ValueForm::None},
     "track %1 reaches its records too",
     kOnFile},
    {Code::FileTrackUnreached,
     "track-unreached",
     Severity::Damage,
     kTrackUnreachedMeaning,
     {"offset", ValueForm::Number},
     {"bytes", ValueForm::Number},
     "its ID stands again in the %2 bytes at offset %1 of the disk that no entry reaches",
     kOnFile},
    {Code::ChainLinkOutOfRange,
     "link-out-of-range",
     Severity::Damage,
     "a link of the cluster chain leaves the disk: the file ends before it",
     {"link", ValueForm::Hex3},
     {nullptr, ValueForm::None},
     "link %1",
     kOnFile},
    {Code::ChainLoop,
     "chain-loop",
     Severity::Damage,
     "the cluster chain comes back to a cluster it has passed: the file ends there",
     {"cluster", ValueForm::Number},
     {nullptr, ValueForm::None},
     "cluster %1",
     kOnFile},
    {Code::StartOutOfRange,
     "start-out-of-range",
     Severity::Damage,
     "the first cluster is beyond the disk: the file is written empty",
     {"cluster", ValueForm::Number},
     {nullptr, ValueForm::None},
     "cluster %1",
     kOnFile},
    {Code::ChainShort,
     "chain-short",
     Severity::Damage,
     "the chain ends before the size: the rest comes from the clusters after it on the disk",
     {"clusters", ValueForm::Number},
     {"clustersNeeded", ValueForm::Number},
     "%1 clusters, %2 needed",
     kOnFile},
    {Code::ChainLong,
     "chain-long",
     Severity::Damage,
     "the chain runs past the size: the file is written longer than its size",
     {"bytesWritten", ValueForm::Number},
     {"size", ValueForm::Number},
     "%1 bytes written for a size of %2",
     kOnFile},
    {Code::ChainThroughFree,
     "chain-through-free",
     Severity::Damage,
     "the chain passes a cluster the table marks free",
     {"cluster", ValueForm::Number},
     {nullptr, ValueForm::None},
     "cluster %1",
     kOnFile},
    {Code::ClusterShared,
     "cluster-shared",
     Severity::Damage,
     "a cluster another file's chain uses too",
     {"cluster", ValueForm::Number},
     {"withEntry", ValueForm::Number},
     "cluster %1, with entry %2",
     kOnFile},
    {Code::ClusterReserved,
     "cluster-reserved",
     Severity::Damage,
     "a cluster of the allocation table's or the directory's own sectors",
     {"cluster", ValueForm::Number},
     {nullptr, ValueForm::None},
     "cluster %1",
     kOnFile},
    {Code::ClusterBeyondDisk,
     "cluster-beyond-disk",
     Severity::Damage,
     "a cluster past the disk's last sector: written as zero bytes",
     {"cluster", ValueForm::Number},
     {nullptr, ValueForm::None},
     "cluster %1",
     kOnFile},
    {Code::TableStale,
     "table-stale",
     Severity::Damage,
     "the chain follows table bytes an earlier disk left",
     {"entry", ValueForm::Number},
     {nullptr, ValueForm::None},
     "entry %1",
     kOnFile},
    {Code::BlockBeyondTracks,
     "block-beyond-tracks",
     Severity::Damage,
     "a block beyond the disk's tracks",
     {"block", ValueForm::Number},
     {"track", ValueForm::Number},
     "block %1 on track %2",
     kOnFile},
    {Code::BlockInDirectory,
     "block-in-directory",
     Severity::Damage,
     "a directory block used as data",
     {"block", ValueForm::Number},
     {nullptr, ValueForm::None},
     "block %1",
     kOnFile},
    {Code::BlockShared,
     "block-shared",
     Severity::Damage,
     "a block another file uses too",
     {"block", ValueForm::Number},
     {"withEntry", ValueForm::Number},
     "block %1, with entry %2",
     kOnFile},
    {Code::RunEnded,
     "run-ended",
     Severity::Damage,
     "d88fat ends its run at an earlier file whose name the host refuses: this file is never "
     "written",
     {"byDisk", ValueForm::Number},
     {"byEntry", ValueForm::Number},
     "at entry %2 of disk %1",
     kOnFile},
    {Code::DateOutOfRange,
     "date-out-of-range",
     Severity::Note,
     "a stored date or time out of range: the tool carries it over into a valid one",
     {"stamped", ValueForm::Stamp},
     {nullptr, ValueForm::None},
     "stamped %1",
     kOnFile},
    {Code::NoDisk,
     "no-disk",
     Severity::Damage,
     "the file holds no whole disk header: no tool reads anything from it",
     {nullptr, ValueForm::None},
     {nullptr, ValueForm::None},
     "",
     kOnImage},
};

// Runs at compile time: row i must hold the code whose value is i. If a row were moved, say
// Replaced written before NameRefused, row 21 would hold code 22 and the assertion below would
// stop the build.
constexpr bool rowsInOrder() {
  for (int i = 0; i < static_cast<int>(sizeof kCodes / sizeof kCodes[0]); ++i) {
    if (static_cast<int>(kCodes[i].code) != i) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "one row per code, in the order of the enumeration");
// With the order checked as well, equal counts mean exactly one row for each value from 0 to
// NoDisk.
static_assert(sizeof kCodes / sizeof kCodes[0] == kCodeCount, "a row for every code");

} // namespace

// Indexes the table directly, which the two checks above make correct for every value of the
// enumeration; `code` must be one of those values.
const CodeInfo& codeInfo(Code code) { return kCodes[static_cast<int>(code)]; }

// The names written in the JSON report; a value outside the enumeration falls through to the empty
// string.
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

// As fillName: the JSON names, and the empty string for a value outside the enumeration.
const char* missingReasonName(MissingReason reason) {
  switch (reason) {
  case MissingReason::TrackAbsent:
    return "track-absent";
  case MissingReason::NoSuchId:
    return "no-such-id";
  case MissingReason::Short:
    return "short";
  }
  return "";
}

namespace {

// Copies `length` bytes of `piece` to text[used], as far as the `size` bytes of `text` hold them
// with the closing null; gives `length`, as snprintf gives what it would write.
int putPiece(const char* piece, std::size_t length, char* text, int used, int size) {
  // Bytes left before the closing null. With size 10 and used 7, room is 2: a 5-byte piece copies
  // 2 bytes and the null lands at text[9]. The caller keeps used at most size - 1, so room never
  // goes below 0.
  const auto room = static_cast<std::size_t>(size - used - 1);
  const std::size_t copied = length < room ? length : room;
  std::memcpy(text + used, piece, copied);
  text[used + static_cast<int>(copied)] = '\0';
  // The whole length, not what was copied, so the caller can tell that the text was cut.
  return static_cast<int>(length);
}

// `words` must end with a null, since its length comes from strlen.
int putWords(const char* words, char* text, int used, int size) {
  return putPiece(words, std::strlen(words), text, used, size);
}

// "0x" and `value` in upper-case hexadecimal of at least `width` digits, as "%0*llX" writes it.
int putHex(std::int64_t value, int width, char* text, int used, int size) {
  // The buffer starts as "0x" followed by zeros; 22 bytes after the prefix hold the 16 hex digits
  // of any 64-bit magnitude.
  char digits[24] = {'0', 'x'};
  // A negative value turns into its unsigned equivalent, so -1 comes out as 0xFFFFFFFFFFFFFFFF.
  const auto magnitude = static_cast<unsigned long long>(value);
  char* end = std::to_chars(digits + 2, digits + sizeof digits, magnitude, 16).ptr;
  const auto count = static_cast<int>(end - (digits + 2));
  // Pads on the left to `width`. For 10 with width 3, to_chars writes "a" (count 1, pad 2); the
  // digit moves two places right and zeros fill the gap, giving "0x00a". A value with more digits,
  // such as 0x1234, keeps all of them.
  if (count < width) {
    const int pad = width - count;
    std::memmove(digits + 2 + pad, digits + 2, static_cast<std::size_t>(count));
    std::memset(digits + 2, '0', static_cast<std::size_t>(pad));
    end += pad;
  }
  // to_chars writes lower-case letters; only the digits are raised, so the "0x" prefix stays
  // lower-case and "0x00a" becomes "0x00A".
  for (char* at = digits + 2; at != end; ++at)
    *at = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
  // The length counts the "0x" prefix too, so "0x00A" gives 5.
  return putPiece(digits, static_cast<std::size_t>(end - digits), text, used, size);
}

// One value in its form, as the text report writes it, appended at text[used].
int valueText(ValueForm form, std::int64_t value, char* text, int used, int size) {
  // Each case gives the full length of what it writes, which is 0 when it writes nothing, as
  // putPiece does.
  switch (form) {
  case ValueForm::None:
    return 0;
  // Base 10 with a leading minus for negatives; the longest int64_t takes 20 characters, within
  // the 24 bytes.
  case ValueForm::Number: {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return putPiece(digits, static_cast<std::size_t>(end - digits), text, used, size);
  }
  case ValueForm::Hex2:
    return putHex(value, 2, text, used, size);
  case ValueForm::Hex3:
    return putHex(value, 3, text, used, size);
  // Zeros and EarlierBytes have their own words; any other value, NothingYet among them, gets the
  // third.
  case ValueForm::FillWord:
    return putWords(value == static_cast<std::int64_t>(Fill::Zeros) ? "written as zero bytes"
                    : value == static_cast<std::int64_t>(Fill::EarlierBytes)
                        ? "written with the bytes an earlier disk or file left"
                        : "written as zero bytes (nothing was there yet)",
                    text, used, size);
  // TrackAbsent and NoSuchId have their own words; Short, and any other value, gets the last.
  case ValueForm::Reason:
    return putWords(value == static_cast<std::int64_t>(MissingReason::TrackAbsent)
                        ? "the track is absent"
                    : value == static_cast<std::int64_t>(MissingReason::NoSuchId)
                        ? "no record has its ID"
                        : "its record is shorter than asked",
                    text, used, size);
  // The clause fills the %2 of "%1%2 disks after the 64th": with value2 0 it reads "3 disks after
  // the 64th", and with 1 it reads "3 and more, repeating without end, disks after the 64th".
  case ValueForm::Endless:
    return putWords(value != 0 ? " and more, repeating without end," : "", text, used, size);
  // The stamp is formatted into its own buffer first, then appended as words.
  case ValueForm::Stamp: {
    char when[kStampTextSize];
    stampText(value, when);
    return putWords(when, text, used, size);
  }
  }
  // Reached only by a form outside the enumeration, which writes nothing.
  return 0;
}

} // namespace

// Walks the code's text format one character at a time, so an empty format, such as DuplicateId's,
// leaves `text` as "". `size` must be at least 1 for the first null.
void findingDetails(const Finding& finding, char* text, int size) {
  const CodeInfo& info = codeInfo(finding.code);
  int used = 0;
  text[0] = '\0';
  // The loop stops once `used` reaches size - 1, where only the closing null still fits.
  for (const char* at = info.text; *at != '\0' && used < size - 1; ++at) {
    int wrote = 0;
    // Only %1 and %2 stand for values; a % followed by any other character is copied as it stands.
    if (at[0] == '%' && (at[1] == '1' || at[1] == '2')) {
      const bool first = at[1] == '1';
      wrote = valueText(first ? info.value.form : info.value2.form,
                        first ? finding.value : finding.value2, text, used, size);
      // Steps over the digit as well, so the loop's own increment moves past the placeholder.
      ++at;
    } else {
      // A literal character; since used < size - 1, both it and the null that follows it fit.
      text[used] = *at;
      text[used + 1] = '\0';
      wrote = 1;
    }
    // Advances by what was written while it fits, and otherwise clamps to size - 1, which ends the
    // loop. With size 16 and used 10, a 9-character value gives 9 < 6 false, so used becomes 15
    // and the text ends cut.
    used = wrote < size - used ? used + wrote : size - 1;
  }
}

void stampText(std::int64_t stamp, char (&text)[kStampTextSize]) {
  // The stored number is taken as seconds of time_t.
  const auto instant = static_cast<std::time_t>(stamp);
  // d88info runs on one thread, so the shared result of localtime is safe here.
  // cppcheck-suppress localtimeCalled
  const std::tm* local = std::localtime(&instant);
  // localtime gives null when the host cannot convert the instant; the plain decimal number stands
  // in its place.
  if (local == nullptr) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(stamp));
    return;
  }
  // tm_year counts from 1900 and tm_mon from 0, so tm_year 95 with tm_mon 0 is written as 1995/01.
  // snprintf cuts anything past the 48 bytes of `text`.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local->tm_year + 1900,
                local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
}
