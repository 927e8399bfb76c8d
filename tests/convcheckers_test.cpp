// d88conv checked by programs no one here wrote: mtools and cpmtools read and write the raw
// images, MAME's floptool reads the containers, and the three extracting tools read the D88 files
// that come back. A test whose checker is not installed skips with a message; CI installs them
// (mtools, cpmtools, mame-tools).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "convimages.h"
#include "d88builder.h"
#include "runtool.h"
#include "sampleimages.h"
#include "toolworkspace.h"

namespace {

constexpr RawShape k2HD{77, 2, 8, 1024};
constexpr RawShape k2HC{80, 2, 15, 512};

// The program's path by the PATH variable; empty when it is not installed.
std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = folders.find(':', start);
    const std::string folder =
        folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

#define FIND_CHECKER(variable, name, package)                                                      \
  const std::string variable = findProgram(name);                                                  \
  if (variable.empty()) GTEST_SKIP() << name << " is not installed (Debian package " package ")"

Bytes fileBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  Bytes bytes;
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF)
    bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// Runs a checker in the run folder; a failure to run shows its command and output.
RunResult check(const ToolWorkspace& ws, const std::string& program,
                const std::vector<std::string>& args, const std::string& folder = "") {
  RunOptions options;
  options.environment = {"MTOOLS_SKIP_CHECK=1", "HOME=" + ws.dir.path()};
  options.hostProgram = true;
  const RunResult result =
      runProgram(program, args, folder.empty() ? ws.work : ws.work + "/" + folder, options);
  EXPECT_EQ(result.status, 0) << result.command << "\n" << result.out << result.err;
  return result;
}

RunResult conv(const ToolWorkspace& ws, const std::vector<std::string>& args) {
  const RunResult result = ws.run("d88conv", args);
  EXPECT_EQ(result.status, 0) << result.command << "\n" << result.err;
  EXPECT_EQ(result.err, "") << result.command;
  return result;
}

// ---- mtools ----

TEST(ConvCheckersTest, MtoolsVolumeSurvivesRawToD88ToRaw) {
  FIND_CHECKER(mformat, "mformat", "mtools");
  FIND_CHECKER(mcopy, "mcopy", "mtools");
  FIND_CHECKER(mmd, "mmd", "mtools");
  FIND_CHECKER(mdir, "mdir", "mtools");
  ToolWorkspace ws;
  ASSERT_TRUE(writeBytesToFile(ws.work + "/disk.hdm", Bytes(k2HD.bytes(), 0)));
  // A PC-98 1232 KB FAT12 volume: 77 cylinders, 2 heads, 8 sectors of 1024 bytes.
  check(ws, mformat,
        {"-i", "disk.hdm", "-t", "77", "-h", "2", "-s", "8", "-S", "3", "-M", "1024", "::"});
  const std::map<std::string, Bytes> files = {
      {"README.TXT", bytesOf("a text file\r\n")},
      {"GAME.BIN", noise(40000, 7)},
      {"DATA.DAT", noise(1025, 8)},
  };
  check(ws, mmd, {"-i", "disk.hdm", "::SUB"});
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(writeBytesToFile(ws.work + "/" + name, bytes));
    check(ws, mcopy, {"-i", "disk.hdm", name, name == "DATA.DAT" ? "::SUB/" : "::"});
  }
  conv(ws, {"disk.hdm", "disk.d88"});
  conv(ws, {"disk.d88", "back.hdm"});
  EXPECT_TRUE(fileBytes(ws.work + "/back.hdm") == fileBytes(ws.work + "/disk.hdm"));

  const RunResult listing = check(ws, mdir, {"-i", "back.hdm", "::"});
  EXPECT_NE(listing.out.find("GAME     BIN"), std::string::npos) << listing.out;
  ASSERT_EQ(::mkdir((ws.work + "/out").c_str(), 0777), 0);
  check(ws, mcopy, {"-s", "-m", "-i", "../back.hdm", "::*", "."}, "out");
  for (const char* path : {"README.TXT", "GAME.BIN", "SUB/DATA.DAT"}) {
    const std::string name =
        std::strrchr(path, '/') != nullptr ? std::strrchr(path, '/') + 1 : path;
    EXPECT_TRUE(fileBytes(ws.work + "/out/" + path) == files.at(name)) << path;
  }
}

// A FAT12 volume with a boot sector is none of d88fat's: d88info names the commands that take it
// out with mtools instead, and they do.
TEST(ConvCheckersTest, D88infoNamesTheWayOfAFatBootDiskToMtools) {
  FIND_CHECKER(mformat, "mformat", "mtools");
  FIND_CHECKER(mcopy, "mcopy", "mtools");
  ToolWorkspace ws;
  ASSERT_TRUE(writeBytesToFile(ws.work + "/other.hdm", noise(k2HD.bytes(), 13)));
  ASSERT_TRUE(writeBytesToFile(ws.work + "/fat.hdm", Bytes(k2HD.bytes(), 0)));
  check(ws, mformat,
        {"-i", "fat.hdm", "-t", "77", "-h", "2", "-s", "8", "-S", "3", "-M", "1024", "::"});
  const Bytes text = noise(5000, 14);
  ASSERT_TRUE(writeBytesToFile(ws.work + "/NOTES.TXT", text));
  check(ws, mcopy, {"-i", "fat.hdm", "NOTES.TXT", "::"});
  conv(ws, {"other.hdm", "fat.hdm", "image.d88"});

  const RunResult info = ws.run("d88info", {"image.d88"});
  EXPECT_NE(info.out.find("  fits fat-boot: a standard FAT12 volume with a boot sector; d88fat "
                          "reads a different layout and would list garbage; mtools reads it: "
                          "d88conv --disk 1 image.d88 disk001.hdm, then mcopy -s -m -i disk001.hdm "
                          "::* .\n"),
            std::string::npos)
      << info.command << "\n"
      << info.out;
  conv(ws, {"--disk", "1", "image.d88", "disk001.hdm"});
  ASSERT_EQ(::mkdir((ws.work + "/out").c_str(), 0777), 0);
  check(ws, mcopy, {"-s", "-m", "-i", "../disk001.hdm", "::*", "."}, "out");
  EXPECT_TRUE(fileBytes(ws.work + "/out/NOTES.TXT") == text);
}

// ---- cpmtools ----

TEST(ConvCheckersTest, CpmtoolsVolumeSurvivesRawToD88ToRaw) {
  FIND_CHECKER(mkfs, "mkfs.cpm", "cpmtools");
  FIND_CHECKER(cpmcp, "cpmcp", "cpmtools");
  FIND_CHECKER(cpmls, "cpmls", "cpmtools");
  ToolWorkspace ws;
  // Debian's diskdefs "pc1.2m": 80 cylinders of 2 x 15 sectors of 512 bytes, read as one track
  // of 30 sectors per cylinder, which is the raw image's order.
  ASSERT_TRUE(writeBytesToFile(ws.work + "/cpm.img", Bytes(k2HC.bytes(), 0xE5)));
  check(ws, mkfs, {"-f", "pc1.2m", "cpm.img"});
  const Bytes program = noise(20000, 9);
  ASSERT_TRUE(writeBytesToFile(ws.work + "/prog.com", program));
  check(ws, cpmcp, {"-f", "pc1.2m", "cpm.img", "prog.com", "0:PROG.COM"});
  conv(ws, {"cpm.img", "cpm.d88"});
  conv(ws, {"cpm.d88", "back.hd5"});
  EXPECT_TRUE(fileBytes(ws.work + "/back.hd5") == fileBytes(ws.work + "/cpm.img"));
  const RunResult listing = check(ws, cpmls, {"-f", "pc1.2m", "back.hd5"});
  EXPECT_NE(listing.out.find("prog.com"), std::string::npos) << listing.out;
  check(ws, cpmcp, {"-f", "pc1.2m", "back.hd5", "0:PROG.COM", "copied.com"});
  EXPECT_TRUE(fileBytes(ws.work + "/copied.com") == program);
}

// ---- floptool ----

TEST(ConvCheckersTest, FloptoolReadsOurD88AsWeWriteRaw) {
  FIND_CHECKER(floptool, "floptool", "mame-tools");
  const Bytes raw = noise(k2HD.bytes(), 11);
  ToolWorkspace ws;
  ASSERT_TRUE(writeBytesToFile(ws.work + "/in.hdm", raw));
  conv(ws, {"in.hdm", "ours.d88"});
  conv(ws, {"ours.d88", "ours.img"});
  check(ws, floptool, {"flopconvert", "d88", "pc98", "ours.d88", "theirs.img"});
  EXPECT_TRUE(fileBytes(ws.work + "/theirs.img") == fileBytes(ws.work + "/ours.img"));
  EXPECT_TRUE(fileBytes(ws.work + "/ours.img") == raw);
}

// The containers where floptool is known to read right: 1232 KB FDI, DIM, NFD r0 and r1 (no
// retries), IMD with an interleave and compressed sectors.
TEST(ConvCheckersTest, FloptoolReadersAgreeWithOurs) {
  FIND_CHECKER(floptool, "floptool", "mame-tools");
  Bytes raw = noise(k2HD.bytes(), 12);
  // Uniform sectors, which IMD stores compressed.
  for (int r = 1; r <= 8; r += 3)
    std::fill_n(raw.begin() + static_cast<std::ptrdiff_t>(rawOffset(k2HD, 5, 1, r)), 1024,
                static_cast<std::uint8_t>(0x40 + r));
  std::vector<ImageTrack> interleaved = tracksOfRaw(raw, k2HD);
  for (ImageTrack& track : interleaved) {
    std::vector<ImageSector> order;
    for (int r : {1, 4, 7, 2, 5, 8, 3, 6})
      order.push_back(track.sectors[static_cast<std::size_t>(r - 1)]);
    track.sectors = order;
  }
  std::vector<int> all;
  for (int t = 0; t < 154; ++t)
    all.push_back(t);
  const struct {
    const char* file;
    const char* format;
    Bytes bytes;
  } cases[] = {
      {"in.fdi", "pc98_fdi", buildFdi(raw, k2HD, 0x90)},
      {"in.dim", "dim", buildDim(0x00, raw, k2HD, all)},
      {"r0.nfd", "nfd", buildNfdR0(tracksOfRaw(raw, k2HD))},
      {"r1.nfd", "nfd", buildNfdR1(tracksOfRaw(raw, k2HD))},
      {"in.imd", "imd", buildImd(interleaved, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ToolWorkspace ws;
    ASSERT_TRUE(writeBytesToFile(ws.work + "/" + c.file, c.bytes));
    conv(ws, {c.file, "ours.img"});
    check(ws, floptool, {"flopconvert", c.format, "pc98", c.file, "theirs.img"});
    EXPECT_TRUE(fileBytes(ws.work + "/theirs.img") == fileBytes(ws.work + "/ours.img"));
    EXPECT_TRUE(fileBytes(ws.work + "/ours.img") == raw);
  }
}

// ---- The three extracting tools ----

// Every disk of each sample goes to a raw image and back into D88; the extracting tools then
// write the same files and say the same.
TEST(ConvCheckersTest, OurToolsReadTheRoundTrippedImagesAlike) {
  const struct {
    const char* tool;
    std::vector<D88Disk> disks;
    bool stampsTimes; // d88cpm's files keep the time they were written
  } cases[] = {
      {"d88vol", sampleGaudiImage(), true},
      {"d88fat", sampleFatImage(), true},
      {"d88cpm", sampleBlockImage(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ToolWorkspace convert;
    const Bytes original = buildD88(c.disks);
    ASSERT_TRUE(writeBytesToFile(convert.work + "/in.d88", original));
    conv(convert, {"in.d88", "disk%d.img"});
    std::vector<std::string> joined;
    for (std::size_t d = 0; d < c.disks.size(); ++d) {
      const std::string index = std::to_string(d);
      // A raw image keeps no geometry, name or media; the D88 takes them from the options.
      const int cylinders = c.disks[d].tracks.rbegin()->first / 2 + 1;
      const std::vector<SectorRecord>& first = c.disks[d].tracks.begin()->second.records;
      const std::string geometry = std::to_string(cylinders) + ",2," +
                                   std::to_string(first.size()) + "," +
                                   std::to_string(128 << first[0].n);
      const char* media = c.disks[d].mediaType == 0x20 ? "2HD" : "2DD";
      conv(convert, {"--geometry", geometry, "--media", media, "--name", c.disks[d].name,
                     "disk" + index + ".img", "back" + index + ".d88"});
      joined.push_back("back" + index + ".d88");
    }
    joined.push_back("joined.d88");
    conv(convert, joined);
    const Bytes back = fileBytes(convert.work + "/joined.d88");
    EXPECT_TRUE(back == original) << "the D88 that came back differs";

    ToolWorkspace before, after;
    const ToolRun want = before.extract(c.tool, c.disks);
    ASSERT_TRUE(after.writeImageBytes(back));
    ToolRun got;
    got.result = after.run(c.tool, {kImageArg});
    got.tree = after.outputTree();
    EXPECT_EQ(got.result.status, want.result.status);
    EXPECT_EQ(got.result.out, want.result.out);
    EXPECT_EQ(got.result.err, want.result.err);
    EXPECT_EQ(treeListing(got.tree), treeListing(want.tree));
    for (const auto& [path, item] : want.tree) {
      EXPECT_TRUE(got.tree[path].bytes == item.bytes) << path;
      if (c.stampsTimes && !item.directory) {
        EXPECT_EQ(got.tree[path].mtime, item.mtime) << path;
      }
    }
  }
}

} // namespace
