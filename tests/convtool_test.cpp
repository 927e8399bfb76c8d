// d88conv end to end: the built program run in a fresh folder on images built here; its standard
// output and standard error compared byte for byte, its exit status, and every file it left.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convimages.h"
#include "d88builder.h"
#include "runtool.h"
#include "toolworkspace.h"

namespace {

constexpr RawShape k2HD{77, 2, 8, 1024}; // 1,261,568 bytes: no other geometry has the size
constexpr RawShape k2D{40, 2, 16, 256};  // 327,680 bytes: shared with two other geometries
constexpr RawShape k1D{40, 1, 16, 256};

// One run of d88conv with every file its folder held afterwards, which expectTree compares against
// the files a test lists.
struct ConvRun {
  RunResult result;
  std::map<std::string, TreeItem> tree;
};

// Writes the inputs into the run folder, runs d88conv there and reads what is left.
ConvRun conv(const ToolWorkspace& ws, const std::map<std::string, Bytes>& inputs,
             const std::vector<std::string>& args) {
  // Inputs are written before the run; a failed write fails the test, but the run still goes
  // ahead.
  for (const auto& [name, bytes] : inputs)
    EXPECT_TRUE(writeBytesToFile(ws.work + "/" + name, bytes));
  ConvRun made;
  made.result = ws.run("d88conv", args);
  made.tree = ws.outputTree();
  // A killed run fails here, so that its partial output is not taken as a result in the checks
  // that follow.
  EXPECT_FALSE(made.result.killed) << made.result.command;
  EXPECT_EQ(ws.strayItems(), "") << made.result.command;
  return made;
}

// The files of a run folder by name, with their bytes.
Tree filesOf(const std::map<std::string, Bytes>& files) {
  // Maps each name to its bytes as a string, so a test lists every file it expects the folder to
  // hold, its inputs included; any extra or missing file fails expectTree.
  Tree tree;
  for (const auto& [name, bytes] : files)
    tree[name] = toString(bytes);
  return tree;
}

// Printed with a failed status check, so the message shows the command and what the tool wrote to
// standard error.
std::string noteOf(const ConvRun& run) {
  return run.result.command + "\nstderr:\n" + run.result.err;
}

// One loss line as d88conv prints it, always for disk 0; `r` is text so a whole track can give
// "-". lossLine(3, 1, 1, "5", "sector missing") yields "d88conv: disk 0, track 3, C 1, H 1, R 5:
// sector missing\n".
std::string lossLine(int track, int c, int h, const std::string& r, const std::string& what) {
  return "d88conv: disk 0, track " + std::to_string(track) + ", C " + std::to_string(c) + ", H " +
         std::to_string(h) + ", R " + r + ": " + what + "\n";
}

// The line that ends a refusal; refusedLine(1) says "1 loss", refusedLine(2) says "2 losses".
std::string refusedLine(int losses) {
  return "d88conv: nothing written: " + std::to_string(losses) +
         (losses == 1 ? " loss" : " losses") + " (listed above); --lossy converts anyway\n";
}

// ---- The command line ----

TEST(ConvToolTest, VersionHelpAndUsageErrors) {
  // Both lines follow every usage error in the cases below.
  const std::string usage = "Usage: d88conv [OPTION]... INPUT... OUTPUT\n";
  const std::string tryHelp = "Try 'd88conv --help' for more information.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "d88conv 1.1.0\n", ""},
      {{}, 1, "", "d88conv: no input and no output given\n" + usage + tryHelp},
      {{"in.d88"}, 1, "", "d88conv: no output given\n" + usage + tryHelp},
      {{"--fill", "256", "a.d88", "b.img"},
       1,
       "",
       "d88conv: --fill wants a byte, 0 to 255: 256\n" + usage + tryHelp},
      {{"--geometry", "77,2,8", "a.img", "b.d88"},
       1,
       "",
       "d88conv: --geometry wants CYLINDERS,HEADS,SECTORS,SIZE: 77,2,8\n" + usage + tryHelp},
      {{"--disk", "3-1", "a.d88", "b.d88"},
       1,
       "",
       "d88conv: --disk wants a list such as 0,2 or 1-3: 3-1\n" + usage + tryHelp},
      {{"--media=3HD", "a.img", "b.d88"},
       1,
       "",
       "d88conv: --media wants 2D, 2DD, 2HD, 1D or 1DD: 3HD\n" + usage + tryHelp},
      {{"--to", "dsk", "a.d88", "b"},
       1,
       "",
       "d88conv: unknown format (d88, raw, fdi, dim, nfd, imd): dsk\n" + usage + tryHelp},
      {{"-x", "a.d88", "b.img"}, 1, "", "d88conv: unknown option -x\n" + usage + tryHelp},
  };
  // Each case runs in a fresh workspace with no inputs, so any file left at all means the tool
  // wrote something on a usage error.
  for (const auto& c : cases) {
    ToolWorkspace ws;
    const ConvRun run = conv(ws, {}, c.args);
    EXPECT_EQ(run.result.status, c.status) << run.result.command;
    EXPECT_EQ(run.result.out, c.out) << run.result.command;
    EXPECT_EQ(run.result.err, c.err) << run.result.command;
    EXPECT_EQ(treeListing(run.tree), "") << run.result.command;
  }
  // Only the start of the help and its mention of the default fill byte are pinned; the rest of
  // the help text may change freely.
  ToolWorkspace ws;
  const ConvRun help = conv(ws, {}, {"--help"});
  EXPECT_EQ(help.result.status, 0);
  EXPECT_EQ(help.result.out.compare(0, usage.size(), usage), 0) << help.result.out;
  EXPECT_NE(help.result.out.find("(default 0xE5)"), std::string::npos) << help.result.out;
}

// ---- Round trips ----

TEST(ConvToolTest, D88ToRawAndBackIsByteIdentical) {
  // 1,261,568 bytes of noise; no other geometry has this size, so no --geometry is needed when it
  // is read back as raw.
  const Bytes raw = noise(k2HD.bytes(), 1);
  // The third argument is the media byte: in this file 0x00 goes with the 2D shapes, 0x10 with
  // --media 2dd and 0x20 with the 2HD shape.
  const Bytes d88 = buildD88({diskOfRaw(raw, k2HD, 0x20, "GAME DISK")});
  ToolWorkspace ws;
  const ConvRun toRaw = conv(ws, {{"in.d88", d88}}, {"in.d88", "out.hdm"});
  EXPECT_EQ(toRaw.result.status, 0) << noteOf(toRaw);
  EXPECT_EQ(toRaw.result.out, "");
  EXPECT_EQ(toRaw.result.err, "");
  // The .hdm extension selects a raw output, and the folder must hold just the input and that
  // output.
  expectTree(toRaw.tree, filesOf({{"in.d88", d88}, {"out.hdm", raw}}));

  // --name gives back the disk name the raw image cannot hold, so the D88 comes back byte for
  // byte.
  const ConvRun back = conv(ws, {}, {"--name", "GAME DISK", "out.hdm", "back.d88"});
  EXPECT_EQ(back.result.status, 0) << noteOf(back);
  EXPECT_EQ(back.result.err, "");
  expectTree(back.tree, filesOf({{"in.d88", d88}, {"out.hdm", raw}, {"back.d88", d88}}));

  // Without --name the disk takes the input's name; --write-protect and --media set their bytes.
  const ConvRun named = conv(ws, {}, {"--write-protect", "--media", "2dd", "out.hdm", "named.d88"});
  EXPECT_EQ(named.result.status, 0) << noteOf(named);
  // The name is the input file's name without its extension; --media 2dd gives the media byte
  // 0x10.
  D88Disk expected = diskOfRaw(raw, k2HD, 0x10, "out");
  // 0x1A is the D88 header's write-protect byte, 0x10 when set.
  expected.headerPatch[0x1A] = {0x10};
  expectFile(named.tree, "named.d88", buildD88({expected}), std::nullopt);
}

// A 40-cylinder, one-head disk: raw to D88 must equal diskOfRaw's layout for that shape, and the
// D88 read back with no options must give the raw bytes again.
TEST(ConvToolTest, OneSidedDisksKeepATableByCylinder) {
  const Bytes raw = noise(k1D.bytes(), 2);
  const Bytes d88 = buildD88({diskOfRaw(raw, k1D, 0x30, "in")});
  ToolWorkspace ws;
  const ConvRun run = conv(ws, {{"in.img", raw}}, {"--geometry", "40,1,16,256", "in.img", "o.d88"});
  EXPECT_EQ(run.result.status, 0) << noteOf(run);
  expectFile(run.tree, "o.d88", d88, std::nullopt);
  const ConvRun back = conv(ws, {}, {"o.d88", "o.img"});
  EXPECT_EQ(back.result.status, 0) << noteOf(back);
  expectFile(back.tree, "o.img", raw, std::nullopt);
}

// The FDI output must equal buildFdi's for the same sectors; read back, it gives the 2HD D88 named
// after out.fdi.
TEST(ConvToolTest, FdiHoldsTheRawSectorsBehindItsHeader) {
  const Bytes raw = noise(k2HD.bytes(), 3);
  const Bytes fdi = buildFdi(raw, k2HD, 0x90);
  ToolWorkspace ws;
  const ConvRun run = conv(ws, {{"in.hdm", raw}}, {"in.hdm", "out.fdi"});
  EXPECT_EQ(run.result.status, 0) << noteOf(run);
  expectFile(run.tree, "out.fdi", fdi, std::nullopt);
  const ConvRun back = conv(ws, {}, {"out.fdi", "back.d88"});
  EXPECT_EQ(back.result.status, 0) << noteOf(back);
  expectFile(back.tree, "back.d88", buildD88({diskOfRaw(raw, k2HD, 0x20, "out")}), std::nullopt);
}

// Every reader gives the same disk of the same sectors.
TEST(ConvToolTest, EveryReaderGivesTheSameSectors) {
  // The same 154-track disk in seven formats; converting each to raw must give the same bytes,
  // with nothing on standard error.
  const Bytes raw = noise(k2HD.bytes(), 4);
  const std::vector<ImageTrack> tracks = tracksOfRaw(raw, k2HD);
  std::vector<int> all;
  // 154 tracks = 77 cylinders × 2 heads, every one flagged in the DIM map.
  for (int t = 0; t < 154; ++t)
    all.push_back(t);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"in.fdi", buildFdi(raw, k2HD, 0x90)},
      {"in.dim", buildDim(0x00, raw, k2HD, all)},
      {"in.nfd", buildNfdR0(tracks)},
      {"r1.nfd", buildNfdR1(tracks)},
      {"in.imd", buildImd(tracks, false)},
      {"in.d88", buildD88({diskOfRaw(raw, k2HD, 0x20)})},
      {"in.xdf", raw},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace ws;
    const ConvRun run = conv(ws, {{c.name, c.bytes}}, {c.name, "out.img"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    EXPECT_EQ(run.result.err, "");
    expectFile(run.tree, "out.img", raw, std::nullopt);
  }
}

// IDs, deleted marks, statuses and density of NFD and IMD sectors reach the D88 records.
TEST(ConvToolTest, SectorFlagsReachTheD88) {
  // Track index t is C t / 2, H t % 2, so tracks[1] is C 0 H 1 and tracks[3] is C 1 H 1.
  const RawShape shape{2, 2, 4, 256};
  const Bytes raw = noise(shape.bytes(), 5);
  std::vector<ImageTrack> tracks = tracksOfRaw(raw, shape);
  ImageSector& deleted = tracks[1].sectors[2]; // C 0 H 1 R 3
  deleted.deleted = true;
  deleted.status = 0x10;
  ImageSector& bad = tracks[2].sectors[0]; // C 1 H 0 R 1
  bad.status = 0xB0;
  tracks[3].sectors[1].c = 7; // an ID from elsewhere, kept as it is

  // The D88 both inputs must give: the undamaged disk with each change below made to the matching
  // record.
  D88Disk expected = diskOfRaw(raw, shape, 0x00, "in");
  SectorRecord& deletedRecord = expected.tracks[1].records[2];
  // A deleted sector shows as 0x10 in both its deleted byte and its status byte, as set on the
  // image sector above.
  deletedRecord.deleted = 0x10;
  deletedRecord.status = 0x10;
  expected.tracks[2].records[0].status = 0xB0;
  expected.tracks[3].records[1].c = 7;
  // Both formats carry the same flags, so both must give the identical D88.
  for (const char* name : {"in.nfd", "in.imd"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = std::string(name) == "in.nfd" ? buildNfdR1(tracks) : buildImd(tracks, true);
    ToolWorkspace ws;
    const ConvRun run = conv(ws, {{name, bytes}}, {name, "out.d88"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    expectFile(run.tree, "out.d88", buildD88({expected}), std::nullopt);
  }
  // Single density and an unreadable sector from IMD.
  std::vector<ImageTrack> fm = tracksOfRaw(raw, shape);
  for (ImageSector& sector : fm[0].sectors)
    sector.fm = true;
  fm[0].sectors[3].noData = true;
  D88Disk fmDisk = diskOfRaw(raw, shape, 0x00, "fm");
  // Density 0x40 marks each FM record; the record without data gets status 0xF0 and no data bytes.
  for (SectorRecord& record : fmDisk.tracks[0].records)
    record.density = 0x40;
  fmDisk.tracks[0].records[3].status = 0xF0;
  fmDisk.tracks[0].records[3].data.clear();
  ToolWorkspace ws;
  const ConvRun run = conv(ws, {{"fm.imd", buildImd(fm, false)}}, {"fm.imd", "fm.d88"});
  EXPECT_EQ(run.result.status, 0) << noteOf(run);
  expectFile(run.tree, "fm.d88", buildD88({fmDisk}), std::nullopt);
}

// A DIM whose track map leaves tracks out, in both layouts writers use.
TEST(ConvToolTest, DimTrackMapInBothLayouts) {
  // Track 5 is left out of the map. With 8192-byte tracks, the packed layout is 0x100 + 153 × 8192
  // = 1,253,632 bytes and the spaced one 0x100 + 154 × 8192 = 1,261,824, so the size tells them
  // apart.
  const Bytes raw = noise(k2HD.bytes(), 6);
  std::vector<int> some;
  for (int t = 0; t < 154; ++t) {
    if (t != 5) some.push_back(t);
  }
  // Only the 153 flagged tracks' data follow the header.
  Bytes packed = buildDim(0x00, raw, k2HD, some);
  // Absent track 5 taking its space: the same header, the data of every track.
  Bytes spaced = slice(packed, 0, 0x100);
  spaced.insert(spaced.end(), raw.begin(), raw.end());
  D88Disk expected = diskOfRaw(raw, k2HD, 0x20, "in");
  // Both layouts must give the same D88, one without track 5 and without that track's bytes.
  expected.tracks.erase(5);
  for (const Bytes& dim : {packed, spaced}) {
    ToolWorkspace ws;
    const ConvRun run = conv(ws, {{"in.dim", dim}}, {"in.dim", "out.d88"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    expectFile(run.tree, "out.d88", buildD88({expected}), std::nullopt);
  }
}

// ---- Disks ----

TEST(ConvToolTest, SplitsPicksAndJoinsDisks) {
  // Three 2D disks with different noise (seeds 10 to 12) and the names DISK0 to DISK2, so each
  // output shows which disk it came from.
  std::vector<D88Disk> disks;
  std::vector<Bytes> raws;
  for (int d = 0; d < 3; ++d) {
    raws.push_back(noise(k2D.bytes(), 10 + static_cast<std::uint32_t>(d)));
    disks.push_back(diskOfRaw(raws.back(), k2D, 0x00, "DISK" + std::to_string(d)));
  }
  const Bytes image = buildD88(disks);
  {
    ToolWorkspace ws;
    // A %02d in the output name writes one file per disk, named by its index: one00.d88 to
    // one02.d88.
    const ConvRun run = conv(ws, {{"all.d88", image}}, {"all.d88", "one%02d.d88"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    expectTree(run.tree, filesOf({{"all.d88", image},
                                  {"one00.d88", buildD88({disks[0]})},
                                  {"one01.d88", buildD88({disks[1]})},
                                  {"one02.d88", buildD88({disks[2]})}}));
  }
  {
    ToolWorkspace ws;
    // --disk 0,2 picks two disks, and %d names their raw files d0.img and d2.img.
    const ConvRun run = conv(ws, {{"all.d88", image}}, {"--disk", "0,2", "all.d88", "d%d.img"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    expectTree(run.tree, filesOf({{"all.d88", image}, {"d0.img", raws[0]}, {"d2.img", raws[2]}}));
  }
  {
    // Several inputs into one D88: their disks back to back, counted over the inputs.
    ToolWorkspace ws;
    // all.d88 holds disks 0 to 2 and x.2d is disk 3, so 1-3 takes the last two D88 disks and the
    // raw one; --geometry is needed because 327,680 bytes fit three geometries.
    const ConvRun run =
        conv(ws, {{"all.d88", image}, {"x.2d", raws[1]}},
             {"--disk", "1-3", "--geometry", "40,2,16,256", "all.d88", "x.2d", "joined.d88"});
    EXPECT_EQ(run.result.status, 0) << noteOf(run);
    expectFile(run.tree, "joined.d88",
               buildD88({disks[1], disks[2], diskOfRaw(raws[1], k2D, 0x00, "x")}), std::nullopt);
  }
}

// ---- Losses ----

struct LossCase {
  // Names the case in the trace.
  const char* what;
  // Applied to a freshly built, undamaged disk before it is written as in.d88.
  std::function<void(D88Disk&)> damage;
  std::vector<std::string> extraArgs;
  std::string lines; // the losses listed
  // How many losses the refusal line counts; it matches the number of lines in `lines`.
  int losses;
  // The raw image a lossy conversion writes, from the undamaged one.
  std::function<void(Bytes&)> lossy;
};

// Overwrites bytes `from` to 255 of sector (c, h, r) of a k2D raw image: from 0 the whole sector,
// from 100 the tail that a 100-byte record leaves unfilled.
void fillSector(Bytes& raw, int c, int h, int r, std::size_t from, std::uint8_t fill) {
  const std::size_t at = rawOffset(k2D, c, h, r);
  for (std::size_t i = from; i < 256; ++i)
    raw[at + i] = fill;
}

// Track index 3 is C 1, H 1 in the 2D geometry. Cases whose lossy function changes nothing lose
// only a flag or an ID, keeping the data bytes; missing bytes are filled with the default 0xE5.
// "Other size code" yields two lines, because N 2 expects 128 << 2 = 512 bytes and the record
// holds 256; "R of 0" drops the record, so R 5 is missing too. Track 80 lies at C 40 in a
// 40-cylinder geometry.
const LossCase kLossCases[] = {
    {"missing sector",
     [](D88Disk& d) { dropSector(d, 3, 5); },
     {},
     lossLine(3, 1, 1, "5", "sector missing"),
     1,
     [](Bytes& raw) { fillSector(raw, 1, 1, 5, 0, 0xE5); }},
    {"missing track",
     [](D88Disk& d) { d.tracks.erase(3); },
     {},
     lossLine(3, 1, 1, "-", "track missing"),
     1,
     [](Bytes& raw) {
       // A missing track fills all 16 of its sectors.
       for (int r = 1; r <= 16; ++r)
         fillSector(raw, 1, 1, r, 0, 0xE5);
     }},
    {"data error",
     [](D88Disk& d) { sectorOf(d, 3, 5).status = 0xB0; },
     {},
     lossLine(3, 1, 1, "5", "status 0xB0 not kept"),
     1,
     [](Bytes&) {}},
    {"deleted data",
     [](D88Disk& d) {
       // Both bytes are set, as the deleted sector is set in SectorFlagsReachTheD88.
       sectorOf(d, 3, 5).deleted = 0x10;
       sectorOf(d, 3, 5).status = 0x10;
     },
     {},
     lossLine(3, 1, 1, "5", "deleted-data mark not kept"),
     1,
     [](Bytes&) {}},
    {"single density",
     [](D88Disk& d) { sectorOf(d, 3, 5).density = 0x40; },
     {},
     lossLine(3, 1, 1, "5", "single density (FM) not kept"),
     1,
     [](Bytes&) {}},
    {"short data",
     [](D88Disk& d) { sectorOf(d, 3, 5).data.resize(100); },
     {},
     lossLine(3, 1, 1, "5", "100 data bytes, not 128 << N"),
     1,
     [](Bytes& raw) { fillSector(raw, 1, 1, 5, 100, 0xE5); }},
    {"other size code",
     [](D88Disk& d) { sectorOf(d, 3, 5).n = 2; },
     {},
     lossLine(3, 1, 1, "5", "size code 2, not the geometry's") +
         lossLine(3, 1, 1, "5", "256 data bytes, not 128 << N"),
     2,
     [](Bytes&) {}},
    {"foreign ID",
     [](D88Disk& d) { sectorOf(d, 3, 5).c = 9; },
     {},
     lossLine(3, 9, 1, "5", "C or H not the track's, ID not kept"),
     1,
     [](Bytes&) {}},
    {"duplicate ID",
     [](D88Disk& d) {
       // The duplicate holds other bytes, so an unchanged raw image shows that the first record
       // with the ID is the one kept.
       SectorRecord copy = sectorOf(d, 3, 5);
       copy.data.assign(256, 0x11);
       d.tracks[3].records.push_back(copy);
     },
     {},
     lossLine(3, 1, 1, "5", "duplicate ID, record dropped"),
     1,
     [](Bytes&) {}},
    {"R past the track",
     [](D88Disk& d) { d.tracks[3].records.push_back(makeSector(1, 1, 17, 1, 256, 0x22)); },
     {},
     lossLine(3, 1, 1, "17", "R outside the geometry, record dropped"),
     1,
     [](Bytes&) {}},
    {"R of 0",
     [](D88Disk& d) { sectorOf(d, 3, 5).r = 0; },
     {},
     lossLine(3, 1, 1, "0", "R outside the geometry, record dropped") +
         lossLine(3, 1, 1, "5", "sector missing"),
     2,
     [](Bytes& raw) { fillSector(raw, 1, 1, 5, 0, 0xE5); }},
    {"track past the geometry",
     [](D88Disk& d) { d.tracks[80] = d.tracks[0]; },
     {"--geometry", "40,2,16,256"},
     lossLine(80, 40, 0, "-", "track outside the geometry, 16 records dropped"),
     1,
     [](Bytes&) {}},
};

// For each loss: without --lossy the run exits 1, writes nothing and lists the losses followed by
// the refusal; with --lossy it exits 2, lists the same lines without the refusal and writes the
// filled image.
TEST(ConvToolTest, EveryLossIsRefusedAndListedThenFilledWhereListed) {
  const Bytes raw = noise(k2D.bytes(), 20);
  for (const LossCase& c : kLossCases) {
    SCOPED_TRACE(c.what);
    D88Disk disk = diskOfRaw(raw, k2D, 0x00, "D");
    c.damage(disk);
    const Bytes image = buildD88({disk});
    std::vector<std::string> args = c.extraArgs;
    args.push_back("in.d88");
    args.push_back("out.img");
    ToolWorkspace ws;
    const ConvRun refused = conv(ws, {{"in.d88", image}}, args);
    EXPECT_EQ(refused.result.status, 1) << noteOf(refused);
    EXPECT_EQ(refused.result.out, "");
    EXPECT_EQ(refused.result.err, c.lines + refusedLine(c.losses));
    expectTree(refused.tree, filesOf({{"in.d88", image}}));

    // The second run uses the same folder, where in.d88 already stands, so it is given no inputs.
    args.insert(args.begin(), "--lossy");
    const ConvRun lossy = conv(ws, {}, args);
    EXPECT_EQ(lossy.result.status, 2) << noteOf(lossy);
    EXPECT_EQ(lossy.result.err, c.lines);
    Bytes expected = raw;
    c.lossy(expected);
    expectTree(lossy.tree, filesOf({{"in.d88", image}, {"out.img", expected}}));
  }
}

// Two copies of one disk, the first lacking C 0 H 0 R 1 and the second lacking track 79's R 16,
// which is C 39 H 1.
TEST(ConvToolTest, FillByteAndEveryDiskChecked) {
  const Bytes raw = noise(k2D.bytes(), 21);
  D88Disk first = diskOfRaw(raw, k2D, 0x00);
  D88Disk second = first;
  dropSector(first, 0, 1);
  dropSector(second, 79, 16);
  const Bytes image = buildD88({first, second});
  ToolWorkspace ws;
  // Nothing of disk 0 is written although only disk 1 is refused... and both are listed.
  const ConvRun refused = conv(ws, {{"in.d88", image}}, {"in.d88", "out%d.img"});
  EXPECT_EQ(refused.result.status, 1) << noteOf(refused);
  // Written out in full because lossLine always says disk 0.
  EXPECT_EQ(refused.result.err, lossLine(0, 0, 0, "1", "sector missing") +
                                    "d88conv: disk 1, track 79, C 39, H 1, R 16: sector missing\n" +
                                    refusedLine(2));
  expectTree(refused.tree, filesOf({{"in.d88", image}}));

  // --fill takes a hex byte, and 0x5A replaces 0xE5 in the missing sector of each output.
  const ConvRun lossy = conv(ws, {}, {"--lossy", "--fill", "0x5A", "in.d88", "out%d.img"});
  EXPECT_EQ(lossy.result.status, 2) << noteOf(lossy);
  Bytes out0 = raw, out1 = raw;
  for (std::size_t i = 0; i < 256; ++i) {
    out0[rawOffset(k2D, 0, 0, 1) + i] = 0x5A;
    out1[rawOffset(k2D, 39, 1, 16) + i] = 0x5A;
  }
  expectTree(lossy.tree, filesOf({{"in.d88", image}, {"out0.img", out0}, {"out1.img", out1}}));
}

// ---- Refusals of the command line and the files ----

TEST(ConvToolTest, RefusalsWriteNothing) {
  // 327,680 bytes, a size that three geometries share; the D88 holds two disks, and the NFD holds
  // the same sectors.
  const Bytes raw2d = noise(k2D.bytes(), 30);
  const Bytes d88 = buildD88({diskOfRaw(raw2d, k2D, 0x00), diskOfRaw(raw2d, k2D, 0x00)});
  const Bytes nfd = buildNfdR0(tracksOfRaw(raw2d, k2D));
  const struct {
    const char* what;
    std::map<std::string, Bytes> files;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"existing output",
       {{"in.d88", d88}, {"o%d.img", {}}, {"o1.img", bytesOf("keep")}},
       {"in.d88", "o%d.img"},
       "d88conv: o1.img exists; give -f to replace it\n"},
      {"size shared by geometries",
       {{"in.img", raw2d}},
       {"in.img", "o.d88"},
       "d88conv: in.img: 327680 bytes can be 40x2x16x256 (2D 320 KB) or 40x2x8x512 (2D 320 KB "
       "of 512-byte sectors) or 80x1x16x256 (1DD 320 KB); choose with --geometry\n"},
      {"size of no geometry",
       {{"in.img", Bytes(1000, 0)}},
       {"in.img", "o.d88"},
       "d88conv: in.img: 1000 bytes is the size of no standard raw image; give its geometry with "
       "--geometry\n"},
      {"content says another format",
       {{"in.d88", nfd}},
       {"in.d88", "o.img"},
       "d88conv: in.d88 looks like an NFD r0 image, not a d88 image; give --from to read it so\n"},
      {"several disks into one raw image",
       {{"in.d88", d88}},
       {"in.d88", "o.img"},
       "d88conv: 2 disks cannot go into one raw image; put %d in OUTPUT for each disk's index\n"},
      {"disk not there",
       {{"in.d88", d88}},
       {"--disk", "2", "in.d88", "o.d88"},
       "d88conv: there is no disk 2: the inputs hold 2 disks (0 to 1)\n"},
      {"missing input", {}, {"none.d88", "o.img"}, "d88conv: cannot open none.d88\n"},
      {"unknown output format",
       {{"in.d88", d88}},
       {"in.d88", "o.xyz"},
       "d88conv: cannot tell the output's format by its extension; name it with --to: o.xyz\n"
       "Usage: d88conv [OPTION]... INPUT... OUTPUT\n"
       "Try 'd88conv --help' for more information.\n"},
      {"unwritable output format",
       {{"in.d88", d88}},
       {"in.d88", "o.nfd"},
       "d88conv: d88conv writes d88, raw and fdi images, not nfd\n"
       "Usage: d88conv [OPTION]... INPUT... OUTPUT\n"
       "Try 'd88conv --help' for more information.\n"},
  };
  // Every refusal exits 1, prints nothing on standard output and leaves the folder exactly as its
  // inputs made it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolWorkspace ws;
    const ConvRun run = conv(ws, c.files, c.args);
    EXPECT_EQ(run.result.status, 1) << noteOf(run);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, c.err);
    expectTree(run.tree, filesOf(c.files));
  }
  // --from reads the file as it says; -f replaces.
  ToolWorkspace ws;
  // --from nfd overrides the .d88 extension, and -f lets o.img, which holds "old", be replaced.
  const ConvRun fromNfd = conv(ws, {{"in.d88", nfd}, {"o.img", bytesOf("old")}},
                               {"-f", "--from", "nfd", "in.d88", "o.img"});
  EXPECT_EQ(fromNfd.result.status, 0) << noteOf(fromNfd);
  expectTree(fromNfd.tree, filesOf({{"in.d88", nfd}, {"o.img", raw2d}}));
}

// Track 2 of the 2D disk is C 1 H 0, so the missing R 3 appears there; --lossy gives exit 2, and
// --json puts the report on standard output.
TEST(ConvToolTest, JsonTellsEachOutput) {
  const Bytes raw = noise(k2D.bytes(), 40);
  D88Disk disk = diskOfRaw(raw, k2D, 0x00);
  dropSector(disk, 2, 3);
  ToolWorkspace ws;
  const ConvRun run =
      conv(ws, {{"in.d88", buildD88({disk})}}, {"--json", "--lossy", "in.d88", "out.img"});
  EXPECT_EQ(run.result.status, 2) << noteOf(run);
  const nlohmann::json json = nlohmann::json::parse(run.result.out);
  EXPECT_EQ(json["target"], "out.img");
  EXPECT_EQ(json["format"], "raw");
  EXPECT_EQ(json["written"], true);
  ASSERT_EQ(json["disks"].size(), 1u);
  const nlohmann::json& d = json["disks"][0];
  EXPECT_EQ(d["source"], "in.d88");
  EXPECT_EQ(d["sourceFormat"], "d88");
  // Media byte 0x00 is reported as "2D".
  EXPECT_EQ(d["media"], "2D");
  EXPECT_EQ(d["geometry"],
            nlohmann::json::parse(R"({"cylinders":40,"heads":2,"sectors":16,"sectorSize":256})"));
  ASSERT_EQ(d["losses"].size(), 1u);
  EXPECT_EQ(d["losses"][0]["kind"], "sector-missing");
  EXPECT_EQ(d["losses"][0]["c"], 1);
  EXPECT_EQ(d["losses"][0]["h"], 0);
  EXPECT_EQ(d["losses"][0]["r"], 3);
}

} // namespace
