/*
 * Tests d88cpm in two ways. The name rule, block placement and entry decoding are called directly.
 * The tool itself is run in a ToolWorkspace on images built from BlockDisk, and its status, both
 * output streams and the tree it leaves are compared with what is expected. The cases cover the
 * volume test on entry 0, the directory walk, sizes from record counts, names and the disk folder,
 * blocks that cannot be read (with the data buffer carried between files and disks), files that
 * cannot be written, and whole images.
 */
#include "blockvolume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "blockdisk.h"
#include "d88builder.h"
#include "expectedtexts.h"
#include "runtool.h"
#include "toolworkspace.h"

namespace {

// A disk whose entry 0 passes the volume test, makes no file and numbers the folder by
// `folderByte`.
BlockDisk volumeDisk(std::uint8_t folderByte = '1', int tracks = 12) {
  // With the default 12 tracks (indices 0 to 11), the last whole block is 24, on track 11 sectors
  // 4 and 5. Block 25 starts on track 12, which the disk lacks, so tests use higher block numbers
  // to make reads fail.
  BlockDisk disk(tracks);
  disk.setEntry(0, volumeEntry(folderByte));
  return disk;
}

// The record count is cut to a byte, and the block list is kept as given, so a test sets a file's
// size and its placement separately from any data it puts on the disk.
BlockEntry fileEntry(const std::string& name, const std::string& ext, int records,
                     std::vector<std::uint8_t> blocks) {
  BlockEntry entry;
  entry.name = name;
  entry.ext = ext;
  entry.recordCount = static_cast<std::uint8_t>(records);
  entry.blocks = std::move(blocks);
  return entry;
}

// A mismatch prints hex dumps of both streams, since the names and messages here can hold control
// and high bytes.
void expectRun(const RunResult& result, int status, const std::string& out,
               const std::string& err) {
  EXPECT_FALSE(result.killed) << result.command;
  EXPECT_EQ(result.status, status) << result.command;
  EXPECT_EQ(result.out, out) << result.command << "\nstdout:\n" << hexDump(result.out);
  EXPECT_EQ(result.err, err) << result.command << "\nstderr:\n" << hexDump(result.err);
}

// ---------------------------------------------------------------------------------------------
// The name rule and the block placement, called directly.

TEST(CpmFileNameTest, FormsTheNameFromTheBlankPaddedFields) {
  struct Case {
    const char* what;
    std::string name;
    std::string ext;
    const char* expected;
  };
  // A blank or zero byte ends either field. An extension whose first byte is blank or zero gives
  // no dot. All other bytes, high or control, pass unchanged.
  const Case cases[] = {
      {"base and extension", "GAME", "COM", "GAME.COM"},
      {"blank extension gives no dot", "GAME", "", "GAME"},
      {"a blank ends the base name", "AB CD", "", "AB"},
      {"an extension starting with a blank is left out", "FILE", " X ", "FILE"},
      {"a blank ends the extension", "GAME", "C M", "GAME.C"},
      {"blank base name", "", "DAT", ".DAT"},
      {"base starting with a blank", " X", "DAT", ".DAT"},
      {"all blank", "", "", ""},
      {"full eight and three", "ABCDEFGH", "XYZ", "ABCDEFGH.XYZ"},
      {"full eight, no extension", "ABCDEFGH", "", "ABCDEFGH"},
      {"a zero byte in the base ends the name", std::string("AB\0CD", 5), "BIN", "AB"},
      {"a zero byte in the extension ends the name", "GAME", std::string("C\0M", 3), "GAME.C"},
      {"a zero first byte gives an empty name", std::string("\0ABC", 4), "TXT", ""},
      {"no case change", "game", "com", "game.com"},
      {"high bits are kept", "GAM\xC5", "\xC3OM", "GAM\xC5.\xC3OM"},
      {"Shift-JIS passes as bytes", "\x83Q\x81[\x83\x80", "DAT", "\x83Q\x81[\x83\x80.DAT"},
      {"other control bytes are copied", "A\tB", "\x01", "A\tB.\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = blockEntryBytes(fileEntry(c.name, c.ext, 1, {}));
    char out[kCpmNameSize];
    // Prefilled with 'Z' so that a missing terminator would show in the compared string.
    std::memset(out, 'Z', sizeof out);
    cpmFileName(readCpmDirEntry(bytes.data()), out);
    EXPECT_EQ(std::string(out), std::string(c.expected));
  }
}

TEST(BlockPositionTest, PlacesBlocksTwoSectorsApartFromTrackTwo) {
  struct Case {
    int block;
    int track;
    int sector;
  };
  // Block b starts 2b sectors after sector 1 of track 2, five sectors a track. Block 3 is at
  // offset 6, track 3 sector 2. Block 128 is at offset 256, which is 51 tracks and 1 sector on:
  // track 53 sector 2.
  const Case cases[] = {
      {0, 2, 1}, {1, 2, 3}, {2, 2, 5},    {3, 3, 2},    {4, 3, 4},     {5, 4, 1},
      {6, 4, 3}, {7, 4, 5}, {100, 42, 1}, {128, 53, 2}, {254, 103, 4}, {255, 104, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block));
    int track = -1;
    int sector = -1;
    blockPosition(static_cast<std::uint8_t>(c.block), track, sector);
    EXPECT_EQ(track, c.track);
    EXPECT_EQ(sector, c.sector);
  }
}

TEST(ReadCpmDirEntryTest, TakesEachFieldFromItsByte) {
  Bytes bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  const CpmDirEntry entry = readCpmDirEntry(bytes.data());
  EXPECT_EQ(entry.user, 0xA0);
  EXPECT_EQ(Bytes(entry.name, entry.name + 8), slice(bytes, 1, 8));
  EXPECT_EQ(Bytes(entry.ext, entry.ext + 3), slice(bytes, 9, 3));
  EXPECT_EQ(entry.extent, 0xAC);
  EXPECT_EQ(entry.s1, 0xAD);
  EXPECT_EQ(entry.s2, 0xAE);
  EXPECT_EQ(entry.recordCount, 0xAF);
  EXPECT_EQ(Bytes(entry.blocks, entry.blocks + 16), slice(bytes, 16, 16));
}

// ---------------------------------------------------------------------------------------------
// The command line and the image file.

TEST(BlockToolCommandLineTest, WrongArgumentCountGivesTheUsageLine) {
  BlockDisk disk = volumeDisk();
  disk.addFile(1, "GAME", "COM", noise(128, 1), {3});
  // None of these is a single image name, so each gets the usage text and status 1 before any
  // image is opened; for d88cpm even "-d" after the image counts as a wrong list.
  const std::vector<std::vector<std::string>> argumentLists = {
      {},
      {kImageArg, kImageArg},
      {kImageArg, "-d"},
      {"missing.d88", "other.d88"},
  };
  for (const auto& args : argumentLists) {
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {disk.toD88()}, args), 1, "", kCpmUsage);
    expectTree(ws.outputTree(), {}); // the image was not read
  }
}

TEST(BlockToolCommandLineTest, ImageThatCannotBeOpened) {
  ToolWorkspace ws;
  // A missing image gives status 1, the cannot-open line and no output tree.
  expectRun(ws.run("d88cpm", {ws.dir / "missing.d88"}), 1, "", kCannotOpenLine);
  expectTree(ws.outputTree(), {});
}

TEST(BlockToolCommandLineTest, ImageWithoutAWholeDiskHeaderPrintsNothing) {
  BlockDisk disk = volumeDisk();
  disk.addFile(1, "GAME", "COM", noise(128, 1), {3});
  const Bytes whole = buildD88({disk.toD88()});
  // None of these lengths holds a whole disk header, so the reader finds no disk: the run ends
  // with status 0 and no message or folder.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{687}}) {
    SCOPED_TRACE("image of " + std::to_string(length) + " bytes");
    ToolWorkspace ws;
    ASSERT_TRUE(ws.writeImageBytes(slice(whole, 0, length)));
    expectRun(ws.run("d88cpm", {kImageArg}), 0, "", "");
    expectTree(ws.outputTree(), {});
  }
}

// ---------------------------------------------------------------------------------------------
// The volume test on entry 0.

TEST(BlockToolVolumeTest, OnlyTheBlockVolumeOfTwoDisksGetsAFolder) {
  BlockDisk other(12); // an all-zero directory: entry 0 has no name
  other.putBlock(3, noise(2048, 3));
  BlockDisk block = volumeDisk('2');
  const Bytes data = noise(300, 4);
  block.addFile(1, "README", "TXT", data, {3});
  ToolWorkspace ws;
  const RunResult result = ws.runOn("d88cpm", {other.toD88(), block.toD88()});
  // Disk 1 gets the not-a-block-volume line on stderr and adds nothing to the tree. Only disk 2,
  // numbered by its own byte '2', is extracted, and its 300 bytes of data come out as three
  // 128-byte records, 384 bytes.
  expectRun(result, 0, cpmExtractingLine(2), cpmNotBlockVolumeLine(1));
  expectTree(ws.outputTree(),
             {{"DISK02", kFolder}, {"DISK02/README.TXT", toString(block.fileBytes({3}, 384))}});
}

TEST(BlockToolVolumeTest, EntryZeroThatFailsTheTest) {
  struct Case {
    const char* what;
    int offset; // byte of entry 0 to change, or -1
    std::uint8_t value;
    void (*alter)(D88Disk&);
  };
  // The first five cases change byte 0, 1 or 13 of entry 0. The rest leave the bytes alone but
  // stop the directory read at its first sector: the sector is gone, has the wrong head or has the
  // wrong size code.
  const Case cases[] = {
      {"user 1", 0, 1, nullptr},
      {"user E5 hex", 0, 0xE5, nullptr},
      {"byte 1 zero", 1, 0, nullptr},
      {"s1 1", 13, 1, nullptr},
      {"s1 80 hex", 13, 0x80, nullptr},
      {"track 2 absent", -1, 0, [](D88Disk& d) { d.tracks.erase(2); }},
      // The run of the directory read stops at its first sector: nothing is read.
      {"sector 1 of track 2 missing", -1, 0,
       [](D88Disk& d) { d.tracks[2].records.erase(d.tracks[2].records.begin()); }},
      {"sector 1 of track 2 with the wrong head", -1, 0,
       [](D88Disk& d) { d.tracks[2].records[0].h = 1; }},
      {"sector 1 of track 2 of size code 2", -1, 0,
       [](D88Disk& d) { d.tracks[2].records[0].n = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockDisk disk = volumeDisk();
    disk.addFile(1, "GAME", "COM", noise(128, 1), {3});
    // blockStartSector(0) is the first sector of block 0, where the directory and so entry 0
    // begin.
    if (c.offset >= 0) disk.flat.logical(blockStartSector(0))[c.offset] = c.value;
    D88Disk d88 = disk.toD88();
    if (c.alter != nullptr) c.alter(d88);
    ToolWorkspace ws;
    // A disk that fails the test is reported, but the status stays 0 and no folder is made.
    expectRun(ws.runOn("d88cpm", {d88}), 0, "", cpmNotBlockVolumeLine(1));
    expectTree(ws.outputTree(), {});
  }
}

TEST(BlockToolVolumeTest, OnlyBytesZeroOneAndThirteenOfEntryZeroCount) {
  BlockDisk disk(12);
  // All other bytes are 0xFF, and the test still passes. Byte 10, '1', numbers the folder DISK01,
  // and byte 15, the record count, is zero, so entry 0 makes no file.
  Bytes entry(32, 0xFF);
  entry[0] = 0;
  entry[1] = ' '; // non-zero is enough, a blank too
  entry[9] = ' ';
  entry[10] = '1';
  entry[13] = 0;
  entry[15] = 0; // no file of its own
  disk.setEntryBytes(0, entry);
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  expectTree(ws.outputTree(), {{"DISK01", kFolder}});
}

TEST(BlockToolVolumeTest, RecognisedDirectoryWithoutFilesLeavesAnEmptyFolder) {
  BlockDisk disk = volumeDisk();
  disk.setEntry(1, fileEntry("EMPTY", "DAT", 0, {3}));
  disk.setEntry(5, fileEntry("ALSO", "", 0, {}));
  // An entry of zero records makes no file, with or without a block listed, yet the folder is
  // still made.
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  expectTree(ws.outputTree(), {{"DISK01", kFolder}});
}

// ---------------------------------------------------------------------------------------------
// The directory walk.

TEST(BlockToolWalkTest, EntryBetweenTwoFiles) {
  struct Case {
    const char* what;
    Bytes middle;         // entry 2
    const char* fileName; // the file entry 2 makes, or null
    bool walkGoesOn;      // entry 3 is extracted
  };
  // The base for entry 2 is a one-record file in block 5; each case changes one field of it.
  BlockEntry named = fileEntry("MIDDLE", "", 1, {5});
  auto with = [&named](void (*change)(BlockEntry&)) {
    BlockEntry entry = named;
    change(entry);
    return blockEntryBytes(entry);
  };
  // The walk passes over an all-zero entry and an entry of no records, and it takes an entry whose
  // extent and s2 are changed. It stops at user E5, any other user or a non-zero s1, so entry 3 is
  // never reached.
  const Case cases[] = {
      {"all-zero entry", Bytes(32, 0), nullptr, true},
      {"named entry of no records", with([](BlockEntry& e) { e.recordCount = 0; }), nullptr, true},
      {"extent and s2 are not looked at", with([](BlockEntry& e) {
         e.extent = 3;
         e.s2 = 0xFF;
       }),
       "MIDDLE", true},
      {"free entry, user E5 hex", with([](BlockEntry& e) { e.user = 0xE5; }), nullptr, false},
      {"freshly formatted entry, all E5 hex", Bytes(32, 0xE5), nullptr, false},
      {"user 1", with([](BlockEntry& e) { e.user = 1; }), nullptr, false},
      {"s1 1", with([](BlockEntry& e) { e.s1 = 1; }), nullptr, false},
      {"s1 80 hex", with([](BlockEntry& e) { e.s1 = 0x80; }), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockDisk disk = volumeDisk();
    disk.addFile(1, "FIRST", "", noise(128, 1), {3});
    disk.setEntryBytes(2, c.middle);
    // Block 5 is given data so that a MIDDLE file, when one is made, has known bytes.
    disk.putBlock(5, noise(2048, 5));
    disk.addFile(3, "AFTER", "", noise(256, 2), {4});
    Tree expected = {{"DISK01", kFolder}, {"DISK01/FIRST", toString(disk.fileBytes({3}, 128))}};
    if (c.fileName != nullptr)
      expected[std::string("DISK01/") + c.fileName] = toString(disk.fileBytes({5}, 128));
    if (c.walkGoesOn) expected["DISK01/AFTER"] = toString(disk.fileBytes({4}, 256));
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
    expectTree(ws.outputTree(), expected);
  }
}

// Entry 0 makes a file like any other when it has records, and the walk reaches entry 127.
TEST(BlockToolWalkTest, EveryEntryOfAFullDirectoryIsAFile) {
  BlockDisk disk(12);
  Tree expected = {{"DISK01", kFolder}};
  // Entry e has 1 + e % 3 records in block 3 + e % 4, so the sizes 128, 256 and 384 and four
  // blocks repeat through all the entries.
  for (int e = 0; e < kBlockDirectoryEntries; ++e) {
    const std::string name = "F" + std::to_string(e);
    // Entry 0's extension "S1" numbers the folder.
    disk.setEntry(
        e, fileEntry(name, e == 0 ? "S1" : "", 1 + e % 3, {static_cast<std::uint8_t>(3 + e % 4)}));
  }
  for (int b = 3; b < 7; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  for (int e = 0; e < kBlockDirectoryEntries; ++e) {
    const std::string name = "F" + std::to_string(e) + (e == 0 ? ".S1" : "");
    expected["DISK01/" + name] = toString(disk.fileBytes(
        {static_cast<std::uint8_t>(3 + e % 4)}, static_cast<std::size_t>(128 * (1 + e % 3))));
  }
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  expectTree(ws.outputTree(), expected);
}

// The directory buffer is cleared before each disk's read: what a short read leaves out of one
// disk's directory is never an entry of the disk before.
TEST(BlockToolWalkTest, UnreadDirectorySectorsHoldNoEntries) {
  BlockDisk first = volumeDisk('1');
  first.addFile(1, "A", "", noise(128, 1), {3});
  first.addFile(64, "MID", "", noise(128, 2), {4});   // sector 3 of track 2
  first.addFile(127, "LATE", "", noise(128, 3), {5}); // sector 4
  BlockDisk second = volumeDisk('2');
  second.addFile(1, "B", "", noise(128, 4), {3});
  second.addFile(64, "LOST", "", noise(128, 5), {4});
  D88Disk secondD88 = second.toD88();
  // Sectors 3 to 5 of track 2 are missing: the read stops after entry 63.
  secondD88.tracks[2].records.resize(2);
  // The third disk is the first without track 2. Its directory read brings nothing, and since the
  // buffer was cleared, entry 0 fails the test and disk 1's files are not written again.
  D88Disk third = first.toD88();
  third.tracks.erase(2);
  ToolWorkspace ws;
  // Disk 2 yields only B. Neither its own LOST, which lies past the read, nor disk 1's LATE, still
  // on the image's first disk, appears.
  expectRun(ws.runOn("d88cpm", {first.toD88(), secondD88, third}), 0,
            cpmExtractingLine(1) + cpmExtractingLine(2), cpmNotBlockVolumeLine(3));
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/A", toString(first.fileBytes({3}, 128))},
                               {"DISK01/MID", toString(first.fileBytes({4}, 128))},
                               {"DISK01/LATE", toString(first.fileBytes({5}, 128))},
                               {"DISK02", kFolder},
                               {"DISK02/B", toString(second.fileBytes({3}, 128))}});
}

// ---------------------------------------------------------------------------------------------
// File sizes and the blocks they use.

TEST(BlockToolFileTest, RecordCountGivesSizeAndBlocksUsed) {
  struct Case {
    int records;
    std::size_t blocksUsed;
  };
  // A block holds sixteen 128-byte records, so 16 records need one block, 17 need two and 255 need
  // all sixteen; zero records make no file.
  const Case cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {128, 8}, {129, 9}, {255, 16}};
  // In file order, not block order.
  const std::vector<std::uint8_t> blocks = {18, 4, 17, 5, 16, 6,  15, 7,
                                            14, 8, 13, 9, 12, 10, 11, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE("record count " + std::to_string(c.records));
    BlockDisk disk = volumeDisk();
    // Blocks 2 to 24 are all given distinct data, so any block read in the wrong order would show.
    for (int b = 2; b < 25; ++b)
      disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
    disk.setEntry(1, fileEntry("FILE", "BIN", c.records, blocks));
    Tree expected = {{"DISK01", kFolder}};
    if (c.records > 0) {
      const std::vector<std::uint8_t> used(
          blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(c.blocksUsed));
      expected["DISK01/FILE.BIN"] =
          toString(disk.fileBytes(used, static_cast<std::size_t>(c.records) * 128));
    }
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
    expectTree(ws.outputTree(), expected);
  }
}

TEST(BlockToolFileTest, NamesFromTheDirectory) {
  struct Case {
    const char* what;
    std::string name;
    std::string ext;
    std::string hostName;
  };
  const Case cases[] = {
      {"base and extension", "GAME", "COM", "GAME.COM"},
      {"blank extension", "GAME", "", "GAME"},
      {"a blank ends the base name", "AB CD", "", "AB"},
      {"extension starting with a blank", "FILE", " X ", "FILE"},
      {"blank base name", "", "DAT", ".DAT"},
      {"a zero byte ends the name", std::string("AB\0CD", 5), "BIN", "AB"},
      {"full eight and three", "ABCDEFGH", "XYZ", "ABCDEFGH.XYZ"},
      {"no case change, high bits kept", "game\xC7", "\xC3om", "game\xC7.\xC3om"},
      {"Shift-JIS", "\x83Q\x81[\x83\x80", "DAT", "\x83Q\x81[\x83\x80.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockDisk disk = volumeDisk();
    const Bytes data = noise(200, 7);
    // 200 bytes of data make a two-record file, so 256 bytes are compared.
    disk.addFile(1, c.name, c.ext, data, {3});
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
    expectTree(ws.outputTree(),
               {{"DISK01", kFolder},
                {"DISK01/" + nameOnDisk(c.hostName), toString(disk.fileBytes({3}, 256))}});
  }
}

// A "/" in a stored name becomes "_", so that no disk writes outside its folder.
TEST(BlockToolFileTest, SlashInANameStaysInsideTheFolder) {
  struct Case {
    std::string name;
    std::string ext;
    std::string hostName;
  };
  const Case cases[] = {
      {"A/B", "", "A_B"}, {"/", "", "_"},          {"../../X", "", ".._.._X"},
      {"../", "", ".._"}, {"DIR", "/X", "DIR._X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    BlockDisk disk = volumeDisk();
    disk.addFile(1, c.name, c.ext, noise(128, 9), {3});
    // The run's current directory lies two levels down, so that a name reaching up would land
    // inside the test's folder, where the tree shows it.
    ToolWorkspace ws;
    ASSERT_EQ(::mkdir((ws.work + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((ws.work + "/a/b").c_str(), 0755), 0);
    ASSERT_TRUE(ws.writeImage({disk.toD88()}));
    // runIn starts the tool in a/b. The expected tree has DISK01 under a/b and nothing beside a,
    // so no name reached upward.
    expectRun(ws.runIn("a/b", "d88cpm", {kImageArg}), 0, cpmExtractingLine(1), "");
    expectTree(ws.outputTree(), {{"a", kFolder},
                                 {"a/b", kFolder},
                                 {"a/b/DISK01", kFolder},
                                 {"a/b/DISK01/" + c.hostName, toString(disk.fileBytes({3}, 128))}});
  }
}

TEST(BlockToolFileTest, LaterEntryOfTheSameNameWins) {
  BlockDisk disk = volumeDisk();
  // Two extents of one file are two files of one name: the second replaces the first, and its
  // size is its own entry's.
  BlockEntry first = fileEntry("SAME", "DAT", 32, {3, 4});
  BlockEntry second = fileEntry("SAME", "DAT", 3, {5});
  second.extent = 1;
  disk.setEntry(1, first);
  disk.setEntry(2, second);
  for (int b = 3; b < 6; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  expectTree(ws.outputTree(),
             {{"DISK01", kFolder}, {"DISK01/SAME.DAT", toString(disk.fileBytes({5}, 384))}});
}

// ---------------------------------------------------------------------------------------------
// Where blocks lie.

TEST(BlockToolPlacementTest, BlockTwoRunsOnToTrackThree) {
  BlockDisk disk = volumeDisk();
  for (int b = 2; b < 25; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  // 16 records are one 2048-byte block. Block 2 starts at offset 4, track 2 sector 5, and goes on
  // to track 3 sector 1.
  disk.setEntry(1, fileEntry("CROSS", "", 16, {2}));
  D88Disk d88 = disk.toD88();
  // Records of the same sector numbers but another cylinder or head stand first on both tracks:
  // only the IDs C 1 H 0 R 5 and C 1 H 1 R 1 are block 2's.
  auto decoy = [](int c, int h, int r, std::uint8_t fill) {
    return makeSector(c, h, r, 3, 1024, fill);
  };
  auto& track2 = d88.tracks[2].records;
  track2.insert(track2.begin(), {decoy(2, 0, 5, 0xA1), decoy(1, 1, 5, 0xA2), decoy(0, 0, 5, 0xA3)});
  auto& track3 = d88.tracks[3].records;
  track3.insert(track3.begin(), {decoy(1, 0, 1, 0xB1), decoy(3, 1, 1, 0xB2), decoy(2, 1, 1, 0xB3)});
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {d88}), 0, cpmExtractingLine(1), "");
  // flat.bytes has five 1024-byte sectors a track: track 2 sector 5 is sector 14 of it (2 * 5 +
  // 4), and track 3 sector 1 is sector 15.
  const Bytes expected = concat({slice(disk.flat.bytes, 14 * 1024, 1024),   // track 2 sector 5
                                 slice(disk.flat.bytes, 15 * 1024, 1024)}); // track 3 sector 1
  expectTree(ws.outputTree(), {{"DISK01", kFolder}, {"DISK01/CROSS", toString(expected)}});
}

TEST(BlockToolPlacementTest, LastBlocksLieOnTracks103And104) {
  // 105 tracks reach track index 104, where block 255 lies.
  BlockDisk disk = volumeDisk('1', 105);
  for (int b = 2; b < 256; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  // The 32 records list block 255 before 254, so the file takes track 104 first and then track
  // 103.
  disk.setEntry(1, fileEntry("LAST", "", 32, {255, 254}));
  disk.setEntry(2, fileEntry("SEVEN", "", 16, {7}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  // Block 255: track 104 sectors 1 and 2; block 254: track 103 sectors 4 and 5; block 7:
  // track 4 sector 5 and track 5 sector 1.
  const Bytes last = concat({slice(disk.flat.bytes, (104 * 5) * 1024, 2048),
                             slice(disk.flat.bytes, (103 * 5 + 3) * 1024, 2048)});
  const Bytes seven = concat({slice(disk.flat.bytes, (4 * 5 + 4) * 1024, 1024),
                              slice(disk.flat.bytes, (5 * 5) * 1024, 1024)});
  expectTree(
      ws.outputTree(),
      {{"DISK01", kFolder}, {"DISK01/LAST", toString(last)}, {"DISK01/SEVEN", toString(seven)}});
}

TEST(BlockToolPlacementTest, BlocksZeroAndOneReadTheDirectory) {
  BlockDisk disk = volumeDisk();
  disk.setEntry(1, fileEntry("DIR", "", 32, {0, 1}));
  disk.setEntry(2, fileEntry("SECOND", "", 16, {1}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  // Flat sector 10 is track 2 sector 1. Blocks 0 and 1 are the directory's 4096 bytes, so DIR
  // copies all of them and SECOND copies the second half.
  const Bytes directory = slice(disk.flat.bytes, 10 * 1024, 4096);
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/DIR", toString(directory)},
                               {"DISK01/SECOND", toString(slice(directory, 2048, 2048))}});
}

// ---------------------------------------------------------------------------------------------
// The disk folder.

TEST(BlockToolFolderTest, ByteTenOfEntryZeroNumbersTheFolder) {
  struct Case {
    std::uint8_t byte;
    const char* folder;
  };
  // The number is byte 10 taken unsigned minus '0', printed with at least two digits and a sign.
  // ':' (0x3A) gives 10, ' ' (0x20) gives -16, 0x00 gives -48 and 0xFF gives 207.
  const Case cases[] = {
      {'1', "DISK01"}, {'0', "DISK00"},  {'9', "DISK09"},   {':', "DISK10"},
      {'A', "DISK17"}, {' ', "DISK-16"}, {0x2F, "DISK-1"},  {0x00, "DISK-48"},
      {'c', "DISK51"}, {0x93, "DISK99"}, {0x94, "DISK100"}, {0xFF, "DISK207"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    BlockDisk disk = volumeDisk(c.byte);
    disk.addFile(1, "FILE", "", noise(128, 1), {3});
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
    const std::string folder = c.folder;
    expectTree(ws.outputTree(),
               {{folder, kFolder}, {folder + "/FILE", toString(disk.fileBytes({3}, 128))}});
  }
}

// Disks of one folder number share it; a folder and files that exist are used and replaced.
TEST(BlockToolFolderTest, TwoDisksOfOneFolderNumber) {
  BlockDisk first = volumeDisk('5');
  first.addFile(1, "A", "", noise(2048, 1), {3});
  first.addFile(2, "B", "", noise(128, 2), {4});
  BlockDisk second = volumeDisk('5');
  second.addFile(1, "A", "", noise(256, 3), {6});
  second.addFile(2, "C", "", noise(128, 4), {5});
  ToolWorkspace ws;
  // DISK05 exists beforehand with two files in it; the tool writes into it as it is.
  ASSERT_EQ(::mkdir((ws.work + "/DISK05").c_str(), 0755), 0);
  ASSERT_TRUE(writeBytesToFile(ws.work + "/DISK05/KEEP", Bytes(10, 'k')));
  ASSERT_TRUE(writeBytesToFile(ws.work + "/DISK05/C", Bytes(5000, 'c'))); // truncated
  // Disk 2's 256-byte A replaces disk 1's 2048-byte A whole. Disk 1's B stays, and C replaces the
  // 5000-byte file there, while KEEP, on neither disk, is left alone.
  expectRun(ws.runOn("d88cpm", {first.toD88(), second.toD88()}), 0,
            cpmExtractingLine(1) + cpmExtractingLine(2), "");
  expectTree(ws.outputTree(), {{"DISK05", kFolder},
                               {"DISK05/A", toString(second.fileBytes({6}, 256))},
                               {"DISK05/B", toString(first.fileBytes({4}, 128))},
                               {"DISK05/C", toString(second.fileBytes({5}, 128))},
                               {"DISK05/KEEP", std::string(10, 'k')}});
}

// ---------------------------------------------------------------------------------------------
// Blocks that cannot be read: the file keeps its full size, and the data buffer keeps what the
// last earlier file put at that offset.

TEST(BlockToolUnreadBlockTest, NoEarlierFileLeavesZeroBytes) {
  BlockDisk disk = volumeDisk(); // 12 tracks: block 25 on is beyond them
  disk.putBlock(3, noise(2048, 3));
  // 40 records are 5120 bytes: 2048 from block 3, 2048 from block 200 and 1024 from block 25. The
  // last two lie past the disk, and no earlier file filled the buffer, so both read as zero bytes.
  disk.setEntry(1, fileEntry("FIRST", "", 40, {3, 200, 25}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  expectTree(ws.outputTree(),
             {{"DISK01", kFolder},
              {"DISK01/FIRST", toString(concat({disk.block(3), Bytes(2048, 0), Bytes(1024, 0)}))}});
}

TEST(BlockToolUnreadBlockTest, EarlierFilesShowThrough) {
  BlockDisk disk = volumeDisk();
  for (int b = 3; b < 11; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  // A puts blocks 3, 4 and 5 at buffer offsets 0, 2048 and 4096, and B then puts block 6 at offset
  // 0.
  disk.setEntry(1, fileEntry("A", "", 48, {3, 4, 5}));
  disk.setEntry(2, fileEntry("B", "", 16, {6}));
  // Offset 4096 was last written by A, offset 0 by B.
  disk.setEntry(3, fileEntry("C", "", 48, {200, 7, 201}));
  // Offset 0 and 4096 keep what B and A put there; C's failed reads changed nothing.
  disk.setEntry(4, fileEntry("D", "", 41, {250, 8, 250}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  // D's 41 records are 5248 bytes, so only the first 1152 bytes of its third slot count, still
  // block 5's from A.
  expectTree(ws.outputTree(),
             {{"DISK01", kFolder},
              {"DISK01/A", toString(disk.fileBytes({3, 4, 5}, 6144))},
              {"DISK01/B", toString(disk.block(6))},
              {"DISK01/C", toString(concat({disk.block(6), disk.block(7), disk.block(5)}))},
              {"DISK01/D",
               toString(concat({disk.block(6), disk.block(8), slice(disk.block(5), 0, 1152)}))}});
}

TEST(BlockToolUnreadBlockTest, TheBufferCarriesOverFromTheDiskBefore) {
  BlockDisk first = volumeDisk('1');
  first.putBlock(3, noise(2048, 31));
  first.putBlock(4, noise(2048, 41));
  first.setEntry(1, fileEntry("A", "", 32, {3, 4}));
  BlockDisk second = volumeDisk('2');
  second.putBlock(5, noise(2048, 52));
  // Block 250 is past the disk, so B's offset 2048 shows block 4 from disk 1's A: unlike the
  // directory, the data buffer is not cleared between disks.
  second.setEntry(1, fileEntry("B", "", 32, {5, 250}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {first.toD88(), second.toD88()}), 0,
            cpmExtractingLine(1) + cpmExtractingLine(2), "");
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/A", toString(first.fileBytes({3, 4}, 4096))},
                               {"DISK02", kFolder},
                               {"DISK02/B", toString(concat({second.block(5), first.block(4)}))}});
}

// Reading a block stops at its first sector that is missing or short; what came before stays.
TEST(BlockToolUnreadBlockTest, BlockReadInPart) {
  struct Case {
    const char* what;
    void (*alter)(D88Disk&);
    std::size_t newBytes; // bytes of block 2 read before the failure
  };
  // Block 2 is track 2 sector 5 followed by track 3 sector 1. Erasing track 3 or spoiling its
  // first record leaves 1024 new bytes, and cutting record 4 of track 2 leaves 100.
  const Case cases[] = {
      {"second sector on an absent track", [](D88Disk& d) { d.tracks.erase(3); }, 1024},
      {"second sector of the wrong size code", [](D88Disk& d) { d.tracks[3].records[0].n = 2; },
       1024},
      // A record of 512 bytes is copied whole and ends the run.
      {"second sector short", [](D88Disk& d) { d.tracks[3].records[0].data.resize(512); },
       1024 + 512},
      {"first sector short", [](D88Disk& d) { d.tracks[2].records[4].data.resize(100); }, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockDisk disk = volumeDisk();
    for (int b = 2; b < 8; ++b)
      disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
    // A reads block 6 first, so what B's partial read leaves at offset 0 onward is known bytes,
    // not zeros.
    disk.setEntry(1, fileEntry("A", "", 16, {6}));
    disk.setEntry(2, fileEntry("B", "", 16, {2}));
    D88Disk d88 = disk.toD88();
    c.alter(d88);
    ToolWorkspace ws;
    expectRun(ws.runOn("d88cpm", {d88}), 0, cpmExtractingLine(1), "");
    const Bytes b = concat(
        {slice(disk.block(2), 0, c.newBytes), slice(disk.block(6), c.newBytes, 2048 - c.newBytes)});
    expectTree(
        ws.outputTree(),
        {{"DISK01", kFolder}, {"DISK01/A", toString(disk.block(6))}, {"DISK01/B", toString(b)}});
  }
}

// Block numbers past the file's size are not read: here they would fill offset 2048 of the
// buffer, which the next file's unreadable block shows.
TEST(BlockToolUnreadBlockTest, BlockNumbersPastTheSizeAreNotRead) {
  BlockDisk disk = volumeDisk();
  for (int b = 3; b < 8; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  disk.setEntry(1, fileEntry("ONE", "", 16, {3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 3}));
  disk.setEntry(2, fileEntry("TWO", "", 32, {5, 200}));
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 0, cpmExtractingLine(1), "");
  // 16 records use only the first listed block, block 3. The other fifteen numbers are never read,
  // so offset 2048 is still zero when TWO's block 200 fails.
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/ONE", toString(disk.block(3))},
                               {"DISK01/TWO", toString(concat({disk.block(5), Bytes(2048, 0)}))}});
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be written: reported with the path, the walk goes on, status 1 at the end.

TEST(BlockToolWriteFailureTest, FolderNameTakenByAPlainFile) {
  BlockDisk first = volumeDisk('1');
  first.addFile(1, "A", "", noise(128, 1), {3});
  first.addFile(2, "B", "TXT", noise(128, 2), {4});
  BlockDisk second = volumeDisk('2');
  second.addFile(1, "C", "", noise(128, 3), {3});
  ToolWorkspace ws;
  // A plain file named DISK01 takes the folder's name, so both of disk 1's files fail with their
  // paths. Disk 2 is still written, and the status is 1.
  ASSERT_TRUE(writeBytesToFile(ws.work + "/DISK01", Bytes(7, 'p')));
  expectRun(ws.runOn("d88cpm", {first.toD88(), second.toD88()}), 1,
            cpmExtractingLine(1) + cpmExtractingLine(2),
            cannotWriteLine("DISK01/A") + cannotWriteLine("DISK01/B.TXT"));
  expectTree(ws.outputTree(), {{"DISK01", std::string(7, 'p')},
                               {"DISK02", kFolder},
                               {"DISK02/C", toString(second.fileBytes({3}, 128))}});
}

TEST(BlockToolWriteFailureTest, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  BlockDisk disk = volumeDisk();
  disk.addFile(1, "A", "", noise(128, 1), {3});
  ToolWorkspace ws;
  // Mode 0555 forbids creating A inside the existing folder; the folder is left empty.
  ASSERT_EQ(::mkdir((ws.work + "/DISK01").c_str(), 0555), 0);
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 1, cpmExtractingLine(1),
            cannotWriteLine("DISK01/A"));
  expectTree(ws.outputTree(), {{"DISK01", kFolder}});
}

TEST(BlockToolWriteFailureTest, NamesTheHostRefuses) {
  BlockDisk disk = volumeDisk();
  disk.putBlock(3, noise(2048, 3));
  disk.setEntry(1, fileEntry("", "", 1, {3}));                     // empty name
  disk.setEntry(2, fileEntry(std::string("\0AB", 3), "", 1, {3})); // empty too
  disk.setEntry(3, fileEntry(".", "", 1, {3}));
  disk.setEntry(4, fileEntry("..", "", 1, {3}));
  disk.setEntry(5, fileEntry("SUB", "", 1, {3})); // a folder of that name exists
  disk.setEntry(6, fileEntry("OK", "", 1, {3}));
  ToolWorkspace ws;
  ASSERT_EQ(::mkdir((ws.work + "/DISK01").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((ws.work + "/DISK01/SUB").c_str(), 0755), 0);
  // An empty name is reported as the folder path with a trailing slash. Each refused name costs
  // only its own file, and OK, after them all, is written.
  expectRun(ws.runOn("d88cpm", {disk.toD88()}), 1, cpmExtractingLine(1),
            cannotWriteLine("DISK01/") + cannotWriteLine("DISK01/") + cannotWriteLine("DISK01/.") +
                cannotWriteLine("DISK01/..") + cannotWriteLine("DISK01/SUB"));
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/OK", toString(disk.fileBytes({3}, 128))},
                               {"DISK01/SUB", kFolder}});
}

// A file that opens but whose bytes cannot be stored: the device that is always full takes the
// open, fails the write of a large file and the close of a small one.
TEST(BlockToolWriteFailureTest, WriteOrCloseFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // A Windows program writes to the device through its emulation layer, which hides the error.
  if (toolsRunWrapped()) GTEST_SKIP() << "/dev/full is a POSIX device";
  BlockDisk disk = volumeDisk();
  for (int b = 3; b < 19; ++b)
    disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(b)));
  disk.setEntry(1, fileEntry("SMALL", "", 1, {3}));
  // SMALL is one record, 128 bytes, and LARGE is 255 records, 32640 bytes over sixteen blocks, so
  // the two sizes meet the full device at different steps.
  disk.setEntry(
      2, fileEntry("LARGE", "", 255, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  disk.setEntry(3, fileEntry("OK", "", 1, {4}));
  ToolWorkspace ws;
  ASSERT_EQ(::mkdir((ws.work + "/DISK01").c_str(), 0755), 0);
  // Links at the file paths make the tool's opens land on the full device, while OK goes to a
  // plain file.
  ASSERT_EQ(::symlink("/dev/full", (ws.work + "/DISK01/SMALL").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", (ws.work + "/DISK01/LARGE").c_str()), 0);
  const RunResult result = ws.runOn("d88cpm", {disk.toD88()});
  // The links lead out of the tree; the tree is read without them.
  ASSERT_EQ(::unlink((ws.work + "/DISK01/SMALL").c_str()), 0);
  ASSERT_EQ(::unlink((ws.work + "/DISK01/LARGE").c_str()), 0);
  expectRun(result, 1, cpmExtractingLine(1),
            cannotWriteLine("DISK01/SMALL") + cannotWriteLine("DISK01/LARGE"));
  expectTree(ws.outputTree(),
             {{"DISK01", kFolder}, {"DISK01/OK", toString(disk.fileBytes({4}, 128))}});
}

// ---------------------------------------------------------------------------------------------
// Whole images.

// 64 disks are visited, a 65th is not: the reader finds at most 64.
TEST(BlockToolImageTest, SixtyFourDisks) {
  std::vector<D88Disk> disks;
  std::string out;
  std::string err;
  Tree expected;
  for (int i = 0; i < 65; ++i) {
    // Five tracks reach block 6, on track 4 sectors 3 and 4. The folder byte '0' + i numbers the
    // folders DISK00 on.
    BlockDisk disk = volumeDisk(static_cast<std::uint8_t>('0' + i), 5);
    // Disks 7, 17, 27, 37, 47 and 57 get a zero byte 1 and fail the volume test.
    if (i % 10 == 7) disk.flat.logical(blockStartSector(0))[1] = 0; // not a block volume
    for (int b = 3; b < 7; ++b)
      disk.putBlock(b, noise(2048, static_cast<std::uint32_t>(i * 16 + b)));
    // FILE grows from 1 to 64 records, up to 8192 bytes, all four listed blocks.
    const int records = 1 + i;
    disk.setEntry(1, fileEntry("FILE", "", records, {3, 4, 5, 6}));
    disk.setEntry(2, fileEntry("N" + std::to_string(i), "", 1, {6}));
    disks.push_back(disk.toD88("DISK " + std::to_string(i)));
    // The 65th disk goes into the image but adds nothing to the expected output or tree.
    if (i == 64) break;
    if (i % 10 == 7) {
      err += cpmNotBlockVolumeLine(i + 1);
      continue;
    }
    out += cpmExtractingLine(i + 1);
    char folder[16];
    std::snprintf(folder, sizeof folder, "DISK%02d", i);
    expected[folder] = kFolder;
    expected[std::string(folder) + "/FILE"] =
        toString(disk.fileBytes({3, 4, 5, 6}, static_cast<std::size_t>(records) * 128));
    expected[std::string(folder) + "/N" + std::to_string(i)] = toString(disk.fileBytes({6}, 128));
  }
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", disks), 0, out, err);
  expectTree(ws.outputTree(), expected);
}

// Each message stands where the tool wrote it when both streams go to one place.
TEST(BlockToolImageTest, MessagesInOrderOnOneStream) {
  BlockDisk other(12);
  BlockDisk block = volumeDisk('2');
  block.addFile(1, "A", "", noise(128, 1), {3});
  block.addFile(2, "B", "", noise(128, 2), {4});
  ToolWorkspace ws;
  // A one-byte file named DISK02 makes both of disk 2's writes fail, so the failure lines fall
  // between disk 2's extracting line and disk 3's report.
  ASSERT_TRUE(writeBytesToFile(ws.work + "/DISK02", Bytes(1, 'x')));
  RunOptions options;
  options.mergeOutput = true;
  const RunResult result =
      ws.runOn("d88cpm", {other.toD88(), block.toD88(), other.toD88()}, {kImageArg}, options);
  expectRun(result, 1,
            cpmNotBlockVolumeLine(1) + cpmExtractingLine(2) + cannotWriteLine("DISK02/A") +
                cannotWriteLine("DISK02/B") + cpmNotBlockVolumeLine(3),
            "");
}

// A disk size of 0 chains the first header to itself: the reader counts it 64 times, and with
// that size no track passes, so no directory can be read.
TEST(BlockToolImageTest, DiskSizeZeroGivesSixtyFourUnreadableDisks) {
  BlockDisk disk = volumeDisk();
  disk.addFile(1, "A", "", noise(128, 1), {3});
  D88Disk d88 = disk.toD88();
  d88.sizeOverride = 0;
  std::string err;
  for (int i = 1; i <= 64; ++i)
    err += cpmNotBlockVolumeLine(i);
  ToolWorkspace ws;
  expectRun(ws.runOn("d88cpm", {d88}), 0, "", err);
  expectTree(ws.outputTree(), {});
}

// An image cut inside a file's second sector: the bytes that are there are copied, the rest of
// the file is what the data buffer held, and the file keeps its full size.
TEST(BlockToolImageTest, ImageCutInsideAFile) {
  // Four tracks end at track 3, which holds block 2's second half in sector 1 and block 3 in
  // sectors 2 and 3.
  BlockDisk disk = volumeDisk('1', 4);
  disk.putBlock(3, noise(2048, 3)); // track 3, sectors 2 and 3
  disk.putBlock(2, noise(2048, 2)); // track 2 sector 5, track 3 sector 1
  disk.setEntry(1, fileEntry("A", "", 16, {2}));
  disk.setEntry(2, fileEntry("B", "", 16, {3}));
  const Bytes whole = buildD88({disk.toD88()});
  const Bytes secondSector = slice(disk.block(3), 1024, 1024);
  // The cut is found by searching the built image for the bytes of block 3's second sector, and it
  // falls 100 bytes into them.
  const auto at = std::search(whole.begin(), whole.end(), secondSector.begin(), secondSector.end());
  ASSERT_NE(at, whole.end());
  const std::size_t cut = static_cast<std::size_t>(at - whole.begin()) + 100;
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImageBytes(slice(whole, 0, cut)));
  expectRun(ws.run("d88cpm", {kImageArg}), 0, cpmExtractingLine(1), "");
  // B keeps 1024 + 100 = 1124 of its own bytes, and the last 924 bytes are A's block 2, still in
  // the data buffer.
  expectTree(ws.outputTree(), {{"DISK01", kFolder},
                               {"DISK01/A", toString(disk.block(2))},
                               {"DISK01/B", toString(concat({slice(disk.block(3), 0, 1124),
                                                             slice(disk.block(2), 1124, 924)}))}});
}

} // namespace
