// Disk: one floppy disk in memory, as d88conv carries it from a reader to a writer.
//
// Every container format is read into this one model and written from it, so that a reader
// knows nothing of the writers and the fit check sees every format alike. It holds what a D88
// disk can hold: the name, media type and write protection of the disk, and per track the
// sector records in stored order, each with its ID (C, H, R, N), density, deleted-data mark,
// controller status and data bytes. Only one disk is in memory at a time: the buffers are fixed,
// made once and reused for every disk of a run.
//
// Tracks are held by their place in a D88 track table: track index t is cylinder t / 2, head
// t % 2 on double-sided media, and cylinder t, head 0 on single-sided media (1D and 1DD), whose
// D88 table is indexed by cylinder alone.
#ifndef D88_CONV_DISK_H
#define D88_CONV_DISK_H

#include <cstdint>

// The D88 media type byte.
constexpr std::uint8_t kMedia2D = 0x00;
constexpr std::uint8_t kMedia2DD = 0x10;
constexpr std::uint8_t kMedia2HD = 0x20;
constexpr std::uint8_t kMedia1D = 0x30;
constexpr std::uint8_t kMedia1DD = 0x40;
// Density flag of a D88 record: single density (FM); 0 is double density (MFM).
constexpr std::uint8_t kDensityFm = 0x40;
// Deleted-data mark of a D88 record, and the status a sector read with that mark gets.
constexpr std::uint8_t kDeletedMark = 0x10;
constexpr std::uint8_t kStatusDeleted = 0x10;
// Statuses after which a sector has no data to read: ID CRC error, no address mark, no data mark.
constexpr std::uint8_t kStatusIdCrc = 0xA0;
constexpr std::uint8_t kStatusDataCrc = 0xB0;
constexpr std::uint8_t kStatusNoAddressMark = 0xE0;
constexpr std::uint8_t kStatusNoDataMark = 0xF0;

struct DiskSector {
  static constexpr std::int32_t kRecordHeaderSize = 16; // of a D88 record
  std::uint8_t c;
  std::uint8_t h;
  std::uint8_t r;
  std::uint8_t n;
  std::uint8_t density; // 0 or kDensityFm
  std::uint8_t deleted; // 0 or kDeletedMark
  std::uint8_t status;  // disk BIOS result, 0 for a good read
  std::uint16_t dataLength;
  std::uint32_t dataOffset; // into Disk::data
  // The sector's whole D88 record where it lies in the input (16 bytes of header, then the
  // data), read in place; null when the data are in Disk::data.
  const std::uint8_t* record;
};

struct DiskTrack {
  bool present;
  std::int32_t first; // index of its first sector in Disk::sectors
  std::int32_t count;
};

// Cylinders, heads, sectors per track and bytes per sector of a regular disk.
struct Geometry {
  std::int32_t cylinders;
  std::int32_t heads;
  std::int32_t sectors;
  std::int32_t sectorSize;
};

struct Disk {
  static constexpr std::int32_t kTrackCount = 164;
  static constexpr std::int32_t kNameLength = 16;
  // Bounds for a disk held in memory. No floppy disk comes near them (a 2.88 MB disk holds 5760
  // sectors). Every track may hold as many records as the reader walks on a damaged track, so
  // only the data bound can refuse a disk: one whose records hold more than 8 MiB of data.
  static constexpr std::int32_t kMaxRecordsPerTrack = 1024; // D88Image::kMaxTrackRecords
  static constexpr std::int32_t kMaxSectors = kTrackCount * kMaxRecordsPerTrack;
  static constexpr std::uint32_t kMaxDataBytes = 8u << 20;

  char name[kNameLength + 1];
  std::uint8_t media;
  bool writeProtected;
  bool singleSided;
  DiskTrack tracks[kTrackCount];
  std::int32_t openTrack; // the track begun last, which addSector adds to; -1 before the first
  std::int32_t sectorCount;
  std::uint32_t dataSize;
  DiskSector sectors[kMaxSectors];
  std::uint8_t data[kMaxDataBytes];
};

// Empties the disk: no tracks, no name, media 2D, not protected, double-sided.
void clearDisk(Disk& disk);
// Copies up to 16 bytes of `name` as the disk's name.
void setDiskName(Disk& disk, const char* name);
// Starts track index `track` (0 to 163), which must not be present yet; the sectors added next
// belong to it until the next beginTrack. False for a bad index or a track already present.
bool beginTrack(Disk& disk, std::int32_t track);
// Adds a sector to the track begun last, with `length` bytes of `data` (null: room for them,
// left for the caller to fill).
// Null when the disk's bounds are full.
DiskSector* addSector(Disk& disk, std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n,
                      const std::uint8_t* data, std::uint32_t length);

// Adds a sector as addSector does, its data left where they lie: in the D88 record at `record`
// (header, then `length` bytes of data), which must stay unchanged until the disk is written.
DiskSector* addRecordSector(Disk& disk, std::uint8_t c, std::uint8_t h, std::uint8_t r,
                            std::uint8_t n, const std::uint8_t* record, std::uint32_t length);
// The sector's data, wherever they lie.
const std::uint8_t* sectorData(const Disk& disk, const DiskSector& sector);

// Cylinder and head of track index `track` on this disk's media.
std::int32_t trackCylinder(const Disk& disk, std::int32_t track);
std::int32_t trackHead(const Disk& disk, std::int32_t track);
// Track index of (cylinder, head) on this disk's media; -1 where the table has no such track.
std::int32_t trackIndex(const Disk& disk, std::int32_t cylinder, std::int32_t head);

// Sets the media type, moving the tracks where its table wants them when it changes between
// single- and double-sided. False, with nothing changed, for single-sided media on a disk with
// a track on head 1 or past cylinder 81.
bool setDiskMedia(Disk& disk, std::uint8_t media);

// Sets the media type of a disk read from a format that states none (or one too vague) by its
// dominant geometry: single-sided media when no track is on head 1.
void setMediaFromTracks(Disk& disk);

// True for the media types whose D88 table is indexed by cylinder alone.
bool isSingleSidedMedia(std::uint8_t media);
// The D88 media type for a regular geometry: high density where a track holds more than a
// double-density track can (6 KiB and up), then 2D or 2DD (1D or 1DD on one head) by the number
// of cylinders.
std::uint8_t mediaForGeometry(const Geometry& geometry);
// "2D", "2DD", "2HD", "1D", "1DD" for the media's high nibble; "unknown" otherwise.
const char* mediaTypeName(std::uint8_t media);
// Parses a media name as above (case-insensitive); false when it is none of them.
bool parseMediaName(const char* text, std::uint8_t& media);

// The geometry the disk's tracks mostly have: cylinders up to the last present track, the
// media's heads, and the sector count and size code of the commonest track shape. False when no
// track is present or that size code is too large for a sector size.
bool dominantGeometry(const Disk& disk, Geometry& geometry);

#endif
