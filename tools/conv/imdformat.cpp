/*
 * Parses an IMD image held in memory into a Disk. looksLikeImd checks the signature and that the
 * text terminator is present; readImdDisk skips the text past the first 0x1A, then reads track
 * records until the bytes are used up. A Cursor hands out each field and yields null when too few
 * bytes remain, so a cut-off record ends in fail. Each record's header is checked and its maps
 * taken, then every sector's data record goes to addSector. Compressed data is first expanded into
 * a shared static buffer, and density, deleted mark and status come from the mode and the type
 * byte.
 */
#include "imdformat.h"

#include <cstring>

#include "byteorder.h"

namespace {

constexpr char kSignature[] = "IMD ";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;
constexpr std::uint8_t kTextEnd = 0x1A;
constexpr std::uint8_t kLastMode = 5;
constexpr std::uint8_t kFirstMfmMode = 3;
constexpr std::uint8_t kHeadBit = 0x01;
constexpr std::uint8_t kCylinderMapBit = 0x80;
constexpr std::uint8_t kHeadMapBit = 0x40;
constexpr std::uint8_t kSizeTable = 0xFF;
constexpr std::uint8_t kMaxSizeCode = 6;
constexpr std::uint8_t kLastType = 8;
// Each cylinder holds two tracks, and a track's index is cylinder * 2 + head, so this keeps the
// index below Disk::kTrackCount.
constexpr std::int32_t kMaxCylinder = Disk::kTrackCount / 2 - 1;
// Data type bits, for types 1 to 8, of (type - 1).
constexpr std::uint8_t kCompressedBit = 1;
constexpr std::uint8_t kDeletedBit = 2;
// A type minus 1 combines these bits. For example, type 2 gives 1 (compressed), type 7 gives 6
// (deleted and error), and type 8 gives 7 (all three).
constexpr std::uint8_t kErrorBit = 4;

// The bytes of the file still to read, taken one field at a time.
struct Cursor {
  const std::uint8_t* next;
  std::size_t left;
  // Returns the start of the next `length` bytes and moves past them, or null without moving when
  // fewer remain. take(0) returns a non-null pointer even at the end, so a track with no sectors
  // passes the map checks.
  const std::uint8_t* take(std::size_t length) {
    if (length > left) return nullptr;
    const std::uint8_t* at = next;
    next += length;
    left -= length;
    return at;
  }
};

// Gives the smallest n with 128 << n at least `length`, rounding an odd size up (300 gives 2, as
// does 512). The caller has already limited length to 8192, so the result is at most 6.
std::uint8_t sizeCodeFor(std::uint32_t length) {
  std::uint8_t n = 0;
  while ((128u << n) < length && n < 7)
    ++n;
  return n;
}

} // namespace

bool looksLikeImd(const std::uint8_t* head, std::size_t length) {
  return length >= kSignatureLength && std::memcmp(head, kSignature, kSignatureLength) == 0 &&
         std::memchr(head, kTextEnd, length) != nullptr;
}

bool readImdDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem) {
  if (!looksLikeImd(bytes, size)) return fail(problem, "no IMD header");
  // This cannot be null, because looksLikeImd has just found the byte. Track records start one
  // byte past it.
  const void* textEnd = std::memchr(bytes, kTextEnd, size);
  const std::size_t start =
      static_cast<std::size_t>(static_cast<const std::uint8_t*>(textEnd) - bytes) + 1;
  Cursor cursor{bytes + start, size - start};
  clearDisk(disk);
  // The buffer is static, so every call and every compressed sector share it, and each compressed
  // sector overwrites the one before. Its 128 << 6 = 8192 bytes bound the sector lengths accepted
  // below.
  static std::uint8_t expanded[128u << kMaxSizeCode];
  // The loop ends only when the bytes are used exactly; a trailing partial record fails at the
  // next take.
  while (cursor.left > 0) {
    const std::uint8_t* head = cursor.take(5);
    if (head == nullptr) return fail(problem, "a track record is cut off");
    const std::uint8_t mode = head[0], cylinder = head[1], headByte = head[2];
    const std::size_t count = head[3];
    const std::uint8_t sizeCode = head[4];
    if (mode > kLastMode) return fail(problem, "unknown recording mode %d", mode);
    if (cylinder > kMaxCylinder) return fail(problem, "cylinder %d is past 81", cylinder);
    if ((headByte & ~(kHeadBit | kCylinderMapBit | kHeadMapBit)) != 0)
      return fail(problem, "unknown head byte 0x%02X on cylinder %d", headByte, cylinder);
    if (sizeCode > kMaxSizeCode && sizeCode != kSizeTable)
      return fail(problem, "unknown size code %d on cylinder %d", sizeCode, cylinder);
    // For example, cylinder 40 with head bit 1 gives track 81.
    const std::int32_t track = cylinder * 2 + (headByte & kHeadBit);
    const std::uint8_t* numbers = cursor.take(count);
    const std::uint8_t* cylinders =
        (headByte & kCylinderMapBit) != 0 ? cursor.take(count) : nullptr;
    const std::uint8_t* heads = (headByte & kHeadMapBit) != 0 ? cursor.take(count) : nullptr;
    // The table holds one little-endian 16-bit length per sector, read by le16 below.
    const std::uint8_t* sizes = sizeCode == kSizeTable ? cursor.take(2 * count) : nullptr;
    if (numbers == nullptr || ((headByte & kCylinderMapBit) != 0 && cylinders == nullptr) ||
        ((headByte & kHeadMapBit) != 0 && heads == nullptr) ||
        (sizeCode == kSizeTable && sizes == nullptr))
      return fail(problem, "the maps of track %d are cut off", track);
    // A record with no sectors never begins a track, so it claims no index. A false result from
    // beginTrack is reported as the track appearing twice.
    if (count > 0 && !beginTrack(disk, track))
      return fail(problem, "track %d (cylinder %d, head %d) is recorded twice", track, cylinder,
                  headByte & kHeadBit);
    for (std::size_t k = 0; k < count; ++k) {
      // Without a table, the length comes from the track's code: code 3 gives 128 << 3 = 1024.
      const std::uint32_t length = sizes != nullptr ? le16(sizes + 2 * k) : 128u << sizeCode;
      if (length > sizeof expanded)
        return fail(problem, "a sector of track %d is %u bytes long", track, length);
      // A length from the table gets the code that covers it, rounded up.
      const std::uint8_t n = sizes != nullptr ? sizeCodeFor(length) : sizeCode;
      const std::uint8_t* type = cursor.take(1);
      if (type == nullptr) return fail(problem, "the data of track %d are cut off", track);
      if (*type > kLastType) return fail(problem, "unknown data type %d on track %d", *type, track);
      const std::uint8_t c = cylinders != nullptr ? cylinders[k] : cylinder;
      const std::uint8_t h = heads != nullptr ? heads[k] : (headByte & kHeadBit);
      // Type 0 has no flags; types 1 to 8 map onto the bit constants above.
      const std::uint8_t flags = *type == 0 ? 0 : static_cast<std::uint8_t>(*type - 1);
      const std::uint8_t* data = nullptr;
      std::uint32_t dataLength = 0;
      if (*type != 0) {
        dataLength = length;
        // Compressed data is a single byte on file, whatever the sector's length.
        data = cursor.take((flags & kCompressedBit) != 0 ? 1 : length);
        if (data == nullptr) return fail(problem, "the data of track %d are cut off", track);
        if ((flags & kCompressedBit) != 0) {
          // For example, a 512-byte compressed sector of byte 0xE5 becomes 512 copies of 0xE5 in
          // the buffer.
          std::memset(expanded, *data, length);
          data = expanded;
        }
      }
      // Type 0 passes null data with length 0, so such a sector carries its ID only.
      DiskSector* sector = addSector(disk, c, h, numbers[k], n, data, dataLength);
      if (sector == nullptr) return fail(problem, "the disk is too large to convert");
      // Modes 0 to 2 are FM and mark the sector single density; MFM modes leave 0.
      sector->density = mode < kFirstMfmMode ? kDensityFm : 0;
      sector->deleted = (flags & kDeletedBit) != 0 ? kDeletedMark : 0;
      if (*type == 0)
        sector->status = kStatusNoDataMark;
      else if ((flags & kErrorBit) != 0)
        sector->status = kStatusDataCrc;
      else if ((flags & kDeletedBit) != 0)
        sector->status = kStatusDeleted;
    }
  }
  setMediaFromTracks(disk);
  return true;
}
