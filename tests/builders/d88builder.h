// An in-code D88 writer for tests, the sample generator, fuzz seeds and benchmarks.
//
// A test states the bytes that matter: disks made of tracks, tracks made of sector records with
// any C, H, R, N, sector count and data length, in any order; absent tracks; and fault knobs (a
// disk size or track table entry of any value, bytes after the disk). buildD88 lays the disks
// out back to back: each disk's header, then its tracks in ascending track index, each track's
// records in the order given.
//
//   disk header    0x2B0 bytes: name (16 bytes, 0x00), media type (0x1B), disk size (0x1C, 32
//                  bits), track table (0x20: 164 entries of 32 bits, each the track's offset from
//                  the start of the disk, 0 for none)
//   sector record  a 16-byte header: C, H, R, N (0 to 3), sector count of the track (4, 16 bits),
//                  density (6), deleted-data mark (7), status (8), data length (14, 16 bits);
//                  then the data
#ifndef D88_TESTS_D88BUILDER_H
#define D88_TESTS_D88BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

constexpr std::size_t kD88HeaderBytes = 0x2B0;
constexpr std::size_t kD88TrackTableOffset = 0x20;
constexpr int kD88TrackCount = 164;
constexpr std::size_t kD88RecordHeaderBytes = 16;

struct SectorRecord {
  std::uint8_t c = 0;
  std::uint8_t h = 0;
  std::uint8_t r = 1;
  std::uint8_t n = 3;
  Bytes data;
  // Sector count stored in the record; unset: the number of records of its track.
  std::optional<std::uint16_t> count;
  // Data length stored in the record; unset: data.size(). Only data.size() bytes follow it.
  std::optional<std::uint16_t> dataLength;
  std::uint8_t density = 0; // density flag (byte 6)
  std::uint8_t deleted = 0; // deleted-data mark (byte 7); 0 for normal data
  std::uint8_t status = 0;  // controller status (byte 8); 0 for a sector read without error
};

struct D88Track {
  std::vector<SectorRecord> records;
};

struct D88Disk {
  // Up to 16 name bytes are stored; a shorter name is followed by zero bytes.
  std::string name;
  std::uint8_t mediaType = 0x20;
  std::map<int, D88Track> tracks; // by track index 0 to 163; missing ones are absent
  // Stored disk size; unset: header plus tracks plus `trailer`.
  std::optional<std::uint32_t> sizeOverride;
  // Raw values for track table entries, written over the laid-out offsets.
  std::map<int, std::uint32_t> trackEntryOverride;
  // Bytes placed after the disk's last track, counted in its size.
  Bytes trailer;
  // Raw header bytes written last, over anything else (offset -> bytes).
  std::map<int, Bytes> headerPatch;
};

// One sector record with the given ID; `fill` repeated to `length` bytes.
SectorRecord makeSector(int c, int h, int r, int n, int length, std::uint8_t fill);

// A track of sectors first..last, 1024 bytes each (N 3), with C = track / 2 and H = track % 2,
// the data of sector r taken from `data` at (r - first) * 1024 (zero bytes past its end).
D88Track makeTrack(int track, int first, int last, const Bytes& data = {});

// A sector record as it stands in an image: its header with the sector count `count`, then its
// data.
Bytes recordBytes(const SectorRecord& record, std::uint16_t count);

Bytes buildD88(const std::vector<D88Disk>& disks);

// The record of sector `r` on track index `track`, to damage it in place; aborts when there is
// none (a fault of the fixture).
SectorRecord& sectorOf(D88Disk& disk, int track, int r);
// Leaves every record of sector `r` out of track index `track`; the track's other records state
// the smaller count.
void dropSector(D88Disk& disk, int track, int r);

// Gives track index `track` an aliased copy: its records again, with the same IDs and every data
// byte `fill`, laid out after the disk's tracks and trailer; the entries of `track` and of
// `sharer` both name the copy, and the track's own records stay where they were, reached by no
// entry.
void aliasTrack(D88Disk& disk, int track, int sharer, std::uint8_t fill);

// The track table entry of track index `track` of the first disk of a built image.
std::uint32_t trackTableEntry(const Bytes& image, int track);

#endif
