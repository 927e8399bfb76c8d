/*
 * Parses NFD r0 and r1 images held in memory into a Disk. nfdRevision tells the revisions apart by
 * the full signature including its zero byte. readNfdDisk checks the shared header, clears the
 * disk, sets write protection and hands off to readR0 or readR1. Both readers walk their tables in
 * order while an offset `next` runs through the data area from the header size, so each sector's
 * data is the bytes that follow the previous one's. addEntry turns one 16-byte entry into a
 * sector, and retries and special reads are passed over by advancing `next`.
 */
#include "nfdformat.h"

#include <cstring>

#include "byteorder.h"

namespace {

constexpr char kSignatureR0[] = "T98FDDIMAGE.R0";
constexpr char kSignatureR1[] = "T98FDDIMAGE.R1";
// Comparing 15 bytes, zero included, means a longer signature such as "T98FDDIMAGE.R0X" does not
// match.
constexpr std::size_t kSignatureLength = sizeof kSignatureR0; // with its zero byte
constexpr std::size_t kHeaderSizeOffset = 0x110;
constexpr std::size_t kWriteProtectOffset = 0x114;
constexpr std::size_t kTablesOffset = 0x120;
constexpr std::size_t kEntrySize = 16;

constexpr std::int32_t kR0Tracks = 163;
constexpr std::int32_t kR0EntriesPerTrack = 26;
// readNfdDisk requires the data to start at or past this offset, and the 163 x 26 entry table ends
// at 0x10A00. This keeps every table read inside the file.
constexpr std::size_t kR0HeaderSize = 0x10A10;
constexpr std::uint8_t kUnusedEntry = 0xFF;

constexpr std::int32_t kR1Tracks = 164;
constexpr std::size_t kR1AddInfoOffset = 0x3B0;
// The 164 four-byte offsets run from 0x120 to 0x3B0. The further-information offset sits at 0x3B0,
// and blocks may start at 0x3C0.
constexpr std::size_t kR1FirstBlock = 0x3C0;

// Sector entry fields.
constexpr std::size_t kEntryMfm = 4;
constexpr std::size_t kEntryDeleted = 5;
constexpr std::size_t kEntryStatus = 6;
constexpr std::size_t kEntryRetries = 0x0A;
// These are special-read fields, at different offsets from the sector entry's retry count at +0A.
constexpr std::size_t kSpecialRetries = 0x09;
constexpr std::size_t kSpecialLength = 0x0A;
constexpr std::uint8_t kMaxSizeCode = 7;

// Adds the sector an entry describes, with its first read from `data`. A sector whose address or
// data mark was never found carries no data in a D88 record, as the readers of D88 expect.
bool addEntry(Disk& disk, const std::uint8_t* entry, const std::uint8_t* data) {
  const std::uint8_t status = entry[kEntryStatus];
  // Such sectors get length 0, but the callers still advance `next` by the full 128 << N, since
  // the file stores those bytes.
  const bool noData =
      status == kStatusIdCrc || status == kStatusNoAddressMark || status == kStatusNoDataMark;
  const std::uint32_t length = noData ? 0 : 128u << entry[3];
  DiskSector* sector = addSector(disk, entry[0], entry[1], entry[2], entry[3], data, length);
  if (sector == nullptr) return false;
  // A zero MFM flag means the sector was recorded in FM.
  sector->density = entry[kEntryMfm] != 0 ? 0 : kDensityFm;
  sector->deleted = entry[kEntryDeleted] != 0 ? kDeletedMark : 0;
  sector->status = status;
  return true;
}

bool readR0(const std::uint8_t* bytes, std::size_t size, std::size_t dataStart, Disk& disk,
            ReadProblem& problem) {
  std::size_t next = dataStart;
  for (std::int32_t t = 0; t < kR0Tracks; ++t) {
    // Entry e of track t is at 0x120 + (t * 26 + e) * 16; track 1 entry 0 is at 0x2C0.
    const std::uint8_t* table =
        bytes + kTablesOffset + static_cast<std::size_t>(t * kR0EntriesPerTrack) * kEntrySize;
    bool begun = false;
    for (std::int32_t e = 0; e < kR0EntriesPerTrack; ++e) {
      const std::uint8_t* entry = table + static_cast<std::size_t>(e) * kEntrySize;
      if (entry[0] == kUnusedEntry) continue;
      if (entry[3] > kMaxSizeCode)
        return fail(problem, "track %d entry %d has size code %d", t, e, entry[3]);
      // Size code 7 is the largest accepted, giving 16384 bytes.
      const std::size_t length = std::size_t{128} << entry[3];
      // `next` starts at or below `size` and each step is checked, so size - next never wraps.
      if (length > size - next)
        return fail(problem, "the file ends inside the data of track %d", t);
      // A track with no used entries is never begun. Otherwise, once beginTrack succeeds, it is
      // not called again for that track.
      if (!begun) begun = beginTrack(disk, t);
      if (!addEntry(disk, entry, bytes + next))
        return fail(problem, "the disk is too large to convert");
      next += length;
    }
  }
  return true;
}

bool readR1(const std::uint8_t* bytes, std::size_t size, std::size_t dataStart, Disk& disk,
            ReadProblem& problem) {
  // This guarantees that the offset table and the word at 0x3B0 lie inside the file.
  if (size < kR1FirstBlock) return fail(problem, "too short for an NFD r1 header");
  if (le32(bytes + kR1AddInfoOffset) != 0)
    return fail(problem, "NFD r1 with further information (offset 0x%X), which no reader knows",
                le32(bytes + kR1AddInfoOffset));
  std::size_t next = dataStart;
  for (std::int32_t t = 0; t < kR1Tracks; ++t) {
    // Track t's block offset is the t-th little-endian word from 0x120.
    const std::size_t block = le32(bytes + kTablesOffset + 4 * static_cast<std::size_t>(t));
    if (block == 0) continue;
    // Checking block > size first keeps size - block from wrapping. The last test ensures the
    // 16-byte block head is present.
    if (block < kR1FirstBlock || block > size || size - block < kEntrySize)
      return fail(problem, "the block of track %d lies outside the file", t);
    const std::size_t sectors = le16(bytes + block);
    const std::size_t specials = le16(bytes + block + 2);
    // The 16-byte head is subtracted first, since entries start after it.
    if ((sectors + specials) * kEntrySize > size - block - kEntrySize)
      return fail(problem, "the block of track %d runs past the end of the file", t);
    const std::uint8_t* entries = bytes + block + kEntrySize;
    if (sectors > 0) (void)beginTrack(disk, t); // each index once, in order
    for (std::size_t k = 0; k < sectors; ++k) {
      const std::uint8_t* entry = entries + k * kEntrySize;
      if (entry[3] > kMaxSizeCode)
        return fail(problem, "track %d sector %zu has size code %d", t, k, entry[3]);
      const std::size_t length = std::size_t{128} << entry[3];
      // For example, N = 1 with retry count 2 takes 3 * 256 = 768 bytes, of which only the first
      // 256 become the sector.
      const std::size_t copies = std::size_t{entry[kEntryRetries]} + 1;
      if (next > size || length * copies > size - next)
        return fail(problem, "the file ends inside the data of track %d", t);
      if (!addEntry(disk, entry, bytes + next))
        return fail(problem, "the disk is too large to convert");
      next += length * copies;
    }
    for (std::size_t k = 0; k < specials; ++k) {
      const std::uint8_t* special = entries + (sectors + k) * kEntrySize;
      // Special reads add no sectors; only their data length times (retry + 1) is skipped.
      const std::size_t length = le32(special + kSpecialLength);
      const std::size_t copies = std::size_t{special[kSpecialRetries]} + 1;
      // The length is compared with size before the product is compared with what remains.
      if (next > size || length > size || length * copies > size - next)
        return fail(problem, "the file ends inside the special reads of track %d", t);
      next += length * copies;
    }
  }
  return true;
}

} // namespace

std::int32_t nfdRevision(const std::uint8_t* head, std::size_t length) {
  if (length < kSignatureLength) return 0;
  // Returns 1 for r0 and 2 for r1; 0 means the bytes are not NFD.
  if (std::memcmp(head, kSignatureR0, kSignatureLength) == 0) return 1;
  if (std::memcmp(head, kSignatureR1, kSignatureLength) == 0) return 2;
  return 0;
}

bool readNfdDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem) {
  const std::int32_t revision = nfdRevision(bytes, size);
  if (revision == 0) return fail(problem, "no NFD signature");
  // At 0x120 bytes, the file is long enough for the header-size word at 0x110 and the
  // write-protect byte at 0x114.
  if (size < kTablesOffset) return fail(problem, "too short for an NFD header");
  const std::size_t dataStart = le32(bytes + kHeaderSizeOffset);
  const std::size_t tablesEnd = revision == 1 ? kR0HeaderSize : kR1FirstBlock;
  // The data must start past the revision's tables and within the file, which also puts those
  // tables inside the file.
  if (dataStart < tablesEnd || dataStart > size)
    return fail(problem, "header size 0x%zX is not within the file past its tables", dataStart);
  clearDisk(disk);
  disk.writeProtected = bytes[kWriteProtectOffset] != 0;
  if (!(revision == 1 ? readR0(bytes, size, dataStart, disk, problem)
                      : readR1(bytes, size, dataStart, disk, problem)))
    return false;
  setMediaFromTracks(disk);
  return true;
}
