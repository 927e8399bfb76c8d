// Failures of the host, end to end through the three tools: an image the system cannot read, a
// standard output that cannot be written, and a step back to ".." that fails. Each ends the run
// with status 1 and its message where the fault is met, nothing is made of bytes that were never
// read, and what was written before stays.
//
// The faults come from a folder given as the image, from /dev/full, and from the fault shim
// (hostfaults.h), which fails the reads of the image that meet a bad stretch of its bytes, or
// chdir("..").
//
// Where a read meets the bad stretch depends on how the reader reads: through a 64 KiB window
// that starts on a 32 KiB boundary at or before the place last sought (a track's first record, a
// disk header). The scan reads the window around every disk header before the first disk is
// handled: bytes 0 to 64 KiB, and from the 32 KiB boundary at or before each later header 64 KiB
// on. A stretch meant to fail inside a disk therefore lies in a large disk, more than 64 KiB past
// the image's start and more than 32 KiB before the next disk's header; the comment of each
// fixture says which windows meet it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "blockdisk.h"
#include "d88builder.h"
#include "dosentry.h"
#include "dosentrybytes.h"
#include "expectedtexts.h"
#include "fatdisk.h"
#include "flatdisk.h"
#include "gaudidisk.h"
#include "hostfaults.h"
#include "runtool.h"
#include "toolworkspace.h"

namespace {

// The reader's window (imagestream.h): the scan's first read takes this much of the image.
constexpr std::int64_t kReadWindow = 65536;

// The date and time every entry here carries, and the instant its file is stamped with.
const std::uint16_t kDate = dosDate(1991, 5, 12);
const std::uint16_t kTime = dosTime(23, 59, 58);
constexpr ListedTime kWhen = {1991, 5, 12, 23, 59, 58};
constexpr std::int64_t kStampUtc = 674092798;

// File offset of the data of sector `sector` (1 on, 1024 bytes each, in order) of track index
// `track` of disk `disk` of the image the disks make.
std::int64_t sectorDataOffset(const std::vector<D88Disk>& disks, int disk, int track, int sector) {
  std::int64_t start = 0;
  for (int i = 0; i < disk; ++i)
    start += static_cast<std::int64_t>(buildD88({disks[static_cast<std::size_t>(i)]}).size());
  const std::int64_t record = kD88RecordHeaderBytes + kSectorBytes;
  return start + trackTableEntry(buildD88({disks[static_cast<std::size_t>(disk)]}), track) +
         (sector - 1) * record + static_cast<std::int64_t>(kD88RecordHeaderBytes);
}

// The bad stretch of one sector's data.
HostFaults badSector(std::int64_t dataOffset) {
  HostFaults faults;
  faults.badFrom = dataOffset;
  faults.badTo = dataOffset + kSectorBytes;
  return faults;
}

// A disk of `tracks` tracks of the kind `tool` reads, holding the one file NAME.BIN (at most 2048
// bytes) with the usual date and time in its first data sector, cluster or block; a GAUDI disk
// has the letter `letter`, a block volume the folder DISK01.
D88Disk oneFileDisk(const std::string& tool, int tracks, const std::string& name, const Bytes& data,
                    const std::string& diskName, char letter = 'A') {
  if (tool == "d88vol") {
    GaudiDisk disk(letter, tracks);
    disk.addFile(1, name, "BIN", gaudiStart(kGaudiFirstFileSector), data, Archive, kTime, kDate);
    return disk.toD88(diskName);
  }
  if (tool == "d88fat") {
    FatDisk disk(tracks);
    disk.format();
    disk.writeFile({kFatFirstDataCluster}, data);
    disk.setEntry(0, dosEntry(name, "BIN", Archive, kTime, kDate, kFatFirstDataCluster,
                              static_cast<std::uint32_t>(data.size())));
    return disk.toD88(diskName);
  }
  BlockDisk disk(tracks);
  disk.setEntry(0, volumeEntry('1'));
  disk.addFile(1, name, "BIN", data, {kBlockFirstFileBlock});
  return disk.toD88(diskName);
}

// The arguments of a run with disk folders, or without them ("-d").
std::vector<std::string> imageArgs(bool folders) {
  return folders ? std::vector<std::string>{kImageArg} : std::vector<std::string>{kImageArg, "-d"};
}

// A tree as the harness reads it, as an expected tree.
Tree namesAndBytes(const std::map<std::string, TreeItem>& tree) {
  Tree out;
  for (const auto& [path, item] : tree)
    out[path] = item.directory ? kFolder : item.bytes;
  return out;
}

// What a faulty run must give. Its message, when it has one, is the last thing it writes.
struct Expected {
  int status = 1;
  std::string out;
  std::string err;
  Tree tree;
  std::vector<std::pair<std::string, std::int64_t>> stamps; // files whose times are checked
};

// Runs the tool with the faults in two fresh workspaces, the streams apart and then merged (so
// that the message is seen to stand after the lines printed before it), and checks both runs.
void expectFaultyRuns(const char* tool, const std::vector<D88Disk>& disks,
                      const std::vector<std::string>& args, const HostFaults& faults,
                      const Expected& want) {
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merged" : "apart");
    ToolWorkspace ws;
    RunOptions options;
    options.mergeOutput = merge;
    const ToolRun run = ws.extract(tool, disks, args, withHostFaults(options, ws.image, faults));
    SCOPED_TRACE(run.result.command);
    EXPECT_FALSE(run.result.killed);
    EXPECT_EQ(run.result.status, want.status);
    if (merge) {
      EXPECT_EQ(run.result.out, want.out + want.err) << hexDump(run.result.out);
    } else {
      EXPECT_EQ(run.result.out, want.out) << hexDump(run.result.out);
      EXPECT_EQ(run.result.err, want.err) << hexDump(run.result.err);
    }
    expectTree(run.tree, want.tree);
    for (const auto& [path, stamp] : want.stamps) {
      const auto item = run.tree.find(path);
      if (item == run.tree.end()) continue; // reported by expectTree
      EXPECT_EQ(item->second.mtime, stamp) << path;
      EXPECT_EQ(item->second.atime, stamp) << path;
    }
    EXPECT_EQ(ws.strayItems(), "");
  }
}

// ---------------------------------------------------------------------------------------------
// An image the system cannot read.

TEST(ImageReadFailureTest, AFolderGivenAsTheImage) {
  // A folder opens for reading on POSIX hosts and fails at the first read.
  if (toolsRunWrapped()) GTEST_SKIP() << "a Windows program cannot open a folder as a file";
  const std::vector<std::string> argLists[] = {imageArgs(true), imageArgs(false)};
  for (const char* tool : {"d88vol", "d88fat", "d88cpm"}) {
    for (const std::vector<std::string>& args : argLists) {
      if (args.size() > 1 && std::string(tool) == "d88cpm") continue; // one argument only
      ToolWorkspace ws;
      ASSERT_EQ(::mkdir(ws.image.c_str(), 0777), 0);
      const RunResult result = ws.run(tool, args);
      SCOPED_TRACE(result.command);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, kCannotReadLine);
      expectTree(ws.outputTree(), {});
      EXPECT_EQ(ws.strayItems(), "");
    }
  }
}

// Disk 0 of each tool's kind, larger than the first window, with one file; the scan reads the
// header of disk 1 (a copy) through the window from the 32 KiB boundary before it.
struct ScanCase {
  const char* tool;
  D88Disk disk;
  std::string file; // the file a run without faults writes
};

std::vector<ScanCase> scanCases() {
  return {
      {"d88vol", oneFileDisk("d88vol", 12, "FIRST", noise(100, 1), "GAUDI"), "000/FIRST.BIN"},
      {"d88fat", oneFileDisk("d88fat", 12, "FIRST", noise(100, 2), "FAT"), "000/FIRST.BIN"},
      {"d88cpm", oneFileDisk("d88cpm", 20, "FIRST", noise(128, 3), "BLOCK"), "DISK01/FIRST.BIN"}};
}

TEST(ImageReadFailureTest, AFailureOfTheScanWritesNothing) {
  if (const std::string why = hostFaultsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const ScanCase& c : scanCases()) {
    SCOPED_TRACE(c.tool);
    const std::vector<D88Disk> disks = {c.disk, c.disk};
    HostFaults faults;
    faults.badFrom = static_cast<std::int64_t>(buildD88({c.disk}).size()); // disk 1 on
    ASSERT_GT(faults.badFrom, kReadWindow);

    // Without the fault the same image extracts the file, so its absence below is the fault's.
    ToolWorkspace clean;
    const ToolRun good = clean.extract(c.tool, disks);
    EXPECT_EQ(good.result.status, 0) << good.result.command;
    EXPECT_EQ(good.tree.count(c.file), 1u) << treeListing(good.tree);

    Expected want;
    want.err = kCannotReadLine;
    expectFaultyRuns(c.tool, disks, {kImageArg}, faults, want);
  }
}

// A read that fails in the middle of a run, where a file's data (d88vol, d88cpm) or a disk's
// load (d88fat) meet the bad stretch.
struct MidRunCase {
  const char* what;
  const char* tool;
  std::vector<D88Disk> disks;
  std::vector<std::string> args;
  HostFaults faults;
  Expected want;
};

// d88vol: disk 0 of 20 tracks (167088 bytes) holds EARLY.BIN on track 1, read through the window
// from byte 0, and LATE.BIN on track 15 (from byte 125488), whose read loads the window from
// 98304 on, which holds the bad stretch: the second sector of LATE.BIN. The scan read up to
// 65536 and from 163840 on (disk 1's header at 167088).
MidRunCase volumeCase(bool folders) {
  GaudiDisk first('A', 20);
  const Bytes early = noise(3000, 11);
  first.addFile(1, "EARLY", "BIN", gaudiStart(kGaudiFirstFileSector), early, Archive, kTime, kDate);
  first.addFile(2, "LATE", "BIN", gaudiStart(15 * kGaudiSectorsPerTrack), noise(2000, 12), Archive,
                kTime, kDate);
  GaudiDisk second('B');
  second.addFile(1, "OTHER", "BIN", gaudiStart(kGaudiFirstFileSector), noise(100, 13), Archive,
                 kTime, kDate);
  const std::vector<D88Disk> disks = {first.toD88("FIRST"), second.toD88("SECOND")};
  const std::string prefix = folders ? "000/" : "";
  Expected want;
  want.out = (folders ? diskHeader("FIRST", "000") : "") + recognisedLine('A') +
             gaudiListingLine("EARLY.BIN", 1, 5, 3000, kWhen, "A ") +
             gaudiListingLine("LATE.BIN", 15, 1, 2000, kWhen, "A ");
  want.err = kCannotReadLine;
  want.tree = {{prefix + "EARLY.BIN", toString(early)}};
  if (folders) want.tree["000"] = kFolder;
  want.stamps = {{prefix + "EARLY.BIN", kStampUtc}};
  return {folders ? "d88vol: the second file of disk 0" : "d88vol -d: the second file of disk 0",
          "d88vol",
          disks,
          imageArgs(folders),
          badSector(sectorDataOffset(disks, 0, 15, 2)),
          want};
}

// d88cpm: disk 0 of 40 tracks (208688 bytes) holds EARLY.BIN in blocks 2 and 3 (tracks 2 and 3,
// in the window from byte 0) and LATE.BIN in blocks 60 and 61 (track 26 on, from byte 135888),
// whose read loads the window from 131072 on, which holds the bad stretch: the first sector of
// block 60. The scan read up to 65536 and from 196608 on (disk 1's header at 208688).
MidRunCase blockCase() {
  BlockDisk first(40);
  first.setEntry(0, volumeEntry('1'));
  first.addFile(1, "EARLY", "BIN", noise(3000, 21), {2, 3});
  first.addFile(2, "LATE", "BIN", noise(2500, 22), {60, 61});
  BlockDisk second(12);
  second.setEntry(0, volumeEntry('2'));
  second.addFile(1, "OTHER", "BIN", noise(200, 23), {2});
  const std::vector<D88Disk> disks = {first.toD88("FIRST"), second.toD88("SECOND")};
  Expected want;
  want.out = cpmExtractingLine(1);
  want.err = kCannotReadLine;
  want.tree = {{"DISK01", kFolder}, {"DISK01/EARLY.BIN", toString(first.fileBytes({2, 3}, 3072))}};
  return {"d88cpm: the second file of the first disk",
          "d88cpm",
          disks,
          imageArgs(true),
          badSector(sectorDataOffset(disks, 0, blockTrack(60), blockSector(60))),
          want};
}

// d88fat: disk 0 of 4 tracks (33968 bytes) lies wholly in the window from byte 0, where the scan
// also found disk 1's header. Disk 1 of 20 tracks holds READ.BIN in cluster 10 (track 2) and
// LATE.BIN in cluster 90 (track 12, from byte 134496); its load reads the tracks in turn, and
// the window loaded at track 11 (from 98304 on) holds the bad stretch: the data of cluster 90.
// The scan read up to 65536 and from 196608 on (the end of the image, 201056).
MidRunCase fatCase(bool folders) {
  FatDisk first(4);
  first.format();
  const Bytes early = noise(1500, 31);
  first.writeFile({10, 11}, early);
  first.setEntry(0, dosEntry("EARLY", "BIN", Archive, kTime, kDate, 10, 1500));
  FatDisk second(20);
  second.format();
  second.writeFile({10}, noise(500, 32));
  second.setEntry(0, dosEntry("READ", "BIN", Archive, kTime, kDate, 10, 500));
  second.writeFile({90}, noise(700, 33));
  second.setEntry(1, dosEntry("LATE", "BIN", Archive, kTime, kDate, 90, 700));
  const std::vector<D88Disk> disks = {first.toD88("FAT0"), second.toD88("FAT1")};
  const int lateSector = 90 + kFatClusterBias;
  const std::int64_t late = sectorDataOffset(disks, 1, lateSector / kFatSectorsPerTrack,
                                             lateSector % kFatSectorsPerTrack + 1);
  const std::string listing = fatListingColumns("EARLY.BIN", 1500, kWhen, "A ") + "\n";
  const std::string prefix = folders ? "000/" : "";
  Expected want;
  // Disk 1's header line and folder come before its load; nothing of its directory is listed.
  want.out = folders ? diskHeader("FAT0", "000") + listing + diskHeader("FAT1", "001") : listing;
  want.err = kCannotReadLine;
  want.tree = {{prefix + "EARLY.BIN", toString(early)}};
  if (folders) {
    want.tree["000"] = kFolder;
    want.tree["001"] = kFolder;
  }
  want.stamps = {{prefix + "EARLY.BIN", kStampUtc}};
  return {folders ? "d88fat: the load of disk 1" : "d88fat -d: the load of disk 1",
          "d88fat",
          disks,
          imageArgs(folders),
          badSector(late),
          want};
}

TEST(ImageReadFailureTest, AFailureInTheMiddleEndsTheRunThere) {
  if (const std::string why = hostFaultsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const MidRunCase cases[] = {volumeCase(true), volumeCase(false), blockCase(), fatCase(true),
                              fatCase(false)};
  for (const MidRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    expectFaultyRuns(c.tool, c.disks, c.args, c.faults, c.want);
  }
}

// ---------------------------------------------------------------------------------------------
// Standard output that cannot be written.

struct OutputCase {
  const char* what;
  const char* tool;
  std::vector<D88Disk> disks;
  std::vector<std::string> args;
  int status;      // exit status with standard output captured
  std::string err; // standard error, the same
  bool lists;      // the run writes to standard output
};

std::vector<OutputCase> outputCases() {
  // 127 listing lines, more than the stream's buffer of 4096 bytes holds: a write fails before
  // the last flush.
  GaudiDisk full('B');
  for (int slot = 1; slot < kGaudiSlotCount; ++slot)
    full.addFile(slot, "F" + std::to_string(slot), "BIN", gaudiStart(kGaudiFirstFileSector), {});
  const BlockDisk other(12); // entry 0 all zero bytes: not a block volume
  const std::vector<std::string> image = {kImageArg};
  const std::string none;
  const std::string passedOver = cpmNotBlockVolumeLine(1);
  return {
      {"d88vol, one disk",
       "d88vol",
       {oneFileDisk("d88vol", 4, "FILE", noise(100, 41), "GAUDI")},
       image,
       0,
       none,
       true},
      {"d88vol, 127 lines", "d88vol", {full.toD88("FULL")}, image, 0, none, true},
      {"d88fat, one disk",
       "d88fat",
       {oneFileDisk("d88fat", 4, "FILE", noise(100, 42), "FAT")},
       image,
       0,
       none,
       true},
      {"d88cpm, one disk",
       "d88cpm",
       {oneFileDisk("d88cpm", 12, "FILE", noise(128, 43), "BLOCK")},
       image,
       0,
       none,
       true},
      // Its one message goes to standard error: standard output has nothing to lose.
      {"d88cpm, a disk passed over", "d88cpm", {other.toD88()}, image, 0, passedOver, false},
      {"d88vol, no image", "d88vol", {}, {"missing.d88"}, 1, kCannotOpenLine, false},
      {"d88cpm, no argument", "d88cpm", {}, {}, 1, kCpmUsage, false},
  };
}

TEST(StandardOutputFailureTest, ALostListingEndsWithStatusOne) {
  struct stat device;
  if (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
    GTEST_SKIP() << "no /dev/full on this host";
  if (toolsRunWrapped()) GTEST_SKIP() << "/dev/full is a POSIX device";
  for (const OutputCase& c : outputCases()) {
    SCOPED_TRACE(c.what);
    ToolWorkspace captured;
    const ToolRun normal = captured.extract(c.tool, c.disks, c.args);
    SCOPED_TRACE(normal.result.command);
    EXPECT_EQ(normal.result.status, c.status);
    EXPECT_EQ(normal.result.err, c.err);
    EXPECT_EQ(normal.result.out.empty(), !c.lists);

    ToolWorkspace ws;
    RunOptions toFull;
    toFull.outputPath = "/dev/full";
    const ToolRun lost = ws.extract(c.tool, c.disks, c.args, toFull);
    SCOPED_TRACE(lost.result.command);
    EXPECT_FALSE(lost.result.killed);
    EXPECT_EQ(lost.result.status, c.lists ? 1 : c.status);
    EXPECT_EQ(lost.result.err, c.lists ? c.err + kCannotWriteOutputLine : c.err)
        << hexDump(lost.result.err);
    // The files are written all the same.
    expectTree(lost.tree, namesAndBytes(normal.tree));
    EXPECT_EQ(ws.strayItems(), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The step back to ".." after a disk.

struct ParentCase {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  Tree tree;
};

TEST(ParentFolderFailureTest, NoLaterDiskIsWritten) {
  if (const std::string why = hostFaultsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const Bytes data0 = noise(300, 51);
  const Bytes data1 = noise(400, 52);
  const std::string gaudi0Lines =
      recognisedLine('A') + gaudiListingLine("F0.BIN", 1, 5, 300, kWhen, "A ");
  const std::string gaudi1Lines =
      recognisedLine('B') + gaudiListingLine("F1.BIN", 1, 5, 400, kWhen, "A ");
  const std::string fat0Line = fatListingColumns("F0.BIN", 300, kWhen, "A ") + "\n";
  const std::string fat1Line = fatListingColumns("F1.BIN", 400, kWhen, "A ") + "\n";
  const std::string header0 = diskHeader("DISK0", "000");
  const Tree disk0 = {{"000", kFolder}, {"000/F0.BIN", toString(data0)}};
  // Without folders no ".." is taken: both disks are written.
  const Tree both = {{"F0.BIN", toString(data0)}, {"F1.BIN", toString(data1)}};
  const std::vector<std::string> image = imageArgs(true);
  const std::vector<std::string> noFolders = imageArgs(false);
  const ParentCase cases[] = {
      {"d88vol", "d88vol", image, 1, header0 + gaudi0Lines, kCannotLeaveLine, disk0},
      {"d88fat", "d88fat", image, 1, header0 + fat0Line, kCannotLeaveLine, disk0},
      {"d88vol -d", "d88vol", noFolders, 0, gaudi0Lines + gaudi1Lines, "", both},
      {"d88fat -d", "d88fat", noFolders, 0, fat0Line + fat1Line, "", both},
  };
  HostFaults faults;
  faults.parentFails = true;
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<D88Disk> disks = {oneFileDisk(c.tool, 4, "F0", data0, "DISK0", 'A'),
                                        oneFileDisk(c.tool, 4, "F1", data1, "DISK1", 'B')};
    Expected want;
    want.status = c.status;
    want.out = c.out;
    want.err = c.err;
    want.tree = c.tree;
    for (const auto& [path, bytes] : c.tree) {
      if (bytes != kFolder) want.stamps.emplace_back(path, kStampUtc);
    }
    expectFaultyRuns(c.tool, disks, c.args, faults, want);
  }
}

} // namespace
