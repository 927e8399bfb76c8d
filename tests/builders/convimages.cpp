/*
 * Writes floppy images in the FDI, DIM, NFD r0, NFD r1 and IMD layouts, either from a raw sector
 * dump or from ImageTracks, and turns a raw dump into a D88Disk. A raw dump is addressed through
 * rawOffset, cylinder by cylinder, then head, then sector; diskOfRaw and tracksOfRaw both slice it
 * one sector at a time and give each sector the size code from sizeCode. FDI and DIM copy the raw
 * bytes after a fixed header. The NFD and IMD writers walk ImageTracks and emit an ID entry for
 * each sector, so the IDs, flags and retries set on an ImageSector reach those images.
 */
#include "convimages.h"

#include <algorithm>
#include <cstring>

namespace {

// Stores a little-endian 16-bit value; only the low 16 bits of `value` land.
void put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

// Gives the smallest n with 128 << n >= size: 1024 gives 3 and 256 gives 1. A size that is not a
// power-of-two multiple of 128 rounds up, so 300 gives 2.
std::uint8_t sizeCode(int size) {
  std::uint8_t n = 0;
  while ((128 << n) < size)
    ++n;
  return n;
}

void putSignature(Bytes& out, const char* text) {
  // Copies the text without its terminating zero; `out` must hold at least strlen(text) bytes.
  std::memcpy(out.data(), text, std::strlen(text));
}

// The 16-byte NFD sector entry; `extra` is r1's retry count at +0A.
void putNfdEntry(Bytes& out, std::size_t at, const ImageSector& s, bool r1) {
  out[at] = s.c;
  out[at + 1] = s.h;
  out[at + 2] = s.r;
  out[at + 3] = s.n;
  // Byte 4 is 1 for MFM and 0 for FM, and byte 7 gets 0x04 for any sector whose H is nonzero.
  out[at + 4] = s.fm ? 0 : 1;
  out[at + 5] = s.deleted ? 1 : 0;
  out[at + 6] = s.status;
  out[at + 7] = static_cast<std::uint8_t>(s.h != 0 ? 0x04 : 0x00);
  if (r1) out[at + 0x0A] = s.retries;
}

} // namespace

std::size_t rawOffset(const RawShape& shape, int c, int h, int r) {
  // Sectors are numbered from 1, hence r - 1: with 2 heads and 8 sectors of 1024 bytes, sector (c
  // 1, h 0, r 3) lies at ((1 * 2 + 0) * 8 + 2) * 1024 = 18432.
  return ((static_cast<std::size_t>(c) * static_cast<std::size_t>(shape.heads) +
           static_cast<std::size_t>(h)) *
              static_cast<std::size_t>(shape.sectors) +
          static_cast<std::size_t>(r - 1)) *
         static_cast<std::size_t>(shape.sectorSize);
}

D88Disk diskOfRaw(const Bytes& raw, const RawShape& shape, std::uint8_t media,
                  const std::string& name) {
  D88Disk disk;
  disk.name = name;
  disk.mediaType = media;
  // Media 0x30 and 0x40 put cylinder c at track index c. Any other media interleaves the heads, so
  // cylinder 3 head 1 goes to index 7. The map's operator[] creates each track on first use.
  const bool singleSided = media == 0x30 || media == 0x40;
  for (int c = 0; c < shape.cylinders; ++c) {
    for (int h = 0; h < shape.heads; ++h) {
      D88Track& track = disk.tracks[singleSided ? c : c * 2 + h];
      for (int r = 1; r <= shape.sectors; ++r) {
        SectorRecord record;
        record.c = static_cast<std::uint8_t>(c);
        record.h = static_cast<std::uint8_t>(h);
        record.r = static_cast<std::uint8_t>(r);
        record.n = sizeCode(shape.sectorSize);
        record.data =
            slice(raw, rawOffset(shape, c, h, r), static_cast<std::size_t>(shape.sectorSize));
        track.records.push_back(record);
      }
    }
  }
  return disk;
}

Bytes buildFdi(const Bytes& raw, const RawShape& shape, std::uint32_t type) {
  Bytes out(4096, 0);
  put32(out, 0x04, type);
  put32(out, 0x08, 4096);
  // The data size field comes from the shape, not from raw.size(), so a raw dump of another length
  // yields a header that disagrees with the data that follow it.
  put32(out, 0x0C, static_cast<std::uint32_t>(shape.bytes()));
  put32(out, 0x10, static_cast<std::uint32_t>(shape.sectorSize));
  put32(out, 0x14, static_cast<std::uint32_t>(shape.sectors));
  put32(out, 0x18, static_cast<std::uint32_t>(shape.heads));
  put32(out, 0x1C, static_cast<std::uint32_t>(shape.cylinders));
  out.insert(out.end(), raw.begin(), raw.end());
  return out;
}

Bytes buildDim(std::uint8_t media, const Bytes& raw, const RawShape& shape,
               const std::vector<int>& present) {
  Bytes out(0x100, 0);
  out[0] = media;
  std::memcpy(out.data() + 0xAB, "DIFC HEADER  ", 13);
  // Each entry t of `present` is also read as a raw track number, at t * sectors * sectorSize.
  // This agrees with the header index C * 2 + H when the shape has two heads.
  const std::size_t trackBytes = static_cast<std::size_t>(shape.sectors * shape.sectorSize);
  for (int t : present) {
    // Byte 1 + t flags track t as present; a track left out of `present` contributes no data, so
    // the data of later tracks move forward.
    out[1 + static_cast<std::size_t>(t)] = 1;
    const Bytes track = slice(raw, static_cast<std::size_t>(t) * trackBytes, trackBytes);
    out.insert(out.end(), track.begin(), track.end());
  }
  return out;
}

std::vector<ImageTrack> tracksOfRaw(const Bytes& raw, const RawShape& shape) {
  std::vector<ImageTrack> tracks;
  for (int c = 0; c < shape.cylinders; ++c) {
    for (int h = 0; h < shape.heads; ++h) {
      ImageTrack track;
      track.cylinder = c;
      track.head = h;
      for (int r = 1; r <= shape.sectors; ++r) {
        ImageSector sector;
        sector.c = static_cast<std::uint8_t>(c);
        sector.h = static_cast<std::uint8_t>(h);
        sector.r = static_cast<std::uint8_t>(r);
        sector.n = sizeCode(shape.sectorSize);
        sector.data =
            slice(raw, rawOffset(shape, c, h, r), static_cast<std::size_t>(shape.sectorSize));
        track.sectors.push_back(sector);
      }
      tracks.push_back(track);
    }
  }
  return tracks;
}

Bytes buildNfdR0(const std::vector<ImageTrack>& tracks) {
  constexpr std::size_t kHeaderSize = 0x10A10;
  Bytes out(kHeaderSize, 0);
  putSignature(out, "T98FDDIMAGE.R0");
  put32(out, 0x110, kHeaderSize);
  out[0x115] = 2;
  // Every entry unused (C = 0xFF) unless a sector fills it.
  for (std::size_t at = 0x120; at < 0x120 + 163 * 26 * 16; at += 16)
    out[at] = 0xFF;
  Bytes data;
  for (int t = 0; t < 163; ++t) {
    for (const ImageTrack& track : tracks) {
      // Slot t takes the ImageTrack whose cylinder * 2 + head equals t, so tracks come out in
      // index order whatever order the vector holds. Sectors past the 26th are dropped, and a
      // track whose index is 163 or more is left out. Sector data follow the header in the same
      // order.
      if (track.cylinder * 2 + track.head != t) continue;
      for (std::size_t k = 0; k < track.sectors.size() && k < 26; ++k) {
        putNfdEntry(out, 0x120 + (static_cast<std::size_t>(t) * 26 + k) * 16, track.sectors[k],
                    false);
        data.insert(data.end(), track.sectors[k].data.begin(), track.sectors[k].data.end());
      }
    }
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes buildNfdR1(const std::vector<ImageTrack>& tracks) {
  Bytes out(0x3C0, 0);
  putSignature(out, "T98FDDIMAGE.R1");
  out[0x115] = 2;
  Bytes data;
  for (int t = 0; t < 164; ++t) {
    for (const ImageTrack& track : tracks) {
      if (track.cylinder * 2 + track.head != t) continue;
      // The table slot at 0x120 + 4t gets the offset where this track's block starts, which is the
      // current header length, since each block is appended to `out` as soon as it is made.
      put32(out, 0x120 + 4 * static_cast<std::size_t>(t), static_cast<std::uint32_t>(out.size()));
      Bytes block(16 + 16 * track.sectors.size(), 0);
      // Each block begins with the track's sector count, then holds 16 bytes per sector.
      put16(block, 0, static_cast<std::uint32_t>(track.sectors.size()));
      for (std::size_t k = 0; k < track.sectors.size(); ++k) {
        const ImageSector& sector = track.sectors[k];
        putNfdEntry(block, 16 + 16 * k, sector, true);
        // Each sector's data are stored retries + 1 times: the first copy as is and every retry
        // copy reversed, so retries 2 stores data, reversed, reversed.
        for (int copy = 0; copy <= sector.retries; ++copy) {
          Bytes read = sector.data;
          if (copy > 0) std::reverse(read.begin(), read.end()); // a retry reads otherwise
          data.insert(data.end(), read.begin(), read.end());
        }
      }
      out.insert(out.end(), block.begin(), block.end());
    }
  }
  // Offset 0x110 gets the full header length, with the table and all track blocks, which is known
  // only at this point; the sector data follow it.
  put32(out, 0x110, static_cast<std::uint32_t>(out.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes buildImd(const std::vector<ImageTrack>& tracks, bool compress) {
  const std::string text = "IMD 1.18: 13/12/2026 10:00:00\r\ntest image\r\n";
  Bytes out(text.begin(), text.end());
  out.push_back(0x1A);
  for (const ImageTrack& track : tracks) {
    bool maps = false;
    bool fm = false;
    for (const ImageSector& s : track.sectors) {
      // A track needs C and H maps when any sector's ID differs from the track's cylinder or head;
      // the head byte then carries 0xC0, and the maps follow the R map.
      maps = maps || s.c != track.cylinder || s.h != track.head;
      fm = fm || s.fm;
    }
    // The mode byte is 0 when any sector is FM and 3 otherwise; the size code is taken from the
    // first sector only.
    out.push_back(fm ? 0 : 3);
    out.push_back(static_cast<std::uint8_t>(track.cylinder));
    out.push_back(static_cast<std::uint8_t>(track.head | (maps ? 0xC0 : 0)));
    out.push_back(static_cast<std::uint8_t>(track.sectors.size()));
    out.push_back(track.sectors.empty() ? 0 : track.sectors[0].n);
    for (const ImageSector& s : track.sectors)
      out.push_back(s.r);
    if (maps) {
      for (const ImageSector& s : track.sectors)
        out.push_back(s.c);
      for (const ImageSector& s : track.sectors)
        out.push_back(s.h);
    }
    for (const ImageSector& s : track.sectors) {
      if (s.noData) {
        // A sector without data is written as type 0 alone.
        out.push_back(0);
        continue;
      }
      const bool uniform = compress && std::all_of(s.data.begin(), s.data.end(),
                                                   [&](std::uint8_t b) { return b == s.data[0]; });
      // The type byte is bits + 1: plain 1, compressed 2, deleted 3, deleted and compressed 4, and
      // status 0xB0 adds 4, so a deleted, compressed sector with status 0xB0 is 8.
      const int bits = (uniform ? 1 : 0) | (s.deleted ? 2 : 0) | (s.status == 0xB0 ? 4 : 0);
      out.push_back(static_cast<std::uint8_t>(bits + 1));
      if (uniform)
        out.push_back(s.data[0]);
      else
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
  }
  return out;
}
