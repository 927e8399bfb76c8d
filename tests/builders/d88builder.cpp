/*
 * Lays out D88 images from D88Disk descriptions and edits those descriptions to build faulty
 * fixtures. makeSector and makeTrack produce records, recordBytes turns one record into its
 * 16-byte header and data, and buildD88 writes each disk's header, its tracks in map order and its
 * trailer, then applies overrides and patches last so that they win. aliasTrack runs buildD88 to
 * learn where its copy will land; a later change to the tracks that alters their laid-out size
 * moves the copy away from the recorded offset. sectorOf and dropSector find records by R.
 */
#include "d88builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kNameBytes = 16;
constexpr std::size_t kMediaTypeOffset = 0x1B;
constexpr std::size_t kDiskSizeOffset = 0x1C;
constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kDensityOffset = 6;
constexpr std::size_t kDeletedOffset = 7;
constexpr std::size_t kStatusOffset = 8;
constexpr std::size_t kDataLengthOffset = 14;
constexpr int kSectorBytes = 1024;
constexpr int kSizeCode = 3; // 128 << 3 = 1024 bytes

void put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

std::size_t trackEntryOffset(int track) {
  // The entry of track index i is 4 bytes at 0x20 + 4i, so track 3 sits at 0x2C.
  return kD88TrackTableOffset + 4 * static_cast<std::size_t>(track);
}

} // namespace

SectorRecord makeSector(int c, int h, int r, int n, int length, std::uint8_t fill) {
  SectorRecord record;
  record.c = static_cast<std::uint8_t>(c);
  record.h = static_cast<std::uint8_t>(h);
  record.r = static_cast<std::uint8_t>(r);
  record.n = static_cast<std::uint8_t>(n);
  record.data.assign(static_cast<std::size_t>(length), fill);
  return record;
}

D88Track makeTrack(int track, int first, int last, const Bytes& data) {
  D88Track result;
  for (int r = first; r <= last; ++r) {
    // C = track / 2 and H = track % 2, so track index 5 gives C 2, H 1. For sectors 1 to 3 with
    // 1500 bytes of data, sector 2 gets bytes 1024 to 1499 followed by 548 zero bytes.
    SectorRecord record = makeSector(track / 2, track % 2, r, kSizeCode, kSectorBytes, 0);
    const std::size_t from = static_cast<std::size_t>(r - first) * kSectorBytes;
    for (std::size_t i = 0; i < kSectorBytes && from + i < data.size(); ++i)
      record.data[i] = data[from + i];
    result.records.push_back(std::move(record));
  }
  return result;
}

Bytes recordBytes(const SectorRecord& record, std::uint16_t count) {
  Bytes out(kD88RecordHeaderBytes, 0);
  out[0] = record.c;
  out[1] = record.h;
  out[2] = record.r;
  out[3] = record.n;
  put16(out, kCountOffset, count);
  out[kDensityOffset] = record.density;
  out[kDeletedOffset] = record.deleted;
  out[kStatusOffset] = record.status;
  // The data length field defaults to the real size; an override is written as given, while the
  // full data still follow.
  put16(out, kDataLengthOffset,
        record.dataLength.value_or(static_cast<std::uint16_t>(record.data.size())));
  out.insert(out.end(), record.data.begin(), record.data.end());
  return out;
}

Bytes buildD88(const std::vector<D88Disk>& disks) {
  Bytes out;
  for (const D88Disk& disk : disks) {
    // Offsets in a disk's track table and size field count from that disk's own start, so a second
    // disk's entries count from the end of the first disk.
    const std::size_t start = out.size();
    out.resize(start + kD88HeaderBytes, 0);
    for (std::size_t i = 0; i < disk.name.size() && i < kNameBytes; ++i) {
      out[start + i] = static_cast<std::uint8_t>(disk.name[i]);
    }
    out[start + kMediaTypeOffset] = disk.mediaType;
    for (const auto& [index, track] : disk.tracks) {
      // A track outside 0 to 163 is still written and counted in the size, but gets no table
      // entry.
      if (index >= 0 && index < kD88TrackCount) {
        put32(out, start + trackEntryOffset(index), static_cast<std::uint32_t>(out.size() - start));
      }
      // The default count is the number of records in the track, so dropping one record lowers the
      // count that every remaining record states.
      const auto count = static_cast<std::uint16_t>(track.records.size());
      for (const SectorRecord& record : track.records) {
        const Bytes bytes = recordBytes(record, record.count.value_or(count));
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
    }
    out.insert(out.end(), disk.trailer.begin(), disk.trailer.end());
    // Overrides go in after layout so they replace the computed offsets; the size is written after
    // the trailer so that the trailer counts in it.
    for (const auto& [index, entry] : disk.trackEntryOverride) {
      put32(out, start + trackEntryOffset(index), entry);
    }
    put32(out, start + kDiskSizeOffset,
          disk.sizeOverride.value_or(static_cast<std::uint32_t>(out.size() - start)));
    // Patch offsets count from the disk's start and may overwrite the size or table entries
    // written above.
    for (const auto& [offset, bytes] : disk.headerPatch) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[start + static_cast<std::size_t>(offset) + i] = bytes[i];
      }
    }
  }
  return out;
}

void aliasTrack(D88Disk& disk, int track, int sharer, std::uint8_t fill) {
  // The copy starts at the disk's currently built size, because its records are appended to the
  // trailer, which is laid out last.
  const auto copyAt = static_cast<std::uint32_t>(buildD88({disk}).size());
  const std::vector<SectorRecord>& records = disk.tracks.at(track).records;
  // Each record is taken by value, so the fill does not touch the track's own records.
  for (SectorRecord record : records) {
    std::fill(record.data.begin(), record.data.end(), fill);
    const Bytes bytes =
        recordBytes(record, record.count.value_or(static_cast<std::uint16_t>(records.size())));
    disk.trailer.insert(disk.trailer.end(), bytes.begin(), bytes.end());
  }
  disk.trackEntryOverride[track] = copyAt;
  disk.trackEntryOverride[sharer] = copyAt;
}

std::uint32_t trackTableEntry(const Bytes& image, int track) {
  const std::size_t at = trackEntryOffset(track);
  // Reads a little-endian entry counted from the start of the image, so only the first disk's
  // table is read.
  return static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
         static_cast<std::uint32_t>(image[at + 2]) << 16 |
         static_cast<std::uint32_t>(image[at + 3]) << 24;
}

SectorRecord& sectorOf(D88Disk& disk, int track, int r) {
  const auto found = disk.tracks.find(track);
  if (found != disk.tracks.end()) {
    for (SectorRecord& record : found->second.records) {
      if (record.r == r) return record;
    }
  }
  std::fprintf(stderr, "d88builder: no sector %d on track %d\n", r, track);
  // Aborts instead of returning, because a reference has nothing to bind to when no record
  // matches.
  std::abort();
}

void dropSector(D88Disk& disk, int track, int r) {
  (void)sectorOf(disk, track, r); // a sector that is not there is a fault of the fixture
  // The lookup above aborts on a missing sector first; then every record with this R is removed,
  // duplicates included.
  std::vector<SectorRecord>& records = disk.tracks[track].records;
  records.erase(std::remove_if(records.begin(), records.end(),
                               [r](const SectorRecord& record) { return record.r == r; }),
                records.end());
}
