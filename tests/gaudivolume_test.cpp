/*
 * Tests the d88vol tool on GAUDI volumes. Each test builds one or more D88 images in memory with
 * GaudiDisk or FlatDisk, runs the tool through a ToolWorkspace, and compares its listing, error
 * text, exit status and extracted file tree with expected values. Expected listing lines come from
 * helpers such as diskHeader, recognisedLine and gaudiListingLine. In those lines a file at
 * logical sector L shows track L / 8 and sector L % 8 + 1. The directory fills logical sectors 8
 * to 11 at 32 slots per 1024-byte sector, slot 0 holds the signature, and file data starts at
 * logical 12.
 */
#include "gaudivolume.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "d88builder.h"
#include "dosentrybytes.h"
#include "expectedtexts.h"
#include "flatdisk.h"
#include "gaudidisk.h"
#include "runtool.h"
#include "toolworkspace.h"

namespace {

// Two stored times and what they stand for.
constexpr std::uint16_t kTime1 = 0xBF7D, kDate1 = 0x16AC; // 1991/05/12 23:59:58
// kListed1 is the same moment as kTime1 and kDate1, in the listing's field order. kStamp1Utc is
// the file time expected when that stored wall-clock time is read in UTC;
// FilesCarryTheirStoredLocalTime subtracts a zone's offset from it.
constexpr ListedTime kListed1 = {1991, 5, 12, 23, 59, 58};
constexpr std::int64_t kStamp1Utc = 674092798;
// The second pair is built with dosTime and dosDate instead of raw words. kListed2 and kStamp2Utc
// are its listing and UTC counterparts, as for the first pair.
const std::uint16_t kTime2 = dosTime(10, 30, 0), kDate2 = dosDate(1989, 7, 14);
constexpr ListedTime kListed2 = {1989, 7, 14, 10, 30, 0};
constexpr std::int64_t kStamp2Utc = 616415400;

// Runs d88vol with kImageArg always first and any extra arguments after it. It fails the current
// test unless standard output equals expectedOut exactly, standard error is empty, the status is 0
// and ws.strayItems() reports nothing. Each failure message carries the command line. The
// extracted tree is returned so that callers can check names, contents and stamps.
std::map<std::string, TreeItem> runOk(const ToolWorkspace& ws, const std::vector<D88Disk>& disks,
                                      const std::vector<std::string>& extra,
                                      const std::string& expectedOut,
                                      const RunOptions& options = {}) {
  std::vector<std::string> args = {kImageArg};
  args.insert(args.end(), extra.begin(), extra.end());
  const ToolRun run = ws.extract("d88vol", disks, args, options);
  EXPECT_EQ(run.result.out, expectedOut) << run.result.command;
  EXPECT_EQ(run.result.err, "") << run.result.command;
  EXPECT_EQ(run.result.status, 0) << run.result.command;
  EXPECT_EQ(ws.strayItems(), "") << run.result.command;
  return run.tree;
}

// The size column is hexadecimal: 0010 is 16 and 1388 is 5000. GAME.COM's 5000 bytes need five
// 1024-byte sectors, logical 13 to 17, so the read crosses from track 1 (logical 8 to 15) into
// track 2. Attribute 0x20 lists "A " and 0x21 lists "A R".
TEST(GaudiVolumeTest, ListsAndExtractsAVolume) {
  GaudiDisk disk('A');
  const Bytes readme = patternBytes(16, 1);
  const Bytes game = patternBytes(5000, 2);
  disk.addFile(1, "README", "TXT", gaudiStart(12), readme, 0x20, kTime1, kDate1);
  disk.addFile(2, "GAME", "COM", gaudiStart(13), game, 0x21, kTime2, kDate2);
  ToolWorkspace ws;
  // Written out once in full, so that the listing format itself is pinned down.
  const auto tree = runOk(ws, {disk.toD88("GAME DISK 1")}, {},
                          "\n[GAME DISK 1] -> 000\n" + recognisedLine('A') +
                              "README.TXT   trk=  1 sec=5 size=0010 1991/05/12 23:59:58 A \n"
                              "GAME.COM     trk=  1 sec=6 size=1388 1989/07/14 10:30:00 A R\n");
  // treeListing gives folders with a trailing slash and files sorted by path, one per line. 000 is
  // the folder of the first disk in the image.
  EXPECT_EQ(treeListing(tree), "000/\n000/GAME.COM\n000/README.TXT\n");
  expectFile(tree, "000/README.TXT", readme, kStamp1Utc);
  expectFile(tree, "000/GAME.COM", game, kStamp2Utc); // logical 13 to 17, across tracks 1 and 2
}

// head has room for the six signature bytes plus the literal's terminator; only the first six are
// copied into slot 0.
struct SignatureCase {
  const char head[7]; // bytes 0 to 5 of slot 0
  bool recognised;
};

// Only the exact upper-case bytes GAUDI at offset 0 are recognised; the sixth byte may be anything
// and is echoed through recognisedLine(c.head[5]). A near miss still gives the disk header and an
// empty 000 folder, with status 0 and no error.
TEST(GaudiVolumeTest, OnlyTheExactSignatureIsRecognised) {
  const SignatureCase cases[] = {
      {"GAUDIA", true},   {"GAUDIz", true},  {"GAUDI1", true},  {"gaudiA", false},
      {"GaudiA", false},  {"GAUDiA", false}, {"XAUDIA", false}, {"GXUDIA", false},
      {"GAXDIA", false},  {"GAUXIA", false}, {"GAUDXA", false}, {"GAUD A", false},
      {"\0AUDIA", false}, {" GAUDI", false},
  };
  const Bytes data = patternBytes(30, 3);
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.head);
    GaudiDisk disk('A');
    // Copying by pointer range keeps the leading zero byte of "\0AUDIA", which a copy that stops
    // at the first NUL would lose.
    disk.setSlot(0, Bytes(c.head, c.head + 6));
    disk.addFile(1, "FILE", "BIN", gaudiStart(12), data, 0x20, kTime1, kDate1);
    ToolWorkspace ws;
    // FILE.BIN shows track 1, sector 5 because gaudiStart(12) places it at logical 12: 12 / 8 = 1
    // and 12 % 8 + 1 = 5.
    const std::string listing =
        recognisedLine(c.head[5]) + gaudiListingLine("FILE.BIN", 1, 5, 30, kListed1, "A ");
    const auto tree =
        runOk(ws, {disk.toD88("D")}, {}, diskHeader("D", "000") + (c.recognised ? listing : ""));
    EXPECT_EQ(treeListing(tree), c.recognised ? "000/\n000/FILE.BIN\n" : "000/\n");
  }
}

TEST(GaudiVolumeTest, SlotZeroIsNeverListed) {
  GaudiDisk disk('Q');
  // The header slot laid out like an entry in use: only its first six bytes count.
  Bytes header = dosEntry("GAUDIQ", "TXT", 0x20, kTime1, kDate1, gaudiStart(12), 100);
  disk.setSlot(0, header);
  // ONLY, with attribute 0x01, lists just "R", at logical 13: track 1, sector 6.
  disk.addFile(1, "ONLY", "BIN", gaudiStart(13), patternBytes(10, 4), 0x01, kTime2, kDate2);
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {},
                          diskHeader("D", "000") + recognisedLine('Q') +
                              gaudiListingLine("ONLY.BIN", 1, 6, 10, kListed2, "R"));
  EXPECT_EQ(treeListing(tree), "000/\n000/ONLY.BIN\n");
}

// A first byte of 0xE5 makes a slot skipped, while a zero first byte in slot 4 ends the walk.
// LATER in slot 5 is never listed or extracted, although its entry is complete.
TEST(GaudiVolumeTest, DeletedEntriesAreSkippedAndAZeroMarkerEndsTheDirectory) {
  GaudiDisk disk('A');
  disk.addFile(1, "FIRST", "BIN", gaudiStart(12), patternBytes(10, 5), 0x20, kTime1, kDate1);
  // The literal is split so that the escape \xE5 does not take in the following E, which is a hex
  // digit.
  disk.addFile(2,
               "\xE5"
               "ELETED",
               "BIN", gaudiStart(13), patternBytes(10, 6), 0x20, kTime1, kDate1);
  disk.addFile(3, "SECOND", "BIN", gaudiStart(14), patternBytes(10, 7), 0x20, kTime2, kDate2);
  disk.addFile(4, std::string("\0NDED", 5), "BIN", gaudiStart(15), patternBytes(10, 8), 0x20,
               kTime1, kDate1);
  disk.addFile(5, "LATER", "BIN", gaudiStart(16), patternBytes(10, 9), 0x20, kTime1, kDate1);
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {},
                          diskHeader("D", "000") + recognisedLine('A') +
                              gaudiListingLine("FIRST.BIN", 1, 5, 10, kListed1, "A ") +
                              gaudiListingLine("SECOND.BIN", 1, 7, 10, kListed2, "A "));
  EXPECT_EQ(treeListing(tree), "000/\n000/FIRST.BIN\n000/SECOND.BIN\n");
}

// Slots 1 to kGaudiSlotCount - 1 fill all four directory sectors. Slot 127 puts F127.BIN at
// logical 12 + 127 = 139, which is track 17, so the disk needs 18 tracks.
TEST(GaudiVolumeTest, AllHundredAndTwentySevenSlotsAreRead) {
  GaudiDisk disk('A', 18);
  // Where a 128th slot would be (logical sector 12) lies an entry-like record: it is file data.
  disk.put(12, dosEntry("EXTRA", "BIN", 0x20, kTime1, kDate1, gaudiStart(12), 10));
  std::string expected = diskHeader("D", "000") + recognisedLine('A');
  std::string listing = "000/\n";
  for (int s = 1; s < kGaudiSlotCount; ++s) {
    char name[8];
    std::snprintf(name, sizeof name, "F%03d", s);
    const int logical = 12 + s;
    // Dates and times vary with s so that each line differs. For s = 127: month 1 + 127 % 12 = 8,
    // day 1 + 127 % 28 = 16, hour 127 % 24 = 7, minute 127 % 60 = 7, which matches the stamp
    // checked for F127.BIN.
    const std::uint16_t date = dosDate(1990, 1 + s % 12, 1 + s % 28);
    disk.addFile(s, name, "BIN", gaudiStart(logical), patternBytes(16, s), 0x20,
                 dosTime(s % 24, s % 60, 0), date);
    expected += gaudiListingLine(std::string(name) + ".BIN", logical / 8, logical % 8 + 1, 16,
                                 {1990, 1 + s % 12, 1 + s % 28, s % 24, s % 60, 0}, "A ");
    listing += "000/" + std::string(name) + ".BIN\n";
  }
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {}, expected);
  EXPECT_EQ(treeListing(tree), listing);
  expectFile(tree, "000/F127.BIN", patternBytes(16, 127), 650790420); // 1990-08-16 07:07:00
}

// Only the low 16 bits of the 32-bit size field count, both in the listing and in how many bytes
// are written.
TEST(GaudiVolumeTest, SizeIsTheLowSixteenBits) {
  GaudiDisk disk('A', 11);
  const Bytes big = patternBytes(65535, 10);
  // With an empty extension the name is listed and created without a dot.
  disk.addFile(1, "EMPTY", "", gaudiStart(12), {}, 0x20, kTime1, kDate1);
  disk.addFile(2, "BIG", "", gaudiStart(13), big, 0x20, kTime2, kDate2);
  // BIG's 65535 bytes are 63 * 1024 + 1023, so one byte of its 64th sector lies past the size.
  // logical(13)[65535] is that byte, counted from the start of logical 13, and setting it to 0xFF
  // checks that extraction stops at the size, not at the sector end.
  disk.logical(13)[65535] = 0xFF; // the last byte of the 64th sector is not part of the file
  // Bytes 30 and 31 hold high bits that are no part of the size.
  disk.setSlot(3, dosEntry("HIGH", "", 0x20, kTime1, kDate1, gaudiStart(80), 0x00010010));
  disk.put(80, patternBytes(1024, 11));
  // 0xFFFF0000 has zero low bits, so NONE is listed as size 0 and created empty although logical
  // 81 holds data.
  disk.setSlot(4, dosEntry("NONE", "", 0x20, kTime2, kDate2, gaudiStart(81), 0xFFFF0000));
  disk.put(81, patternBytes(1024, 12));
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {},
                          diskHeader("D", "000") + recognisedLine('A') +
                              gaudiListingLine("EMPTY", 1, 5, 0x0000, kListed1, "A ") +
                              gaudiListingLine("BIG", 1, 6, 0xFFFF, kListed2, "A ") +
                              gaudiListingLine("HIGH", 10, 1, 0x0010, kListed1, "A ") +
                              gaudiListingLine("NONE", 10, 2, 0x0000, kListed2, "A "));
  EXPECT_EQ(treeListing(tree), "000/\n000/BIG\n000/EMPTY\n000/HIGH\n000/NONE\n");
  expectFile(tree, "000/EMPTY", {}, kStamp1Utc); // created empty and stamped
  expectFile(tree, "000/BIG", big, kStamp2Utc);  // 63 sectors and 1023 bytes
  expectFile(tree, "000/HIGH", patternBytes(16, 11), kStamp1Utc);
  expectFile(tree, "000/NONE", {}, kStamp2Utc);
}

// Every logical sector from 12 to 47 gets its own pattern, so the expected contents can be cut
// from disk.slice. The raw start field is the logical sector minus 9: START0 lies at logical 9,
// listed as track 1, sector 2.
TEST(GaudiVolumeTest, FilesRunOnAcrossTracksFromSectorEight) {
  GaudiDisk disk('A', 6);
  for (int logical = 12; logical < 48; ++logical)
    disk.put(logical, patternBytes(1024, logical));
  struct Placement {
    const char* name;
    std::uint16_t start;
    std::size_t size;
    int track, sector;
  };
  const Placement placements[] = {
      {"START0", 0, 100, 1, 2},    // logical 9: the directory's second sector
      {"START6", 6, 2048, 1, 8},   // logical 15 and 16: track index 1 to 2, same cylinder
      {"START22", 22, 1500, 3, 8}, // logical 31 and 32: head 1 to cylinder 2, head 0
      {"START23", 23, 3000, 4, 1}, // the listing shows the track index, not the cylinder
      {"START30", 30, 4100, 4, 8}, // logical 39 to 43: five sectors over two tracks
  };
  std::string expected = diskHeader("D", "000") + recognisedLine('A');
  int slot = 1;
  for (const Placement& p : placements) {
    // Raw start values go into dosEntry directly instead of through gaudiStart, so low starts and
    // directory sectors can be tested.
    disk.setSlot(slot++, dosEntry(p.name, "", 0x20, kTime1, kDate1, p.start,
                                  static_cast<std::uint32_t>(p.size)));
    expected +=
        gaudiListingLine(p.name, p.track, p.sector, static_cast<unsigned>(p.size), kListed1, "A ");
  }
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {}, expected);
  for (const Placement& p : placements)
    expectFile(tree, std::string("000/") + p.name, disk.slice(p.start + 9, p.size), kStamp1Utc);
}

TEST(GaudiVolumeTest, BytesTheDiskDoesNotDeliverAreWrittenAsZeros) {
  GaudiDisk disk('A', 5);
  const Bytes first = patternBytes(3000, 13); // fills the file buffer with non-zero bytes
  const Bytes second = patternBytes(3000, 14);
  // FULL's 3000 bytes take logical 16, 17 and 18 (1024 + 1024 + 952).
  disk.addFile(1, "FULL", "", gaudiStart(16), first, 0x20, kTime1, kDate1);
  disk.addFile(2, "SHORT", "", gaudiStart(24), second, 0x20, kTime2, kDate2);
  // Far beyond the last track of any disk: nothing is delivered at all.
  disk.setSlot(3, dosEntry("FAR", "", 0x20, kTime1, kDate1, 0xFFF0, 2500));
  D88Disk d88 = disk.toD88("D");
  // Removing the record whose sector number r is 2 drops logical 25, the second sector of SHORT.
  auto& records = d88.tracks[3].records; // logical 24 to 31
  records.erase(std::remove_if(records.begin(), records.end(),
                               [](const SectorRecord& r) { return r.r == 2; }),
                records.end());
  ToolWorkspace ws;
  const auto tree = runOk(ws, {d88}, {},
                          diskHeader("D", "000") + recognisedLine('A') +
                              gaudiListingLine("FULL", 2, 1, 3000, kListed1, "A ") +
                              gaudiListingLine("SHORT", 3, 1, 3000, kListed2, "A ") +
                              gaudiListingLine("FAR", 8191, 2, 2500, kListed1, "A "));
  expectFile(tree, "000/FULL", first, kStamp1Utc);
  // Only logical 24 arrives intact. The expected bytes are zero from the gap onward, including the
  // part that lies in logical 26, which is present on the disk.
  Bytes shortFile(second.begin(), second.begin() + 1024);
  shortFile.resize(3000, 0); // full size, and zeros where the missing sector was and after it
  expectFile(tree, "000/SHORT", shortFile, kStamp2Utc);
  expectFile(tree, "000/FAR", Bytes(2500, 0), kStamp1Utc);
}

// Attribute bit 0x08 (listed V) or 0x10 (listed D) makes an entry listed but not extracted, even
// combined with other bits as in 0x28 and 0x3F. Entries with 0x07 and 0xC0 have neither bit and
// are written; 0xC0 lists no letters at all.
TEST(GaudiVolumeTest, VolumeLabelsAndDirectoriesAreListedOnly) {
  GaudiDisk disk('A');
  // A directory's sector holding entry-like bytes: it is not followed.
  disk.put(20, dosEntry("INSIDE", "TXT", 0x20, kTime1, kDate1, gaudiStart(21), 10));
  disk.addFile(1, "LABEL", "", gaudiStart(12), patternBytes(10, 15), 0x08, kTime1, kDate1);
  // SUBDIR's size of 1024 is listed as stored. Its sector, logical 20, holds the INSIDE record,
  // which must not appear in the tree.
  disk.setSlot(2, dosEntry("SUBDIR", "", 0x10, kTime1, kDate1, gaudiStart(20), 1024));
  disk.addFile(3, "ARCLABEL", "", gaudiStart(13), patternBytes(10, 16), 0x28, kTime2, kDate2);
  disk.addFile(4, "ALLBITS", "", gaudiStart(14), patternBytes(10, 17), 0x3F, kTime2, kDate2);
  disk.addFile(5, "SYSTEM", "COM", gaudiStart(15), patternBytes(10, 18), 0x07, kTime1, kDate1);
  disk.addFile(6, "HIGHBITS", "", gaudiStart(16), patternBytes(10, 19), 0xC0, kTime2, kDate2);
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {},
                          diskHeader("D", "000") + recognisedLine('A') +
                              gaudiListingLine("LABEL", 1, 5, 10, kListed1, "V ") +
                              gaudiListingLine("SUBDIR", 2, 5, 1024, kListed1, "D ") +
                              gaudiListingLine("ARCLABEL", 1, 6, 10, kListed2, "A V ") +
                              gaudiListingLine("ALLBITS", 1, 7, 10, kListed2, "A D V S H R") +
                              gaudiListingLine("SYSTEM.COM", 1, 8, 10, kListed1, "S H R") +
                              gaudiListingLine("HIGHBITS", 2, 1, 10, kListed2, ""));
  EXPECT_EQ(treeListing(tree), "000/\n000/HIGHBITS\n000/SYSTEM.COM\n");
  expectFile(tree, "000/SYSTEM.COM", patternBytes(10, 18), kStamp1Utc);
  expectFile(tree, "000/HIGHBITS", patternBytes(10, 19), kStamp2Utc);
  // No attribute is carried over: the read-only, hidden system file stays writable.
  struct stat info;
  ASSERT_EQ(::stat((ws.work + "/000/SYSTEM.COM").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

// Entries are written in slot order, so a later one with the same host name overwrites the
// earlier. SAME.TXT ends with the 10-byte content, not the first 2000 bytes, so the replacement
// also truncates.
TEST(GaudiVolumeTest, TheLaterOfTwoEqualNamesWins) {
  GaudiDisk disk('A');
  disk.addFile(1, "SAME", "TXT", gaudiStart(12), patternBytes(2000, 20), 0x20, kTime1, kDate1);
  // The first SAME.TXT's 2000 bytes take logical 12 and 13, so the second starts at 14: track 1,
  // sector 7.
  disk.addFile(2, "SAME", "TXT", gaudiStart(14), patternBytes(10, 21), 0x20, kTime2, kDate2);
  // "A/B" becomes the host name "A_B": the same file as the entry after it.
  disk.addFile(3, "A/B", "", gaudiStart(15), patternBytes(10, 22), 0x20, kTime2, kDate2);
  disk.addFile(4, "A_B", "", gaudiStart(16), patternBytes(5, 23), 0x20, kTime1, kDate1);
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {},
                          diskHeader("D", "000") + recognisedLine('A') +
                              gaudiListingLine("SAME.TXT", 1, 5, 2000, kListed1, "A ") +
                              gaudiListingLine("SAME.TXT", 1, 7, 10, kListed2, "A ") +
                              gaudiListingLine("A/B", 1, 8, 10, kListed2, "A ") +
                              gaudiListingLine("A_B", 2, 1, 5, kListed1, "A "));
  EXPECT_EQ(treeListing(tree), "000/\n000/A_B\n000/SAME.TXT\n");
  expectFile(tree, "000/SAME.TXT", patternBytes(10, 21), kStamp2Utc);
  expectFile(tree, "000/A_B", patternBytes(5, 23), kStamp1Utc);
}

// Folders are numbered by the disk's position in the image. The unrecognised first disk still
// takes 000, with a header line but no recognised line, and the second disk goes to 001.
TEST(GaudiVolumeTest, ADiskWithoutTheSignatureGetsAnEmptyFolder) {
  FlatDisk plain(8, 4); // all zero bytes: no signature
  GaudiDisk second('B');
  second.addFile(1, "FILE", "BIN", gaudiStart(12), patternBytes(10, 24), 0x20, kTime1, kDate1);
  ToolWorkspace ws;
  const auto tree =
      runOk(ws, {plain.toD88("PLAIN"), second.toD88("SECOND")}, {},
            diskHeader("PLAIN", "000") + diskHeader("SECOND", "001") + recognisedLine('B') +
                gaudiListingLine("FILE.BIN", 1, 5, 10, kListed1, "A "));
  EXPECT_EQ(treeListing(tree), "000/\n001/\n001/FILE.BIN\n");
}

// With -d no disk header lines are printed and every disk's files go straight into the output
// folder. The second disk's 20-byte SAME.TXT replaces the first disk's 3000-byte one, while
// ONE.TXT stays.
TEST(GaudiVolumeTest, WithoutFoldersALaterDiskReplacesAnEarlierFile) {
  GaudiDisk first('A');
  first.addFile(1, "SAME", "TXT", gaudiStart(12), patternBytes(3000, 25), 0x20, kTime1, kDate1);
  // SAME.TXT's 3000 bytes take logical 12 to 14, so ONE.TXT starts at 15: track 1, sector 8.
  first.addFile(2, "ONE", "TXT", gaudiStart(15), patternBytes(10, 26), 0x20, kTime1, kDate1);
  GaudiDisk second('B');
  second.addFile(1, "SAME", "TXT", gaudiStart(12), patternBytes(20, 27), 0x20, kTime2, kDate2);
  second.addFile(2, "TWO", "TXT", gaudiStart(13), patternBytes(10, 28), 0x20, kTime2, kDate2);
  ToolWorkspace ws;
  const auto tree =
      runOk(ws, {first.toD88("FIRST"), second.toD88("SECOND")}, {"-d"},
            recognisedLine('A') + gaudiListingLine("SAME.TXT", 1, 5, 3000, kListed1, "A ") +
                gaudiListingLine("ONE.TXT", 1, 8, 10, kListed1, "A ") + recognisedLine('B') +
                gaudiListingLine("SAME.TXT", 1, 5, 20, kListed2, "A ") +
                gaudiListingLine("TWO.TXT", 1, 6, 10, kListed2, "A "));
  EXPECT_EQ(treeListing(tree), "ONE.TXT\nSAME.TXT\nTWO.TXT\n");
  expectFile(tree, "SAME.TXT", patternBytes(20, 27), kStamp2Utc);
  expectFile(tree, "ONE.TXT", patternBytes(10, 26), kStamp1Utc);
}

struct ZoneCase {
  const char* tz;
  // Subtracted from a UTC-read stamp to give the stamp expected under that TZ.
  std::int64_t offset; // seconds east of UTC
};

// Stored fields are listed as they are, even out of range, and the file stamp is that wall-clock
// time in the run's TZ. Under JST-9, DAYEND is expected at kStamp1Utc - 32400.
TEST(GaudiVolumeTest, FilesCarryTheirStoredLocalTime) {
  GaudiDisk disk('A');
  disk.addFile(1, "DAYEND", "", gaudiStart(12), patternBytes(10, 29), 0x20, 0xBF7D, 0x16AC);
  disk.addFile(2, "ZERO", "", gaudiStart(13), patternBytes(10, 30), 0x20, 0, 0);
  disk.addFile(3, "HOUR24", "", gaudiStart(14), patternBytes(10, 31), 0x20, dosTime(24, 0, 0),
               dosDate(1991, 13, 1));
  const std::string expected = diskHeader("D", "000") + recognisedLine('A') +
                               gaudiListingLine("DAYEND", 1, 5, 10, kListed1, "A ") +
                               gaudiListingLine("ZERO", 1, 6, 10, {1980, 0, 0, 0, 0, 0}, "A ") +
                               gaudiListingLine("HOUR24", 1, 7, 10, {1991, 13, 1, 24, 0, 0}, "A ");
  // POSIX TZ strings: "JST-9" is nine hours east of UTC, so the same wall-clock time is an earlier
  // UTC instant.
  const ZoneCase zones[] = {{"UTC0", 0}, {"JST-9", 9 * 3600}};
  for (const ZoneCase& zone : zones) {
    SCOPED_TRACE(zone.tz);
    ToolWorkspace ws;
    RunOptions options;
    options.tz = zone.tz;
    const auto tree = runOk(ws, {disk.toD88("D")}, {}, expected, options);
    expectFile(tree, "000/DAYEND", patternBytes(10, 29), kStamp1Utc - zone.offset);
    // 1980/00/00 is 1979-11-30; hour 24 of month 13 day 1 is 1992-01-02 00:00:00.
    expectFile(tree, "000/ZERO", patternBytes(10, 30), 312768000 - zone.offset);
    expectFile(tree, "000/HOUR24", patternBytes(10, 31), 694310400 - zone.offset);
  }
}

// A disk whose directory is read short or not at all must show none of the entries read from the
// disk before it.
TEST(GaudiVolumeTest, AShortDirectoryReadShowsNothingOfAnEarlierDisk) {
  GaudiDisk full('A');
  std::string firstListing;
  // FULL's 40 entries run into the second directory sector, logical 9. All are empty files at
  // logical 12.
  for (int s = 1; s <= 40; ++s) {
    const std::string name = "A" + std::to_string(s);
    full.setSlot(s, dosEntry(name, "", 0x20, kTime1, kDate1, gaudiStart(12), 0));
    firstListing += gaudiListingLine(name, 1, 5, 0, kListed1, "A ");
  }
  GaudiDisk absent('B');
  // Track 1 holds logical 8 to 15, slot 0 included, so ABSENT gets a header but no recognised
  // line.
  absent.absentTracks = {1}; // no directory at all
  GaudiDisk partial('C');    // the first directory sector only: slots 0 to 31
  std::string partialListing;
  for (int s = 1; s <= 31; ++s) {
    const std::string name = "C" + std::to_string(s);
    partial.setSlot(s, dosEntry(name, "", 0x20, kTime2, kDate2, gaudiStart(16), 0));
    partialListing += gaudiListingLine(name, 2, 1, 0, kListed2, "A ");
  }
  D88Disk partialDisk = partial.toD88("PARTIAL");
  // Only the first record of track 1 is kept, leaving slots 0 to 31. FULL's A32 to A40 must not
  // reappear for PARTIAL, nor A1 for ABSENT.
  partialDisk.tracks[1].records.resize(1);
  ToolWorkspace ws;
  const auto tree = runOk(ws, {full.toD88("FULL"), absent.toD88("ABSENT"), partialDisk}, {},
                          diskHeader("FULL", "000") + recognisedLine('A') + firstListing +
                              diskHeader("ABSENT", "001") + diskHeader("PARTIAL", "002") +
                              recognisedLine('C') + partialListing);
  EXPECT_EQ(tree.count("001/A1"), 0u);
  EXPECT_EQ(tree.count("002/A32"), 0u);
  EXPECT_EQ(tree.count("002/C31"), 1u);
}

// The listing shows the stored bytes, while the created name has "/" replaced by "_". A zero byte
// ends the whole name, extension included ("AB"), while a blank ends only the base name ("A B"
// gives "A.TXT"). Lower case is kept.
TEST(GaudiVolumeTest, NamesAreListedAsStoredAndCreatedWithoutSlashes) {
  GaudiDisk disk('A');
  struct NameCase {
    std::string name, ext; // as stored
    std::string listed;
    std::string host;
  };
  const NameCase cases[] = {
      {"A/B", "TXT", "A/B.TXT", "A_B.TXT"},
      {"../X", "", "../X", ".._X"},
      {"/ETC/X", "", "/ETC/X", "_ETC_X"},
      {"..", "/", ".../", "..._"},
      {"\x83Q\x81[\x83\x80", "DAT", "\x83Q\x81[\x83\x80.DAT", "\x83Q\x81[\x83\x80.DAT"}, // ゲーム
      {"\x83\x5C", "", "\x83\x5C", "\x83\x5C"}, // ソ, a 0x5C trail byte
      {std::string("AB\0CD", 5), "TXT", "AB", "AB"},
      {"readme", "txt", "readme.txt", "readme.txt"},
      {"A B", "TXT", "A.TXT", "A.TXT"},
  };
  std::string expected = recognisedLine('A');
  int slot = 1;
  for (const NameCase& c : cases) {
    const int logical = 12 + slot;
    disk.addFile(slot, c.name, c.ext, gaudiStart(logical), patternBytes(10, slot), 0x20, kTime1,
                 kDate1);
    // The position is derived from the logical sector as elsewhere: for slot 1, logical 13 gives
    // track 1, sector 6.
    expected += gaudiListingLine(c.listed, logical / 8, logical % 8 + 1, 10, kListed1, "A ");
    ++slot;
  }
  // Without folders, so that any name reaching out of the starting folder is a stray item.
  ToolWorkspace ws;
  const auto tree = runOk(ws, {disk.toD88("D")}, {"-d"}, expected);
  std::string hostNames;
  std::vector<std::string> sorted;
  for (const NameCase& c : cases)
    sorted.push_back(nameOnDisk(c.host));
  // Sorted so that the list matches treeListing's order.
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted)
    hostNames += name + "\n";
  EXPECT_EQ(treeListing(tree), hostNames);
  slot = 1;
  for (const NameCase& c : cases)
    expectFile(tree, nameOnDisk(c.host), patternBytes(10, slot++), kStamp1Utc);
}

struct UncreatableCase {
  std::string name, ext; // as stored
  std::string listed;    // the name in the listing and in the message
};

// "", "." and ".." cannot be created. Each gets a cannot-write line on standard error with its
// listed name (twice here, once per disk), the status becomes 1, and the following entries and
// disks are still extracted.
TEST(GaudiVolumeTest, AFileThatCannotBeCreatedIsReportedAndTheWalkGoesOn) {
  const UncreatableCase cases[] = {
      {"", "", ""},     // all blanks: an empty name
      {"..", "", ".."}, // the parent folder
      {".", "", "."},   // the folder itself
  };
  for (const UncreatableCase& c : cases) {
    SCOPED_TRACE("name \"" + c.listed + "\"");
    GaudiDisk first('A');
    first.addFile(1, c.name, c.ext, gaudiStart(12), patternBytes(10, 32), 0x20, kTime1, kDate1);
    first.addFile(2, "AFTER", "", gaudiStart(13), patternBytes(10, 33), 0x20, kTime2, kDate2);
    GaudiDisk second('B');
    second.addFile(1, "NEXT", "", gaudiStart(12), patternBytes(10, 34), 0x20, kTime1, kDate1);
    // Last of the run, so that a stamp given to "." or ".." would stay on that folder.
    second.addFile(2, c.name, c.ext, gaudiStart(13), patternBytes(10, 35), 0x20, kTime2, kDate2);
    ToolWorkspace ws;
    // Runs the tool directly instead of through runOk, since error output and status 1 are
    // expected.
    ASSERT_TRUE(ws.writeImage({first.toD88("ONE"), second.toD88("TWO")}));
    const RunResult result = ws.run("d88vol", {ws.image});
    SCOPED_TRACE(result.command);
    EXPECT_EQ(result.out, diskHeader("ONE", "000") + recognisedLine('A') +
                              gaudiListingLine(c.listed, 1, 5, 10, kListed1, "A ") +
                              gaudiListingLine("AFTER", 1, 6, 10, kListed2, "A ") +
                              diskHeader("TWO", "001") + recognisedLine('B') +
                              gaudiListingLine("NEXT", 1, 5, 10, kListed1, "A ") +
                              gaudiListingLine(c.listed, 1, 6, 10, kListed2, "A "));
    EXPECT_EQ(result.err, cannotWriteLine(c.listed) + cannotWriteLine(c.listed));
    EXPECT_EQ(result.status, 1);
    const auto tree = ws.outputTree();
    EXPECT_EQ(treeListing(tree), "000/\n000/AFTER\n001/\n001/NEXT\n");
    expectFile(tree, "000/AFTER", patternBytes(10, 33), kStamp2Utc);
    expectFile(tree, "001/NEXT", patternBytes(10, 34), kStamp1Utc);
    EXPECT_EQ(ws.strayItems(), "");
    // A file that was not written gets no stamp, nor does a folder that its name stands for.
    const auto folders = readTree(ws.dir.path());
    EXPECT_NE(folders.at("run").mtime, kStamp2Utc);
    EXPECT_NE(folders.at("run/001").mtime, kStamp2Utc);
  }
}

// What leads out of a folder or away from the file system depends on the host: on POSIX only
// "/" does; on Windows also a backslash that is not the second byte of a double-byte character,
// a colon (a drive or a stream), and device names. Windows names are the bytes read as code page
// 932 whatever the system's own code page, as a Japanese system's narrow calls read them: a lead
// byte takes whatever follows (no character: the default one, "・"), and one that ends the name
// is left out.
TEST(GaudiVolumeTest, NamesStayInsideTheFolderOnEveryHost) {
  // True means the Windows expectations in the table below apply.
  const bool windows = toolsRunWrapped();
  struct HostCase {
    std::string name, ext; // as stored, and listed
    std::string host;      // the name created, or "" when the host cannot create it
  };
  const HostCase cases[] = {
      {"A\\B", "TXT", windows ? "A_B.TXT" : "A\\B.TXT"},
      {"..\\X", "", windows ? ".._X" : "..\\X"},
      {"C:X", "", windows ? "C_X" : "C:X"},
      {"\x95\\", "", "\x95\\"}, // 表: 0x5C as a trail byte stays
      {"CON", "", windows ? "" : "CON"},
      {"NUL", "TXT", windows ? "" : "NUL.TXT"},
      {"COM1", "", windows ? "" : "COM1"},
      {"\x83Q\x81[\x83\x80", "DAT", "\x83Q\x81[\x83\x80.DAT"}, // ゲーム.DAT
      {"\x81!X", "", windows ? "\x81\x45X" : "\x81!X"},
      {"Y\x81", "", windows ? "Y" : "Y\x81"},
      {"CON\x81", "", windows ? "" : "CON\x81"}, // CON, once the lead byte is left out
      {"\xB1\xB2", "", "\xB1\xB2"},              // half-width katakana, one byte each
  };
  GaudiDisk disk('A');
  std::string out = recognisedLine('A');
  std::string err;
  std::vector<std::string> created;
  int slot = 1;
  for (const HostCase& c : cases) {
    const int logical = 12 + slot;
    disk.addFile(slot, c.name, c.ext, gaudiStart(logical), patternBytes(10, slot), 0x20, kTime1,
                 kDate1);
    // The listed name joins name and extension with a dot only when the extension is non-empty.
    // The cannot-write line uses that same listed form.
    const std::string listed = c.ext.empty() ? c.name : c.name + "." + c.ext;
    out += gaudiListingLine(listed, logical / 8, logical % 8 + 1, 10, kListed1, "A ");
    if (c.host.empty()) {
      err += cannotWriteLine(listed);
    } else {
      created.push_back(nameOnDisk(c.host));
    }
    ++slot;
  }
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({disk.toD88("D")}));
  const RunResult result = ws.run("d88vol", {ws.image, "-d"});
  SCOPED_TRACE(result.command);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  // The status is 1 exactly when at least one entry could not be created.
  EXPECT_EQ(result.status, err.empty() ? 0 : 1);
  std::sort(created.begin(), created.end());
  std::string names;
  for (const std::string& name : created)
    names += name + "\n";
  EXPECT_EQ(treeListing(ws.outputTree()), names);
  EXPECT_EQ(ws.strayItems(), "");
}

// With mergeOutput both streams go into result.out in the order written. The message for ".."
// comes right after its listing line and before AFTER's line, so each entry is listed and written
// before the next one is listed.
TEST(GaudiVolumeTest, TheWriteMessageStandsBetweenItsListingLines) {
  GaudiDisk disk('A');
  disk.addFile(1, "BEFORE", "", gaudiStart(12), patternBytes(10, 35), 0x20, kTime1, kDate1);
  disk.addFile(2, "..", "", gaudiStart(13), patternBytes(10, 36), 0x20, kTime1, kDate1);
  disk.addFile(3, "AFTER", "", gaudiStart(14), patternBytes(10, 37), 0x20, kTime1, kDate1);
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({disk.toD88("D")}));
  RunOptions merged;
  merged.mergeOutput = true;
  const RunResult result = ws.run("d88vol", {ws.image}, merged);
  SCOPED_TRACE(result.command);
  EXPECT_EQ(result.out, diskHeader("D", "000") + recognisedLine('A') +
                            gaudiListingLine("BEFORE", 1, 5, 10, kListed1, "A ") +
                            gaudiListingLine("..", 1, 6, 10, kListed1, "A ") +
                            cannotWriteLine("..") +
                            gaudiListingLine("AFTER", 1, 7, 10, kListed1, "A "));
  EXPECT_EQ(result.status, 1);
}

} // namespace
