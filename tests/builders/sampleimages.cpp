/*
 * Builds the shipped sample images from the volume builders. GAUDI files lie back to back from
 * logical sector 12 in whole sectors. The FAT disk gets explicit cluster chains. Block numbers are
 * handed out one after another. Each disk keeps only a few tracks, so toD88 emits just those.
 */
#include "sampleimages.h"

#include <string>

#include "blockdisk.h"
#include "dosentrybytes.h"
#include "fatdisk.h"
#include "gaudidisk.h"

namespace {

// The samples hold only the tracks their files use; the rest of each disk is left out.
constexpr int kSampleTracks = 6;
constexpr int kSampleBlockTracks = 12;

D88Disk gaudiDisk(char letter, int files) {
  GaudiDisk disk(letter, kSampleTracks);
  const std::uint16_t date = dosDate(1989, 7, 14);
  int slot = 1;
  int next = kGaudiFirstFileSector;
  auto add = [&](const std::string& name, const std::string& ext, std::uint8_t attr,
                 const Bytes& data, int hour) {
    disk.addFile(slot++, name, ext, gaudiStart(next), data, attr, dosTime(hour, 30, 0), date);
    // Advances by whole sectors. For disk A, the empty label and README both start at 12, DATA0
    // (1500 bytes) takes 13–14, DATA1 (4500 bytes) takes 15–19 across the track boundary, and the
    // last file takes 20–28.
    next += static_cast<int>((data.size() + kSectorBytes - 1) / kSectorBytes);
  };
  // Attribute 0x08 and no data make this the volume label.
  add(std::string("DISK") + letter, "", 0x08, {}, 9);
  add("README", "TXT", 0x20,
      bytesOf("Sample GAUDI volume, disk " + std::string(1, letter) + ".\r\n"), 10);
  for (int i = 0; i < files; ++i) {
    add("DATA" + std::to_string(i), "BIN", 0x21,
        patternBytes(1500 + 3000 * static_cast<std::size_t>(i), i), 11 + i);
  }
  // A Shift-JIS name: "\x83Q\x81[\x83\x80" is ゲーム.
  add("\x83Q\x81[\x83\x80", "DAT", 0x20, patternBytes(9000, 77), 20);
  return disk.toD88(std::string("GAUDI ") + letter);
}

D88Disk fatDisk() {
  FatDisk disk(kSampleTracks);
  disk.format();
  const std::uint16_t date = dosDate(1992, 3, 1);
  int entry = 0;
  auto addFile = [&](const std::string& name, const std::string& ext, const Bytes& data,
                     const std::vector<int>& chain, int minute) {
    // The entry's start is the chain's first cluster and its size the data's length.
    disk.setEntry(entry++, dosEntry(name, ext, 0x20, dosTime(14, minute, 10), date,
                                    static_cast<std::uint16_t>(chain.front()),
                                    static_cast<std::uint32_t>(data.size())));
    disk.writeFile(chain, data);
  };
  // The label takes entry 0, so files start at entry 1.
  disk.setEntry(entry++, dosEntry("SAMPLE", "FAT", 0x08, dosTime(9, 0, 0), date, 0, 0));
  addFile("README", "DOC", bytesOf("Sample FAT12 volume.\r\n"), {10}, 1);
  addFile("PROGRAM", "EXE", patternBytes(5000, 5), {11, 12, 13, 14, 15}, 2);
  // A fragmented file: its clusters are not in order.
  addFile("SCENARIO", "DAT", patternBytes(3500, 9), {20, 16, 30, 17}, 3);
  // Attribute 0x10 with no clusters written.
  disk.setEntry(entry++, dosEntry("SAVE", "", 0x10, dosTime(9, 5, 0), date, 0, 0));
  return disk.toD88("FAT SAMPLE");
}

D88Disk blockDisk() {
  BlockDisk disk(kSampleBlockTracks);
  int entry = 0;
  int nextBlock = kBlockFirstFileBlock;
  auto add = [&](const std::string& name, const std::string& ext, const Bytes& data) {
    std::vector<std::uint8_t> blocks;
    for (std::size_t k = 0; k * kBlockBytes < data.size(); ++k)
      blocks.push_back(static_cast<std::uint8_t>(nextBlock++));
    disk.addFile(entry++, name, ext, data, blocks);
  };
  // Entry 0 names the disk folder with its byte 10: "1" gives DISK01.
  add("GAME", "S1 ", patternBytes(256, 1));
  std::string readme = "Sample block volume.\r\n";
  // Pads the text with 0x1A to exactly one record.
  readme.resize(kBlockRecordBytes, 0x1A);
  add("README", "TXT", bytesOf(readme));
  add("MAP", "DAT", patternBytes(17 * kBlockRecordBytes, 2));
  add("MUSIC", "BIN", patternBytes(kBlockMaxRecords * kBlockRecordBytes, 3));
  return disk.toD88("BLOCK SAMPLE");
}

} // namespace

// Disk A holds two data files and disk B one.
std::vector<D88Disk> sampleGaudiImage() { return {gaudiDisk('A', 2), gaudiDisk('B', 1)}; }

std::vector<D88Disk> sampleFatImage() { return {fatDisk()}; }

std::vector<D88Disk> sampleBlockImage() { return {blockDisk()}; }
