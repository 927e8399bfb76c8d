// Writes the seed corpora of the fuzz targets: the sample images, single disks of them, and a few
// crafted images of odd records; for d88info also a disk that every kind of volume fits, intact and
// damaged, and chains of disks the tools do not follow to the end. Usage: makeseeds <corpus folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blockdisk.h"
#include "bytes.h"
#include "convimages.h"
#include "d88builder.h"
#include "d88image.h"
#include "dosentrybytes.h"
#include "fatdisk.h"
#include "gaudidisk.h"
#include "sampleimages.h"

namespace {

bool writeSeed(const std::string& folder, const std::string& name, const Bytes& bytes) {
  ::mkdir(folder.c_str(), 0755);
  if (writeBytesToFile(folder + "/" + name, bytes)) return true;
  std::fprintf(stderr, "makeseeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
  return false;
}

// Records out of order, of odd lengths and size codes, a zero count, an absent track and a
// disk size pointing past the end.
Bytes oddRecords() {
  D88Disk disk;
  disk.name = "ODD";
  D88Track& track = disk.tracks[1];
  track.records.push_back(makeSector(0, 1, 3, 3, 512, 0x33));
  track.records.push_back(makeSector(0, 1, 1, 2, 1024, 0x11));
  track.records.push_back(makeSector(0, 1, 2, 3, 0, 0x22));
  SectorRecord zero = makeSector(0, 1, 4, 3, 16, 0x44);
  zero.count = 0;
  track.records.push_back(zero);
  disk.tracks[2] = makeTrack(2, 1, 8);
  disk.trackEntryOverride[3] = 0x7FFFFFFF;
  D88Disk second = disk;
  second.sizeOverride = 0x100000;
  return buildD88({disk, second});
}

// A disk of four tracks that every kind of volume fits, with one file of each:
//
//   L0        a FAT12 boot sector with a sound BPB of 1024-byte sectors (fat-boot)
//   L8        GAUDI directory: the signature, slot 1 VOL.BIN (L20 and L21)
//   L9, L10   FAT12 table; L13 its root directory: FAT.BIN (clusters 13 and 14, L22 and L23)
//   L16       block directory (track 2, sectors 1 to 4): the volume entry, CPM.BIN (block 3:
//             track 3 sectors 2 and 3, L25 and L26)
constexpr int kKindsTracks = 4;
constexpr int kKindsVolSector = 20;
constexpr std::uint16_t kKindsTime = 0x7A20, kKindsDate = 0x1A6E;
constexpr std::uint8_t kKindsBlock = 3;
constexpr std::uint8_t kKindsRecords = 16;

void put16(Bytes& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes fatBootSector() {
  Bytes boot(kSectorBytes, 0);
  boot[0] = 0xEB; // a short jump and a NOP
  boot[1] = 0x3C;
  boot[2] = 0x90;
  put16(boot, 11, kSectorBytes); // bytes per sector
  boot[13] = 1;                  // sectors per cluster
  put16(boot, 14, 1);            // reserved sectors
  boot[16] = 2;                  // tables
  put16(boot, 17, kFatDirectoryEntries);
  put16(boot, 19, kFatTracks * kFatSectorsPerTrack); // total sectors
  boot[21] = 0xFE;                                   // media
  put16(boot, 22, 2);                                // sectors per table
  put16(boot, 24, kFatSectorsPerTrack);
  put16(boot, 26, 2); // heads
  return boot;
}

BlockEntry blockFile(const std::string& name, std::uint8_t records,
                     std::vector<std::uint8_t> blocks) {
  BlockEntry entry;
  entry.name = name;
  entry.ext = "BIN";
  entry.recordCount = records;
  entry.blocks = std::move(blocks);
  return entry;
}

struct KindsDisk {
  KindsDisk() : fat(kKindsTracks) {
    fat.format();
    fat.flat.put(0, fatBootSector());
    for (int l = kKindsVolSector; l < kKindsTracks * kFatSectorsPerTrack; ++l)
      fat.flat.put(l, patternBytes(kSectorBytes, l));
    fat.flat.put(kGaudiDirectorySector, gaudiSignature('K'));
    setVolSlot(1, "VOL", gaudiStart(kKindsVolSector), 1500);
    fat.writeFile({13, 14}, patternBytes(2000, 5));
    setFatEntry(0, "FAT", 13, 2000);
    setBlockEntry(0, volumeEntry('1'));
    setBlockEntry(1, blockFile("CPM", kKindsRecords, {kKindsBlock}));
  }

  void setVolSlot(int slot, const std::string& name, std::uint16_t start, std::uint32_t size) {
    fat.flat.put(kGaudiDirectorySector,
                 dosEntry(name, "BIN", 0x20, kKindsTime, kKindsDate, start, size),
                 static_cast<std::size_t>(slot) * kDosEntryBytes);
  }
  void setFatEntry(int index, const std::string& name, std::uint16_t start, std::uint32_t size) {
    fat.setEntry(index, dosEntry(name, "BIN", 0x20, kKindsTime, kKindsDate, start, size));
  }
  void setBlockEntry(int index, const BlockEntry& entry) {
    fat.flat.put(kBlockDirectoryTrack * kFatSectorsPerTrack, blockEntryBytes(entry),
                 static_cast<std::size_t>(index) * kBlockEntryBytes);
  }

  FatDisk fat;
};

// The same disk with damage in each volume and in its records, then an intact copy of it, so
// that every name comes again on a later disk.
Bytes damagedKinds() {
  KindsDisk kinds;
  kinds.setVolSlot(2, "VOL", gaudiStart(kKindsVolSector + 1), 100); // replaces slot 1
  kinds.setVolSlot(3, "FAR", 0xFFF0, 3000);                         // beyond the tracks
  kinds.setFatEntry(1, "SHARED", 14, 1000);                         // shares cluster 14
  kinds.fat.setLink(16, 16);
  kinds.setFatEntry(2, "LOOP", 16, 5000);
  kinds.setFatEntry(3, "FAR", 1300, 100);
  kinds.fat.setEntry(4, dosEntry("..", "", 0x20, kKindsTime, kKindsDate, 13, 10));
  kinds.setBlockEntry(2, blockFile("DIR", 32, {0, 200}));
  kinds.setBlockEntry(3, blockFile("SHARED", 8, {kKindsBlock}));
  D88Disk disk = kinds.fat.toD88("KINDS DAMAGED");
  std::vector<SectorRecord>& track = disk.tracks[3].records;
  track.push_back(track[0]); // a second record of one ID
  track[6].c = 9;            // an ID of another cylinder
  track[7].data.resize(512); // a data length below the nominal
  Bytes bytes = buildD88({disk, KindsDisk().fat.toD88("KINDS")});
  // The status byte of L20 (track 2 sector 5) and the deleted-data mark of L22 (sector 7).
  const std::size_t record = D88Image::kSectorHeaderSize + kSectorBytes;
  bytes[trackTableEntry(bytes, 2) + 4 * record + D88Image::kRecordStatus] = 0xB0;
  bytes[trackTableEntry(bytes, 2) + 6 * record + D88Image::kRecordDeleted] = 0x10;
  return bytes;
}

// More disks than the tools read (header-only disks), then bytes too few for one more.
Bytes disksBeyondTheLimit() {
  std::vector<D88Disk> disks(D88Image::kMaxDisks + 2);
  for (std::size_t i = 0; i < disks.size(); ++i)
    disks[i].name = "EMPTY " + std::to_string(i);
  return concat({buildD88(disks), Bytes(100, 0xAA)});
}

// A disk, then one whose size of 0 makes the chain repeat it.
Bytes sizeZeroAfterKinds() {
  D88Disk again = KindsDisk().fat.toD88("REPEATED");
  again.sizeOverride = 0;
  return buildD88({KindsDisk().fat.toD88("KINDS"), again});
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: makeseeds <corpus folder>\n");
    return 1;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0755);
  const std::vector<std::pair<std::string, std::vector<D88Disk>>> images = {
      {"gaudi", sampleGaudiImage()}, {"fat", sampleFatImage()}, {"block", sampleBlockImage()}};
  bool ok = true;
  for (const char* target : {"vol", "fat", "cpm", "info"}) {
    const std::string folder = root + "/" + target;
    for (const auto& [name, disks] : images) {
      ok = writeSeed(folder, name + ".d88", buildD88(disks)) && ok;
      ok = writeSeed(folder, name + "-disk0.d88", buildD88({disks.front()})) && ok;
    }
    ok = writeSeed(folder, "odd.d88", oddRecords()) && ok;
  }
  const std::string info = root + "/info";
  ok = writeSeed(info, "kinds.d88", buildD88({KindsDisk().fat.toD88("KINDS")})) && ok;
  ok = writeSeed(info, "kinds-damaged.d88", damagedKinds()) && ok;
  ok = writeSeed(info, "beyond64.d88", disksBeyondTheLimit()) && ok;
  ok = writeSeed(info, "sizezero.d88", sizeZeroAfterKinds()) && ok;
  // The reader's target takes 24 bytes of call arguments before the image.
  const std::string reader = root + "/reader";
  const std::vector<Bytes> arguments = {Bytes(24, 0), Bytes(24, 0x40), Bytes(24, 0xFF)};
  int index = 0;
  for (const Bytes& head : arguments) {
    for (const Bytes& image : {oddRecords(), buildD88(sampleGaudiImage())}) {
      Bytes seed = head;
      seed.insert(seed.end(), image.begin(), image.end());
      ok = writeSeed(reader, "seed" + std::to_string(index++) + ".bin", seed) && ok;
    }
  }
  // d88conv's readers: each format of a small regular disk, and the samples for D88.
  const RawShape shape{4, 2, 8, 256};
  const Bytes raw = noise(shape.bytes(), 1);
  const std::vector<ImageTrack> tracks = tracksOfRaw(raw, shape);
  ok = writeSeed(root + "/convd88", "gaudi.d88", buildD88(sampleGaudiImage())) && ok;
  ok = writeSeed(root + "/convd88", "odd.d88", oddRecords()) && ok;
  ok = writeSeed(root + "/convraw", "raw.bin", concat({Bytes{3, 1, 7, 1}, raw})) && ok;
  ok = writeSeed(root + "/convfdi", "disk.fdi", buildFdi(raw, shape, 0x90)) && ok;
  ok = writeSeed(root + "/convdim", "disk.dim",
                 buildDim(0x11, noise(4 * 2 * 26 * 256, 2), RawShape{4, 2, 26, 256},
                          {0, 1, 2, 3, 5, 6, 7})) &&
       ok;
  ok = writeSeed(root + "/convnfd", "r0.nfd", buildNfdR0(tracks)) && ok;
  ok = writeSeed(root + "/convnfd", "r1.nfd", buildNfdR1(tracks)) && ok;
  ok = writeSeed(root + "/convimd", "disk.imd", buildImd(tracks, true)) && ok;
  return ok ? 0 : 1;
}
