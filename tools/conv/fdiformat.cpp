/*
 * Reads and writes FDI images on top of the raw-image code. parseHeader turns the little-endian
 * header words into an FdiHeader, and looksLikeFdi and readFdiDisk accept it only when
 * isRawGeometry passes and the geometry multiplies out to the stated data size. readFdiDisk hands
 * the bytes after the header to readRawDisk and takes the media from the device type.
 * writeFdiImage emits a zeroed 4096-byte header and then what writeRawSectors writes.
 */
#include "fdiformat.h"

#include <cstring>

#include "byteorder.h"
#include "putbytes.h"
#include "rawformat.h"

namespace {

constexpr std::size_t kDummyOffset = 0x00;
constexpr std::size_t kTypeOffset = 0x04;
constexpr std::size_t kHeaderSizeOffset = 0x08;
constexpr std::size_t kDataSizeOffset = 0x0C;
constexpr std::size_t kSectorSizeOffset = 0x10;
constexpr std::size_t kSectorsOffset = 0x14;
constexpr std::size_t kHeadsOffset = 0x18;
constexpr std::size_t kCylindersOffset = 0x1C;
constexpr std::size_t kFieldsEnd = 0x20;
constexpr std::uint32_t kWrittenHeaderSize = 4096;

// Device types as the writers of the format use them.
constexpr std::uint32_t kType2HD = 0x90;
constexpr std::uint32_t kType144 = 0x30;
constexpr std::uint32_t kType2DD = 0x10;
constexpr std::uint32_t kType2D = 0x50;
constexpr std::int32_t kSectors144 = 18;

struct FdiHeader {
  std::uint32_t dummy, type, headerSize, dataSize;
  Geometry geometry;
};

FdiHeader parseHeader(const std::uint8_t* head) {
  FdiHeader header;
  header.dummy = le32(head + kDummyOffset);
  header.type = le32(head + kTypeOffset);
  header.headerSize = le32(head + kHeaderSizeOffset);
  header.dataSize = le32(head + kDataSizeOffset);
  // Numbers beyond any floppy become 0, which no geometry passes.
  auto field = [&](std::size_t offset) {
    const std::uint32_t value = le32(head + offset);
    return value <= 0xFFFF ? static_cast<std::int32_t>(value) : 0;
  };
  header.geometry = Geometry{field(kCylindersOffset), field(kHeadsOffset), field(kSectorsOffset),
                             field(kSectorSizeOffset)};
  return header;
}

bool dataSizeAgrees(const FdiHeader& header) {
  const Geometry& g = header.geometry;
  // Widened to 64 bits before multiplying: 77 × 2 × 8 × 1024 = 1,261,568 must equal the data size
  // exactly. Since isRawGeometry makes each factor at least 1, agreement also means non-zero data.
  return std::int64_t{g.cylinders} * g.heads * g.sectors * g.sectorSize == header.dataSize;
}

std::uint8_t mediaOfType(std::uint32_t type, const Geometry& geometry) {
  // Only the high nibble is compared, the low one being the unit number, so 0x91 and 0x90 both
  // give 2HD. Any other nibble falls back to the media the geometry implies.
  switch (type & 0xF0) {
  case 0x90:
  case 0x30:
  case 0xB0:
    return kMedia2HD;
  case 0x10:
  case 0x70:
  case 0xF0:
    return kMedia2DD;
  case 0x50:
  case 0xD0:
    return kMedia2D;
  default:
    return mediaForGeometry(geometry);
  }
}

} // namespace

bool looksLikeFdi(const std::uint8_t* head, std::size_t length, std::int64_t fileSize) {
  if (length < kFieldsEnd) return false;
  const FdiHeader header = parseHeader(head);
  // Unlike readFdiDisk, the guess needs header plus data to equal the file size exactly (4096 +
  // 1,261,568 = 1,265,664 bytes) and the first word to be 0, since it is tried on files of any
  // format.
  return header.dummy == 0 && header.headerSize >= kFieldsEnd && header.dataSize > 0 &&
         std::int64_t{header.headerSize} + header.dataSize == fileSize &&
         isRawGeometry(header.geometry) && dataSizeAgrees(header);
}

bool readFdiDisk(const std::uint8_t* bytes, std::size_t size, Disk& disk, ReadProblem& problem) {
  if (size < kFieldsEnd) return fail(problem, "too short for an FDI header");
  const FdiHeader header = parseHeader(bytes);
  if (header.headerSize < kFieldsEnd || !isRawGeometry(header.geometry) || !dataSizeAgrees(header))
    return fail(problem, "the FDI header states no floppy geometry");
  // Bytes past the stated data are ignored, and this bound keeps bytes + headerSize inside the
  // buffer.
  if (std::int64_t{header.headerSize} + header.dataSize > static_cast<std::int64_t>(size))
    return fail(problem, "the file ends before the %u bytes of data its FDI header states",
                header.dataSize);
  if (!readRawDisk(bytes + header.headerSize, header.dataSize, header.geometry, disk, problem))
    return false;
  // This is set after the sectors are read, so the header's device type decides the disk's media.
  disk.media = mediaOfType(header.type, header.geometry);
  return true;
}

bool writeFdiImage(ByteSink& out, const Disk& disk, const RawPlan& plan, std::uint8_t media,
                   std::uint8_t fill) {
  // Zero-initialised, which gives the 0 first word that looksLikeFdi demands and the zero padding
  // up to 4096 bytes.
  std::uint8_t header[kWrittenHeaderSize] = {};
  const Geometry& g = plan.geometry;
  const std::uint8_t kind = media & 0xF0;
  std::uint32_t type = kType2D;
  // 2HD with 18 sectors of 512 bytes is written as the 1.44 MB type and other 2HD as 0x90. 2DD and
  // 1DD are written as 0x10, and 2D, 1D and anything else as 0x50. Read back, 1DD therefore comes
  // out as 2DD and 1D as 2D.
  if (kind == kMedia2HD)
    type = g.sectors == kSectors144 && g.sectorSize == 512 ? kType144 : kType2HD;
  else if (kind == kMedia2DD || kind == kMedia1DD)
    type = kType2DD;
  putLe32(header + kTypeOffset, type);
  putLe32(header + kHeaderSizeOffset, kWrittenHeaderSize);
  // For a geometry isRawGeometry accepts, the product is at most 164 × 255 × 16384 = 685,178,880,
  // which is within int32.
  putLe32(header + kDataSizeOffset,
          static_cast<std::uint32_t>(g.cylinders * g.heads * g.sectors * g.sectorSize));
  putLe32(header + kSectorSizeOffset, static_cast<std::uint32_t>(g.sectorSize));
  putLe32(header + kSectorsOffset, static_cast<std::uint32_t>(g.sectors));
  putLe32(header + kHeadsOffset, static_cast<std::uint32_t>(g.heads));
  putLe32(header + kCylindersOffset, static_cast<std::uint32_t>(g.cylinders));
  return out.put(header, sizeof header) && writeRawSectors(out, disk, plan, fill);
}
