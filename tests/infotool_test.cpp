// d88info end to end: the built program run in a fresh folder on images built here, its standard
// output and standard error compared byte for byte, its exit status, and nothing written
// anywhere. The JSON report is read with a real parser and held to the schema of d88info(1).
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "blockdisk.h"
#include "byterange.h"
#include "d88builder.h"
#include "dosentrybytes.h"
#include "fatdisk.h"
#include "finding.h"
#include "gaudidisk.h"
#include "runtool.h"
#include "sampleimages.h"
#include "toolworkspace.h"

namespace {

using Json = nlohmann::ordered_json;

// The image as d88info is given it: relative to the run folder, so that the path it reports is
// the same on every host.
constexpr char kImage[] = "../image.d88";

constexpr char kUsageLine[] = "Usage: d88info [OPTION]... IMAGE...\n";
constexpr char kTryHelp[] = "Try 'd88info --help' for more information.\n";
constexpr char kHelpText[] =
    "Tells, before anything is extracted, what each D88 image holds: its disks, which of\n"
    "d88vol, d88fat and d88cpm fits each disk, every file those tools would write, and what\n"
    "is damaged. Nothing is written anywhere.\n"
    "\n"
    "  -s, --summary  one line per disk\n"
    "  -v, --verbose  list intact files too, every finding on a line of its own, and the\n"
    "                 files a tool writes on a disk of another kind\n"
    "      --json     one JSON object per image, one per line (see d88info(1))\n"
    "      --map      one line per track, one mark per sector record (see d88info(1))\n"
    "      --strict   count damage on sectors no tool reads as damage too\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Exit status: 0 when every image was read and nothing is damaged; 2 when something is\n"
    "damaged; 1 on a usage error or when an image could not be opened or read.\n";
constexpr char kCannotWriteOutput[] = "d88info: cannot write standard output\n";

// Every item of the workspace with its bytes and modification time, to see that a run changed
// nothing (reading moves access times, so those are left out).
std::string workspaceState(const ToolWorkspace& ws) {
  std::string state;
  for (const auto& [path, item] : readTree(ws.dir.path())) {
    state += path + (item.directory ? "/" : "") + " " + std::to_string(item.mtime) + " " +
             std::to_string(item.bytes.size()) + " " +
             std::to_string(std::hash<std::string>{}(item.bytes)) + "\n";
  }
  return state;
}

// Runs d88info in the run folder and checks that it wrote nothing anywhere: the run folder
// stays empty and the workspace as it was.
RunResult runInfo(const ToolWorkspace& ws, const std::vector<std::string>& args,
                  const RunOptions& options = {}) {
  const std::string before = workspaceState(ws);
  const RunResult result = ws.run("d88info", args, options);
  EXPECT_EQ(treeListing(ws.outputTree()), "") << result.command;
  EXPECT_EQ(workspaceState(ws), before) << result.command;
  EXPECT_FALSE(result.killed) << result.command;
  return result;
}

std::vector<std::string> join(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Writes `bytes` below the workspace (beside the image and the run folder).
std::string writeBeside(const ToolWorkspace& ws, const std::string& name, const Bytes& bytes) {
  EXPECT_TRUE(writeBytesToFile(ws.dir / name, bytes));
  return "../" + name;
}

// ---- The command line ----

TEST(InfoToolTest, HelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, std::string(kUsageLine) + kHelpText},
      {{"-h"}, std::string(kUsageLine) + kHelpText},
      {{"--help", "no-such-image.d88"}, std::string(kUsageLine) + kHelpText},
      {{"--json", "-h"}, std::string(kUsageLine) + kHelpText},
      {{"--version"}, "d88info 1.1.0\n"},
      {{"-s", "--version", "no-such-image.d88"}, "d88info 1.1.0\n"},
  };
  ToolWorkspace ws;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.args.front());
    const RunResult result = runInfo(ws, test.args);
    EXPECT_EQ(result.out, test.out) << result.command;
    EXPECT_EQ(result.err, "") << result.command;
    EXPECT_EQ(result.status, 0) << result.command;
  }
}

TEST(InfoToolTest, UsageErrorsEndWithStatusOne) {
  const struct {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{}, "d88info: no image given\n"},
      {{"--json"}, "d88info: no image given\n"},
      {{"-s", "--"}, "d88info: no image given\n"},
      {{"-x", kImage}, "d88info: unknown option -x\n"},
      {{"--jsonl", kImage}, "d88info: unknown option --jsonl\n"},
      {{"--summary", "-json", kImage}, "d88info: unknown option -json\n"},
      // Two formats contradict each other, whichever comes first; one given twice does not.
      {{"-s", "--json", kImage}, "d88info: -s contradicts --json\n"},
      {{"--json", kImage, "--summary"}, "d88info: --json contradicts --summary\n"},
      {{"--summary", "-s", "--json", kImage}, "d88info: -s contradicts --json\n"},
      // The map is a text of its own.
      {{"--map", "--strict", "--json", kImage}, "d88info: --map contradicts --json\n"},
      {{"-s", kImage, "--map"}, "d88info: -s contradicts --map\n"},
      {{"--map", "--map", "--strict", "-x", kImage}, "d88info: unknown option -x\n"},
  };
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(sampleGaudiImage()));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.firstLine);
    const RunResult result = runInfo(ws, test.args);
    EXPECT_EQ(result.out, "") << result.command;
    EXPECT_EQ(result.err, test.firstLine + kUsageLine + kTryHelp) << result.command;
    EXPECT_EQ(result.status, 1) << result.command;
  }
}

TEST(InfoToolTest, ArgumentsAfterDoubleDashAreImages) {
  // An image named "-s" in the workspace folder, where this run starts.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(sampleFatImage()));
  writeBeside(ws, "-s", buildD88(sampleBlockImage()));
  const std::string before = workspaceState(ws);
  const RunResult result =
      runProgram(toolPath("d88info"), {"-s", "--", "-s", "image.d88"}, ws.dir.path());
  EXPECT_EQ(result.out, "-s:0 ok block files=4 damaged=0 \"BLOCK SAMPLE\"\n"
                        "image.d88:0 ok fat files=3 listed=2 damaged=0 \"FAT SAMPLE\"\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 0) << result.command;
  EXPECT_EQ(workspaceState(ws), before) << result.command;
}

// ---- Several images, and the exit status ----

// A GAUDI disk with README.TXT in slot 1 (30 bytes on track 1, sector 5) and GAME.COM in slot 2
// (3000 bytes on track 1, sectors 6 to 8), dated 1989/07/14 10:30:00.
D88Disk gaudiDisk(const std::string& name, char letter = 'A') {
  GaudiDisk disk(letter, 4);
  disk.addFile(1, "README", "TXT", gaudiStart(12), patternBytes(30, 1), 0x20, dosTime(10, 30, 0),
               dosDate(1989, 7, 14));
  disk.addFile(2, "GAME", "COM", gaudiStart(13), patternBytes(3000, 2), 0x21, dosTime(10, 30, 0),
               dosDate(1989, 7, 14));
  return disk.toD88(name);
}

// The same disk with GAME.COM's second sector (track 1, sector 7) gone.
D88Disk damagedGaudiDisk(const std::string& name) {
  D88Disk disk = gaudiDisk(name);
  dropSector(disk, 1, 7);
  return disk;
}

TEST(InfoToolTest, ExitStatusTellsWhetherAnythingIsDamagedOrFailed) {
  ToolWorkspace ws;
  const std::string gaudi = writeBeside(ws, "gaudi.d88", buildD88(sampleGaudiImage()));
  const std::string fat = writeBeside(ws, "fat.d88", buildD88(sampleFatImage()));
  const std::string block = writeBeside(ws, "block.d88", buildD88(sampleBlockImage()));
  const std::string trailing =
      writeBeside(ws, "trailing.d88", concat({buildD88({gaudiDisk("G")}), Bytes(10, 0)}));
  const std::string damaged = writeBeside(ws, "damaged.d88", buildD88({damagedGaudiDisk("D")}));
  const std::string missing = "../missing.d88";
  const struct {
    const char* what;
    std::vector<std::string> images;
    int status;
  } cases[] = {
      {"the GAUDI sample", {gaudi}, 0},
      {"the FAT12 sample", {fat}, 0},
      {"the block sample", {block}, 0},
      {"all three samples", {gaudi, fat, block}, 0},
      {"bytes after the last disk are a note", {trailing}, 0},
      {"a damaged image", {damaged}, 2},
      {"a damaged image among good ones", {gaudi, damaged, fat}, 2},
      {"an image that cannot be opened", {missing}, 1},
      {"one that cannot be opened and one damaged", {damaged, missing}, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (const char* format : {"--json", "-s", "--summary"}) {
      SCOPED_TRACE(format);
      const RunResult result = runInfo(ws, join({format}, test.images));
      EXPECT_EQ(result.status, test.status) << result.command;
    }
    const RunResult text = runInfo(ws, test.images);
    EXPECT_EQ(text.status, test.status) << text.command;
    EXPECT_EQ(text.err, test.status == 1 ? "d88info: cannot open ../missing.d88\n" : "")
        << text.command;
  }
}

TEST(InfoToolTest, EveryImageIsReportedWhenSomeCannotBeRead) {
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({gaudiDisk("FIRST")}));
  const std::string last = writeBeside(ws, "last.d88", buildD88({gaudiDisk("LAST", 'B')}));
  ::mkdir((ws.dir / "folder.d88").c_str(), 0777);
  // A folder opens on POSIX hosts and fails to read; Windows refuses to open it.
  const bool folderOpens = !toolsRunWrapped();
  const std::vector<std::string> args = {kImage, "../missing.d88", "../folder.d88", last};
  const std::string errors = std::string("d88info: cannot open ../missing.d88\n") +
                             (folderOpens ? "d88info: cannot read ../folder.d88\n"
                                          : "d88info: cannot open ../folder.d88\n");

  const RunResult summary = runInfo(ws, join({"-s"}, args));
  EXPECT_EQ(summary.out, std::string("../image.d88:0 ok gaudi files=2 damaged=0 \"FIRST\"\n"
                                     "../missing.d88: cannot be opened\n") +
                             (folderOpens ? "../folder.d88: cannot be read\n"
                                          : "../folder.d88: cannot be opened\n") +
                             "../last.d88:0 ok gaudi files=2 damaged=0 \"LAST\"\n")
      << summary.command;
  EXPECT_EQ(summary.err, errors) << summary.command;
  EXPECT_EQ(summary.status, 1) << summary.command;

  const RunResult text = runInfo(ws, args);
  EXPECT_EQ(text.err, errors) << text.command;
  EXPECT_EQ(text.status, 1) << text.command;
  EXPECT_EQ(text.out.rfind("../image.d88: ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n../image.d88: ok\n\n../missing.d88: cannot be opened\n../folder.d88"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("-1 bytes"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\n../last.d88: ok\n\n"), std::string::npos) << text.out;

  const RunResult json = runInfo(ws, join({"--json"}, args));
  EXPECT_EQ(json.err, errors) << json.command;
  EXPECT_EQ(json.status, 1) << json.command;
  std::vector<Json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = json.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(Json::parse(json.out.substr(start, end - start)));
  EXPECT_EQ(start, json.out.size()) << "the output ends with a whole line";
  ASSERT_EQ(lines.size(), 4u) << json.out;
  const struct {
    const char* path;
    const char* status;
    bool sized;
    int disks;
  } expected[] = {
      {"../image.d88", "ok", true, 1},
      {"../missing.d88", "cannot-open", false, 0},
      {"../folder.d88", folderOpens ? "cannot-read" : "cannot-open", false, 0},
      {"../last.d88", "ok", true, 1},
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(expected[k].path);
    EXPECT_EQ(lines[k]["path"], expected[k].path);
    EXPECT_EQ(lines[k]["status"], expected[k].status);
    EXPECT_EQ(lines[k]["size"].is_number(), expected[k].sized);
    EXPECT_EQ(lines[k]["size"].is_null(), !expected[k].sized);
    EXPECT_EQ(lines[k]["diskCount"], expected[k].disks);
    EXPECT_EQ(lines[k]["disks"].size(), static_cast<std::size_t>(expected[k].disks));
  }
}

// ---- The text report and the summary ----

TEST(InfoTextTest, ReportsTheImageDiskByDisk) {
  // Disk 0: GAUDI with a label, a good file and a file lacking a sector; disk 1: no volume, its
  // size past the end of the file.
  GaudiDisk gaudi('A', 4);
  gaudi.setSlot(1, dosEntry("LABEL", "", 0x08, dosTime(9, 0, 0), dosDate(1989, 7, 14), 0, 0));
  gaudi.addFile(2, "README", "TXT", gaudiStart(12), patternBytes(30, 1), 0x21, dosTime(10, 30, 0),
                dosDate(1989, 7, 14));
  gaudi.addFile(3, "A/B", "", gaudiStart(13), patternBytes(3000, 2), 0x20, dosTime(23, 59, 58),
                dosDate(1991, 5, 12));
  D88Disk first = gaudi.toD88("GAUDI A");
  dropSector(first, 1, 7);
  sectorOf(first, 1, 8).status = 0x10;
  D88Disk second;
  second.name = "BLANK";
  second.mediaType = 0x00;
  second.tracks[0] = makeTrack(0, 1, 2);
  second.sizeOverride = 5000;
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({first, second}));
  const RunResult result = runInfo(ws, {kImage});
  EXPECT_EQ(result.out,
            "../image.d88: 35696 bytes, 2 disks\n"
            "  damaged files: 1 on disk 0\n"
            "  damaged with no file hurt: disk 1\n"
            "\n"
            "disk 0 at offset 0: \"GAUDI A\", 2HD, not write-protected, 32928 bytes, 4 tracks, "
            "31 sectors of 1024\n"
            "  folders: 000 (d88vol, d88fat)\n"
            "  fits gaudi: d88vol reads it (disk letter A)\n"
            "  2 files and 1 label or directory, 1 damaged: disk DAMAGED\n"
            "    000/A_B  3000 bytes (stored as A/B)  1991/05/12 23:59:58  A  entry 3, track 1 "
            "sector 6: DAMAGED\n"
            "      damage sector-missing at track 1 sector 7: from byte 1024: written as zero "
            "bytes\n"
            "      bytes 1024-2999: zero bytes\n"
            "  damage bad-status at track 1 sector 8 (record 6): status 0x10; on sectors no tool "
            "reads\n"
            "  damage sector-missing at track 1 sector 7: no record has its ID\n"
            "\n"
            "disk 1 at offset 32928: \"BLANK\", 2D, not write-protected, 5000 bytes, 1 tracks, 2 "
            "sectors of 1024\n"
            "  folders: 001 (d88vol, d88fat)\n"
            "  fits none of the tools: none of them will extract anything sensible\n"
            "  0 files: disk DAMAGED\n"
            "  damage disk-past-end: 2232 bytes past the end of the file\n"
            "\n"
            "findings:\n"
            "  disk-past-end (damage): the disk's size runs past the end of the file\n"
            "  bad-status (damage): a sector whose controller status is not 0 (a CRC error or the "
            "like); on a file, one its bytes come from\n"
            "  sector-missing (damage): a sector the volume needs is not on its track, or is cut "
            "short; on a file, from where its bytes are not read, and what stands in their place\n"
            "\n"
            "../image.d88: DAMAGED\n"
            "\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
  // With -v every file of the volume stands in directory order, the intact ones too (and the
  // files d88fat writes from the disk's bytes, after its findings).
  const RunResult verbose = runInfo(ws, {"-v", kImage});
  EXPECT_NE(
      verbose.out.find(
          "  fits gaudi: d88vol reads it (disk letter A)\n"
          "  2 files and 1 label or directory, 1 damaged: disk DAMAGED\n"
          "  gaudi files, as d88vol writes them:\n"
          "    LABEL  0 bytes  1989/07/14 09:00:00  V  entry 1, track 1 sector 2: ok, see "
          "notes\n"
          "      note not-extracted\n"
          "    000/README.TXT  30 bytes  1989/07/14 10:30:00  A R  entry 2, track 1 sector 5: "
          "ok\n"
          "    000/A_B  3000 bytes (stored as A/B)  1991/05/12 23:59:58  A  entry 3, track 1 "
          "sector 6: DAMAGED\n"
          "      damage sector-missing at track 1 sector 7: from byte 1024: written as zero "
          "bytes\n"
          "      bytes 1024-2999: zero bytes\n"
          "  damage bad-status at track 1 sector 8 (record 6): status 0x10; on sectors no tool "
          "reads\n"
          "  damage sector-missing at track 1 sector 7: no record has its ID\n"
          "  d88fat would also write 0 files here from bytes that are no FAT volume (use "
          "d88vol)\n"),
      std::string::npos)
      << verbose.command;
  EXPECT_EQ(verbose.status, 2) << verbose.command;
}

TEST(InfoTextTest, WritesBlockListsInRisingRunsInTheirOrder) {
  BlockDisk block;
  block.setEntry(0, volumeEntry('1'));
  block.addFile(1, "RUNS", "DAT", patternBytes(7 * 2048, 5), {5, 6, 7, 3, 9, 10, 12});
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({block.toD88("BLOCK")}));
  const RunResult result = runInfo(ws, {"-v", kImage});
  EXPECT_NE(
      result.out.find("    DISK01/RUNS.DAT  14336 bytes  entry 1, blocks 5-7,3,9-10,12: ok\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(result.status, 0) << result.command;
}

TEST(InfoTextTest, SummaryGivesOneLinePerDisk) {
  BlockDisk block;
  block.setEntry(0, volumeEntry('1'));
  block.addFile(1, "GAME", "COM", patternBytes(300, 3), {2});
  FatDisk fat(6);
  fat.format();
  fat.setEntry(0, dosEntry("README", "DOC", 0x20, 0, 0, 10, 22));
  fat.writeFile({10}, patternBytes(22, 4));
  D88Disk blank;
  blank.name = "BLANK";
  // d88fat carries its table from disk to disk: the blank disk comes before the FAT12 one, or
  // it would read as a FAT12 volume with that disk's table.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({blank, gaudiDisk("GAUDI"), block.toD88("BLOCK"), fat.toD88("FAT"),
                             damagedGaudiDisk("DAMAGED")}));
  const std::string empty = writeBeside(ws, "empty.d88", {});
  const RunResult result = runInfo(ws, {"-s", kImage, empty});
  EXPECT_EQ(result.out, "../image.d88:0 ok none files=0 damaged=0 \"BLANK\"\n"
                        "../image.d88:1 ok gaudi files=2 damaged=0 \"GAUDI\"\n"
                        "../image.d88:2 ok block files=1 damaged=0 \"BLOCK\"\n"
                        "../image.d88:3 ok fat files=1 damaged=0 \"FAT\"\n"
                        "../image.d88:4 DAMAGED gaudi files=2 damaged=1 \"DAMAGED\"\n"
                        "../empty.d88: DAMAGED no-disk\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
}

// ---- The JSON report ----

// The lines of a JSON Lines output, each parsed on its own.
std::vector<Json> jsonLines(const std::string& out) {
  std::vector<Json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    Json parsed = Json::parse(line, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << line;
    EXPECT_TRUE(parsed.is_object()) << line;
    lines.push_back(std::move(parsed));
  }
  EXPECT_EQ(start, out.size()) << "the output ends with a whole line";
  return lines;
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items())
    keys.push_back(item.key());
  return keys;
}

bool isCount(const Json& value) { return value.is_number_integer() && value.get<long long>() >= 0; }

// Where a finding stands.
enum class Level { Image, Disk, File };
constexpr int kLevels = 3;

std::uint8_t levelBit(Level level) {
  return level == Level::Image ? kOnImage : level == Level::Disk ? kOnDisk : kOnFile;
}

// A code at a level, as one number: what the schema test counts as seen.
int codeAtLevel(int code, Level level) { return code * kLevels + static_cast<int>(level); }

// Checks a finding against the table of codes (the row of its name that stands at `level`: the
// keys of its values, their forms, its severity); yields codeAtLevel of that row, or -1.
int checkFinding(const Json& finding, Level level) {
  const std::string where = finding.dump();
  if (!finding.is_object() || !finding.contains("code") || !finding["code"].is_string()) {
    ADD_FAILURE() << "a finding without a code: " << where;
    return -1;
  }
  const std::string code = finding["code"];
  int row = -1;
  for (int k = 0; k < kCodeCount && row < 0; ++k) {
    const CodeInfo& info = codeInfo(static_cast<Code>(k));
    if (code == info.name && (info.levels & levelBit(level)) != 0) row = k;
  }
  if (row < 0) {
    ADD_FAILURE() << "a code not in the table at this level: " << where;
    return -1;
  }
  const CodeInfo& info = codeInfo(static_cast<Code>(row));
  std::vector<std::string> values;
  for (const ValueInfo& value : {info.value, info.value2}) {
    if (value.name != nullptr) values.push_back(value.name);
  }
  // code, severity, then track, sector and record where they apply, count, and the values.
  std::vector<std::string> expected = {"code", "severity"};
  for (const char* place : {"track", "sector", "record"}) {
    if (finding.contains(place) && std::find(values.begin(), values.end(), place) == values.end()) {
      expected.push_back(place);
      EXPECT_TRUE(isCount(finding[place])) << where;
    }
  }
  expected.push_back("count");
  expected.insert(expected.end(), values.begin(), values.end());
  // A disk's finding on sectors no tool reads says so last.
  if (level == Level::Disk && finding.contains("unread")) {
    expected.push_back("unread");
    EXPECT_EQ(finding["unread"], true) << where;
  }
  EXPECT_EQ(keysOf(finding), expected) << where;
  EXPECT_EQ(finding["severity"], info.severity == Severity::Note ? "note" : "damage") << where;
  EXPECT_TRUE(finding["count"].is_number_integer() && finding["count"].get<int>() >= 1) << where;
  for (const ValueInfo& value : {info.value, info.value2}) {
    if (value.name == nullptr || !finding.contains(value.name)) continue;
    const Json& given = finding[value.name];
    switch (value.form) {
    case ValueForm::Endless:
      EXPECT_TRUE(given.is_boolean()) << where;
      break;
    case ValueForm::FillWord:
      EXPECT_TRUE(given == fillName(Fill::Zeros) || given == fillName(Fill::EarlierBytes) ||
                  given == fillName(Fill::NothingYet))
          << where;
      break;
    case ValueForm::Reason:
      EXPECT_TRUE(given == missingReasonName(MissingReason::TrackAbsent) ||
                  given == missingReasonName(MissingReason::NoSuchId) ||
                  given == missingReasonName(MissingReason::Short))
          << where;
      break;
    case ValueForm::Stamp:
      EXPECT_TRUE(given.is_string() && given.get<std::string>().size() == 19u) << where;
      break;
    case ValueForm::None:
    case ValueForm::Number:
    case ValueForm::Hex2:
    case ValueForm::Hex3:
      EXPECT_TRUE(given.is_number_integer()) << where;
      break;
    }
  }
  return codeAtLevel(row, level);
}

void checkName(const Json& name, const std::string& where) {
  EXPECT_EQ(keysOf(name), (std::vector<std::string>{"text", "hex"})) << where;
  EXPECT_TRUE(name["text"].is_string()) << where;
  ASSERT_TRUE(name["hex"].is_string()) << where;
  const std::string hex = name["hex"];
  EXPECT_EQ(hex.size() % 2, 0u) << where;
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << where;
}

bool isStringOrNull(const Json& value) { return value.is_string() || value.is_null(); }

// Checks a range of a file against the table of kinds of range (its keys, the
// value its kind names, the source of bytes an earlier disk or file left); yields its kind, or -1.
int checkRange(const Json& range, const std::string& where) {
  if (!range.is_object() || !range.contains("what") || !range["what"].is_string()) {
    ADD_FAILURE() << "a range without a kind: " << where;
    return -1;
  }
  int kind = -1;
  for (int k = 0; k < kRangeKindCount && kind < 0; ++k) {
    if (range["what"] == rangeKindInfo(static_cast<RangeKind>(k)).name) kind = k;
  }
  if (kind < 0) {
    ADD_FAILURE() << "a range of a kind not in the table: " << range.dump();
    return -1;
  }
  const RangeKindInfo& info = rangeKindInfo(static_cast<RangeKind>(kind));
  std::vector<std::string> expected = {"offset", "length", "what"};
  if (info.valueName != nullptr) expected.push_back(info.valueName);
  if (info.hasSource) expected.push_back("source");
  EXPECT_EQ(keysOf(range), expected) << range.dump();
  EXPECT_TRUE(isCount(range["offset"])) << range.dump();
  EXPECT_TRUE(isCount(range["length"]) && range["length"].get<std::int64_t>() > 0) << range.dump();
  if (info.valueName != nullptr) {
    const Json& value = range[info.valueName];
    EXPECT_TRUE(isCount(value) && value.get<int>() <= 255) << range.dump();
  }
  if (info.hasSource) {
    const Json& source = range["source"];
    if (keysOf(source) != std::vector<std::string>{"disk", "entry", "name"}) {
      ADD_FAILURE() << "a source without its keys: " << range.dump();
      return kind;
    }
    EXPECT_TRUE(source["disk"].is_null() || isCount(source["disk"])) << range.dump();
    EXPECT_TRUE(source["entry"].is_null() || isCount(source["entry"])) << range.dump();
    EXPECT_EQ(source["name"].is_null(), source["entry"].is_null()) << range.dump();
    if (!source["name"].is_null()) checkName(source["name"], range.dump());
  }
  return kind;
}

// Checks one image's object against the schema of d88info(1); adds the codes of the findings met
// to `seen` (codeAtLevel) and the kinds of the ranges met to `kindsSeen`.
void checkImageObject(const Json& image, std::set<int>& seen, std::set<int>& kindsSeen) {
  const std::string where = image.dump().substr(0, 200);
  ASSERT_EQ(keysOf(image),
            (std::vector<std::string>{"path", "status", "size", "diskCount", "findings", "disks"}))
      << where;
  EXPECT_TRUE(image["path"].is_string()) << where;
  const std::string status = image["status"];
  EXPECT_TRUE(status == "ok" || status == "damaged" || status == "cannot-open" ||
              status == "cannot-read")
      << where;
  EXPECT_TRUE(image["size"].is_null() || isCount(image["size"])) << where;
  ASSERT_TRUE(isCount(image["diskCount"])) << where;
  EXPECT_LE(image["diskCount"].get<int>(), 64) << where;
  ASSERT_TRUE(image["findings"].is_array()) << where;
  for (const Json& finding : image["findings"])
    seen.insert(checkFinding(finding, Level::Image));
  ASSERT_TRUE(image["disks"].is_array()) << where;
  EXPECT_EQ(image["disks"].size(), image["diskCount"].get<std::size_t>()) << where;
  bool anyDamage = false;
  for (const Json& finding : image["findings"])
    anyDamage = anyDamage || finding["severity"] == "damage";
  for (const Json& disk : image["disks"]) {
    const std::string at = disk.dump().substr(0, 200);
    ASSERT_EQ(keysOf(disk),
              (std::vector<std::string>{"index", "offset", "name", "mediaType", "media",
                                        "writeProtected", "storedSize", "repeatOf", "tracksPresent",
                                        "sectorsBySize", "fits", "folders", "gaudiLetter",
                                        "damaged", "findings", "files", "otherFiles"}))
        << at;
    EXPECT_TRUE(isCount(disk["index"])) << at;
    EXPECT_TRUE(isCount(disk["offset"])) << at;
    checkName(disk["name"], at);
    EXPECT_TRUE(isCount(disk["mediaType"]) && disk["mediaType"].get<int>() <= 255) << at;
    const Json& media = disk["media"];
    EXPECT_TRUE(media.is_null() || media == "2D" || media == "2DD" || media == "2HD" ||
                media == "1D" || media == "1DD")
        << at;
    EXPECT_TRUE(disk["writeProtected"].is_boolean()) << at;
    EXPECT_TRUE(isCount(disk["storedSize"])) << at;
    EXPECT_TRUE(disk["repeatOf"].is_null() || isCount(disk["repeatOf"])) << at;
    EXPECT_TRUE(isCount(disk["tracksPresent"])) << at;
    ASSERT_TRUE(disk["sectorsBySize"].is_object()) << at;
    for (const auto& item : disk["sectorsBySize"].items()) {
      static const std::set<std::string> sizes = {"128",  "256",  "512",   "1024", "2048",
                                                  "4096", "8192", "16384", "other"};
      EXPECT_EQ(sizes.count(item.key()), 1u) << at;
      EXPECT_TRUE(isCount(item.value())) << at;
    }
    ASSERT_TRUE(disk["fits"].is_array()) << at;
    std::vector<std::string> fits;
    for (const Json& kind : disk["fits"])
      fits.push_back(kind);
    std::vector<std::string> inOrder;
    for (const char* kind : {"gaudi", "block", "fat", "fat-boot"}) {
      if (std::find(fits.begin(), fits.end(), kind) != fits.end()) inOrder.push_back(kind);
    }
    EXPECT_EQ(fits, inOrder) << "kinds known, once each, in order: " << at;
    ASSERT_EQ(keysOf(disk["folders"]), (std::vector<std::string>{"d88vol", "d88fat", "d88cpm"}))
        << at;
    char folder[8];
    std::snprintf(folder, sizeof folder, "%03d", disk["index"].get<int>());
    EXPECT_EQ(disk["folders"]["d88vol"], folder) << at;
    EXPECT_EQ(disk["folders"]["d88fat"], folder) << at;
    const bool block = std::find(fits.begin(), fits.end(), "block") != fits.end();
    EXPECT_EQ(disk["folders"]["d88cpm"].is_string(), block) << at;
    EXPECT_EQ(disk["folders"]["d88cpm"].is_null(), !block) << at;
    const bool gaudi = std::find(fits.begin(), fits.end(), "gaudi") != fits.end();
    EXPECT_EQ(disk["gaudiLetter"].is_string(), gaudi) << at;
    EXPECT_EQ(disk["gaudiLetter"].is_null(), !gaudi) << at;
    ASSERT_TRUE(disk["damaged"].is_boolean()) << at;
    bool diskDamage = false;
    ASSERT_TRUE(disk["findings"].is_array()) << at;
    for (const Json& finding : disk["findings"]) {
      seen.insert(checkFinding(finding, Level::Disk));
      // Damage no tool reads makes the disk damaged only with --strict, which these runs lack.
      diskDamage = diskDamage || (finding["severity"] == "damage" && !finding.contains("unread"));
    }
    ASSERT_TRUE(disk["files"].is_array()) << at;
    for (const Json& file : disk["files"]) {
      const std::string in = file.dump().substr(0, 200);
      ASSERT_EQ(keysOf(file),
                (std::vector<std::string>{"kind", "tool", "entry", "name", "hostName", "folder",
                                          "size", "date", "attributes", "extracted", "placement",
                                          "state", "findings", "ranges"}))
          << in;
      const std::string kind = file["kind"];
      static const std::map<std::string, std::string> tools = {
          {"gaudi", "d88vol"}, {"block", "d88cpm"}, {"fat", "d88fat"}};
      ASSERT_EQ(tools.count(kind), 1u) << in;
      EXPECT_EQ(file["tool"], tools.at(kind)) << in;
      EXPECT_NE(std::find(fits.begin(), fits.end(), kind), fits.end()) << in;
      EXPECT_TRUE(isCount(file["entry"])) << in;
      checkName(file["name"], in);
      checkName(file["hostName"], in);
      EXPECT_EQ(file["folder"], kind == "block" ? disk["folders"]["d88cpm"] : Json(folder)) << in;
      EXPECT_TRUE(file["size"].is_number_integer()) << in;
      const bool dated = kind != "block";
      EXPECT_EQ(file["date"].is_string(), dated) << in;
      EXPECT_EQ(file["attributes"].is_string(), dated) << in;
      EXPECT_TRUE(isStringOrNull(file["date"]) && isStringOrNull(file["attributes"])) << in;
      if (dated) {
        const std::string date = file["date"];
        EXPECT_EQ(date.size(), 19u) << in; // YYYY/MM/DD hh:mm:ss
        const std::string letters = file["attributes"];
        EXPECT_EQ(letters.find_first_not_of("ADVSHR"), std::string::npos) << in;
      }
      EXPECT_TRUE(file["extracted"].is_boolean()) << in;
      const Json& placement = file["placement"];
      if (kind == "gaudi") {
        EXPECT_EQ(keysOf(placement), (std::vector<std::string>{"track", "sector"})) << in;
      } else {
        ASSERT_EQ(keysOf(placement),
                  (std::vector<std::string>{kind == "fat" ? "clusters" : "blocks"}))
            << in;
        for (const Json& number : placement.front())
          EXPECT_TRUE(isCount(number)) << in;
      }
      bool fileDamage = false;
      ASSERT_TRUE(file["findings"].is_array()) << in;
      for (const Json& finding : file["findings"]) {
        seen.insert(checkFinding(finding, Level::File));
        fileDamage = fileDamage || finding["severity"] == "damage";
      }
      EXPECT_EQ(file["state"], fileDamage ? "damaged" : "ok") << in;
      diskDamage = diskDamage || fileDamage;
      ASSERT_TRUE(file["ranges"].is_array()) << in;
      std::int64_t after = 0; // ranges stand in the order of their offsets
      for (const Json& range : file["ranges"]) {
        kindsSeen.insert(checkRange(range, in));
        EXPECT_GE(range["offset"].get<std::int64_t>(), after) << in;
        after = range["offset"].get<std::int64_t>();
        EXPECT_TRUE(fileDamage) << "a range on a file with no damage: " << in;
      }
    }
    EXPECT_EQ(disk["damaged"], diskDamage) << at;
    anyDamage = anyDamage || diskDamage;
  }
  if (status == "ok" || status == "damaged") {
    EXPECT_EQ(status, anyDamage ? "damaged" : "ok") << where;
  }
}

D88Disk headerOnly(const std::string& name, std::optional<std::uint32_t> size = std::nullopt) {
  D88Disk disk;
  disk.name = name;
  disk.sizeOverride = size;
  return disk;
}

// A disk whose tracks carry every finding of the container: counts that disagree (track 0), a
// data length off its nominal one (1), two records of one ID (2), an ID of another track (3), a
// status byte and a deleted mark (4), more records than any track holds (5), a track entry beyond
// the disk (10), and a stated size 100 bytes short of its last track (6).
D88Disk damagedContainer() {
  D88Disk disk;
  disk.name = "CONTAINER";
  for (int t = 0; t <= 6; ++t) {
    if (t != 5) disk.tracks[t] = makeTrack(t, 1, 4);
  }
  disk.tracks[0].records[1].count = 3;
  disk.tracks[1].records[1].data.resize(512);
  disk.tracks[2].records[2].r = 2;
  disk.tracks[3].records[0].h = 0;
  disk.tracks[4].records[0].status = 0xB0;
  disk.tracks[4].records[1].deleted = 0x10;
  for (int i = 0; i < 1030; ++i) {
    SectorRecord record = makeSector(2, 1, i % 256, i / 256, 0, 0);
    record.count = 0xFFFF;
    disk.tracks[5].records.push_back(record);
  }
  disk.trackEntryOverride[10] = 0x7FFFFFF0;
  disk.sizeOverride = static_cast<std::uint32_t>(buildD88({disk}).size() - 100);
  return disk;
}

// A GAUDI disk with a file lacking a sector, files on flagged sectors, a label, a refused name,
// two files of one name, and its last directory sector gone; and a second disk whose README.TXT
// replaces the first's with -d.
std::vector<D88Disk> damagedGaudi() {
  GaudiDisk gaudi('A', 4);
  gaudi.addFile(1, "README", "TXT", gaudiStart(12), patternBytes(30, 1));
  gaudi.addFile(2, "GAME", "COM", gaudiStart(13), patternBytes(3000, 2));
  gaudi.addFile(3, "STATUS", "", gaudiStart(16), patternBytes(100, 3));
  gaudi.addFile(4, "DELETED", "", gaudiStart(17), patternBytes(100, 4));
  gaudi.setSlot(5, dosEntry("LABEL", "", 0x08, 0, 0, 0, 0));
  gaudi.setSlot(6, dosEntry("..", "", 0x20, 0, 0, gaudiStart(12), 10));
  gaudi.setSlot(7, dosEntry("README", "TXT", 0x20, 0, 0, gaudiStart(12), 20));
  D88Disk first = gaudi.toD88("GAUDI A");
  dropSector(first, 1, 7);
  dropSector(first, 1, 4);
  sectorOf(first, 2, 1).status = 0x08;
  sectorOf(first, 2, 2).deleted = 0x10;
  return {first, gaudiDisk("GAUDI B", 'B')};
}

// A FAT12 disk with a chain of each damaged shape.
D88Disk damagedFat() {
  FatDisk fat(6);
  fat.format();
  const struct {
    const char* name;
    std::vector<int> chain;
    std::uint32_t size;
  } files[] = {
      {"LINK", {10}, 3000},           // then 0xFF7
      {"LOOP", {11, 12}, 5000},       // then back to 11
      {"START", {1231}, 100},         //
      {"SHORT", {13}, 3000},          //
      {"LONG", {14, 15, 16}, 1000},   //
      {"FREE", {17, 18}, 5000},       // 18 free, so on to cluster 0
      {"SHARE1", {19, 20, 21}, 3000}, //
      {"SHARE2", {22}, 3000},         // then into 20
      {"BEYOND", {1223}, 100},        //
  };
  for (std::size_t k = 0; k < sizeof files / sizeof files[0]; ++k) {
    fat.setEntry(static_cast<int>(k),
                 dosEntry(files[k].name, "", 0x20, 0, 0,
                          static_cast<std::uint16_t>(files[k].chain.front()), files[k].size));
    fat.setChain(files[k].chain);
  }
  fat.setLink(10, 0xFF7);
  fat.setLink(12, 11);
  fat.setLink(18, 0);
  fat.setLink(22, 20);
  return fat.toD88("FAT");
}

// Three FAT12 disks, the second lacking its table, the third the first sector of its directory.
// (A disk lacking both holds nothing of a FAT12 volume where d88fat reads: d88fat writes the
// first disk's entries from its bytes, and d88info tells of them as of no volume.)
std::vector<D88Disk> staleFat() {
  FatDisk fat(6);
  fat.format();
  fat.setEntry(0, dosEntry("A", "DAT", 0x20, 0, 0, 20, 100));
  fat.setChain({20});
  D88Disk second = fat.toD88("FAT 2");
  dropSector(second, 1, 2);
  D88Disk third = fat.toD88("FAT 3");
  dropSector(third, 1, 6);
  return {fat.toD88("FAT 1"), second, third};
}

// A block volume with a block beyond its tracks, a directory block as data, a shared block.
D88Disk damagedBlock() {
  BlockDisk block;
  block.setEntry(0, volumeEntry('1'));
  auto entry = [](const std::string& name, std::vector<std::uint8_t> blocks) {
    BlockEntry made;
    made.name = name;
    made.recordCount = static_cast<std::uint8_t>(16 * blocks.size());
    made.blocks = std::move(blocks);
    return made;
  };
  block.setEntry(1, entry("FAR", {30}));
  block.setEntry(2, entry("DIR", {1}));
  block.setEntry(3, entry("SHARE1", {2, 3}));
  block.setEntry(4, entry("SHARE2", {3, 4}));
  return block.toD88("BLOCK");
}

// A FAT12 disk of files A.DAT (clusters 15 and 16) and B.DAT (17) on track 3 and C.DAT (10) on
// track 2, and one more file on each cluster of `more`.
FatDisk filesOnTrack3(const std::vector<int>& more = {}) {
  FatDisk fat(6);
  fat.format();
  struct File {
    std::string name;
    std::vector<int> chain;
    std::uint32_t size;
  };
  std::vector<File> files = {{"A", {15, 16}, 2000}, {"B", {17}, 500}, {"C", {10}, 100}};
  for (int cluster : more)
    files.push_back({"M" + std::to_string(cluster), {cluster}, 1000});
  for (std::size_t k = 0; k < files.size(); ++k) {
    fat.writeFile(files[k].chain, patternBytes(files[k].size, static_cast<int>(k) + 1));
    fat.setEntry(static_cast<int>(k),
                 dosEntry(files[k].name, "DAT", 0x20, dosTime(12, 0, 0), dosDate(1990, 1, 2),
                          static_cast<std::uint16_t>(files[k].chain.front()), files[k].size));
  }
  return fat;
}

// Track 3 read from a copy of its records with other data, laid out after the disk's tracks; the
// entry of track 10, which d88fat reads but no file needs, names the copy too; track 3's own
// records are reached by no entry.
D88Disk aliasedFat() {
  D88Disk disk = filesOnTrack3().toD88("ALIAS");
  aliasTrack(disk, 3, 10, 0xEE);
  return disk;
}

// Track 3's records and then track 4's under one count, which the entries of both name: reads of
// each track find their own IDs there. M23.DAT lies on cluster 23, track 4 sector 1.
D88Disk mixedFat() {
  D88Disk disk = filesOnTrack3({23}).toD88("MIXED");
  std::vector<SectorRecord>& records = disk.tracks.at(3).records;
  const std::vector<SectorRecord> track4 = disk.tracks.at(4).records;
  records.insert(records.end(), track4.begin(), track4.end());
  disk.tracks.erase(4);
  disk.trackEntryOverride[4] = trackTableEntry(buildD88({disk}), 3);
  return disk;
}

// A GAUDI disk whose file data lie in track index 1, sectors 6 to 8, where d88fat reads its
// directory: an entry of blanks there is a file with an empty name, which ends d88fat's run.
D88Disk runEndingGaudi() {
  GaudiDisk gaudi('A', 4);
  Bytes data(2048, 0);
  for (int i = 0; i < 11; ++i)
    data[static_cast<std::size_t>(i)] = ' ';
  data[11] = 0x20;
  gaudi.addFile(1, "DATA", "BIN", gaudiStart(13), data, 0x20);
  return gaudi.toD88("GAUDI");
}

// Two FAT12 disks of one 16 KiB file on clusters 19 to 34; the second lacks sectors 7 and 8 of
// track index 3 (clusters 21 and 22: its file's bytes 2048 to 4095), where d88fat writes what
// the first disk's load left there: bytes of the first disk's file.
std::vector<D88Disk> staleFatPair() {
  std::vector<int> chain;
  for (int cluster = 19; cluster <= 34; ++cluster)
    chain.push_back(cluster);
  std::vector<D88Disk> disks;
  for (int k = 0; k < 2; ++k) {
    FatDisk fat(8);
    fat.format();
    fat.writeFile(chain, patternBytes(16384, k + 1));
    fat.setEntry(0, dosEntry(k == 0 ? "A" : "B", "DAT", 0x20, 0, 0, 19, 16384));
    disks.push_back(fat.toD88(k == 0 ? "FAT 1" : "FAT 2"));
  }
  dropSector(disks[1], 3, 7);
  dropSector(disks[1], 3, 8);
  return disks;
}

// The same with two block volumes, each of one 16 KiB file on blocks 2 to 9; the second lacks
// block 3 (track index 3, sectors 2 and 3: its file's bytes 2048 to 4095), where d88cpm writes
// what the first disk's file left in its buffer.
std::vector<D88Disk> staleBlockPair() {
  std::vector<D88Disk> disks;
  for (int k = 0; k < 2; ++k) {
    BlockDisk block;
    block.setEntry(0, volumeEntry(static_cast<std::uint8_t>('1' + k)));
    block.addFile(1, k == 0 ? "A" : "B", "DAT", patternBytes(16384, k + 3),
                  {2, 3, 4, 5, 6, 7, 8, 9});
    disks.push_back(block.toD88(k == 0 ? "BLOCK 1" : "BLOCK 2"));
  }
  dropSector(disks[1], blockTrack(3), blockSector(3));
  dropSector(disks[1], blockTrack(3), blockSector(3) + 1);
  return disks;
}

// A GAUDI file of 5000 bytes on logical sectors 12 to 16 (track index 1 sectors 5 to 8, track
// index 2 sector 1) whose second and third sectors have the status 0x08 and whose fourth has a
// deleted-data mark; its last sector's ID stands twice on its track, and its date is out of
// range.
D88Disk flaggedGaudi() {
  GaudiDisk gaudi('A', 4);
  gaudi.addFile(1, "FLAGGED", "DAT", gaudiStart(12), patternBytes(5000, 6), 0x20,
                dosTime(24, 12, 62), dosDate(2015, 14, 0));
  D88Disk disk = gaudi.toD88("FLAGGED");
  sectorOf(disk, 1, 6).status = 0x08;
  sectorOf(disk, 1, 7).status = 0x08;
  sectorOf(disk, 1, 8).deleted = 0x10;
  disk.tracks[2].records.push_back(sectorOf(disk, 2, 1));
  return disk;
}

TEST(InfoJsonTest, EveryObjectFollowsTheDocumentedSchema) {
  ToolWorkspace ws;
  const Bytes trailing = concat({buildD88({gaudiDisk("G")}), Bytes(10, 0)});
  const Bytes cut = buildD88({gaudiDisk("CUT")});
  const std::vector<std::string> images = {
      writeBeside(ws, "beyond.d88", buildD88(std::vector<D88Disk>(66, headerOnly("D")))),
      writeBeside(ws, "trailing.d88", trailing),
      writeBeside(ws, "huge.d88", buildD88({headerOnly("HUGE", 0x80000000u)})),
      writeBeside(ws, "zero.d88", buildD88({headerOnly("A"), headerOnly("Z", 0)})),
      writeBeside(ws, "container.d88", buildD88({damagedContainer()})),
      writeBeside(ws, "cut.d88", slice(cut, 0, cut.size() - 100)),
      writeBeside(ws, "gaudi.d88", buildD88(damagedGaudi())),
      writeBeside(ws, "fat.d88", buildD88({damagedFat()})),
      writeBeside(ws, "stale.d88", buildD88(staleFat())),
      writeBeside(ws, "block.d88", buildD88({damagedBlock()})),
      writeBeside(ws, "aliased.d88", buildD88({aliasedFat(), mixedFat()})),
      writeBeside(ws, "samples.d88",
                  buildD88({sampleGaudiImage()[0], sampleBlockImage()[0], sampleFatImage()[0]})),
      writeBeside(ws, "empty.d88", {}),
      writeBeside(ws, "ended.d88", buildD88({runEndingGaudi(), sampleFatImage()[0]})),
      writeBeside(ws, "stalefat.d88", buildD88(staleFatPair())),
      writeBeside(ws, "staleblock.d88", buildD88(staleBlockPair())),
      writeBeside(ws, "flagged.d88", buildD88({flaggedGaudi()})),
      "../missing.d88",
  };
  const RunResult result = runInfo(ws, join({"--json"}, images));
  EXPECT_EQ(result.err, "d88info: cannot open ../missing.d88\n") << result.command;
  EXPECT_EQ(result.status, 1) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), images.size()) << result.out;
  std::set<int> seen;
  std::set<int> kindsSeen;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(images[k]);
    EXPECT_EQ(lines[k]["path"], images[k]);
    checkImageObject(lines[k], seen, kindsSeen);
  }
  // Every code of the table at every level it stands on stood somewhere, and every kind of range.
  for (int k = 0; k < kCodeCount; ++k) {
    const CodeInfo& info = codeInfo(static_cast<Code>(k));
    for (Level level : {Level::Image, Level::Disk, Level::File}) {
      if ((info.levels & levelBit(level)) == 0) continue;
      EXPECT_EQ(seen.count(codeAtLevel(k, level)), 1u) << info.name << " on "
                                                       << (level == Level::Image  ? "the image"
                                                           : level == Level::Disk ? "a disk"
                                                                                  : "a file");
    }
  }
  EXPECT_EQ(seen.count(-1), 0u);
  for (int k = 0; k < kRangeKindCount; ++k)
    EXPECT_EQ(kindsSeen.count(k), 1u) << rangeKindInfo(static_cast<RangeKind>(k)).name;
  EXPECT_EQ(kindsSeen.count(-1), 0u);
}

// One JSON object as its text: parsed and dumped again, so that key order counts and spacing
// does not.
std::string canonical(const std::string& text) { return Json::parse(text).dump(); }

TEST(InfoJsonTest, GivesEveryFactOfTheSamples) {
  ToolWorkspace ws;
  const Bytes gaudiBytes = buildD88(sampleGaudiImage());
  const std::string gaudi = writeBeside(ws, "gaudi.d88", gaudiBytes);
  const std::string fat = writeBeside(ws, "fat.d88", buildD88(sampleFatImage()));
  const std::string block = writeBeside(ws, "block.d88", buildD88(sampleBlockImage()));
  const RunResult result = runInfo(ws, {"--json", gaudi, fat, block});
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 0) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;

  const Json& image = lines[0];
  EXPECT_EQ(image["path"], "../gaudi.d88");
  EXPECT_EQ(image["status"], "ok");
  EXPECT_EQ(image["size"], gaudiBytes.size());
  EXPECT_EQ(image["diskCount"], 2);
  EXPECT_EQ(image["findings"], Json::array());
  ASSERT_EQ(image["disks"].size(), 2u);
  Json disk = image["disks"][0];
  const Json files = disk["files"];
  disk.erase("files");
  EXPECT_EQ(disk.dump(),
            canonical(R"({"index":0,"offset":0,"name":{"text":"GAUDI A","hex":"47415544492041"},
                "mediaType":32,"media":"2HD","writeProtected":false,"storedSize":50608,
                "repeatOf":null,"tracksPresent":6,"sectorsBySize":{"1024":48},"fits":["gaudi"],
                "folders":{"d88vol":"000","d88fat":"000","d88cpm":null},"gaudiLetter":"A",
                "damaged":false,"findings":[],"otherFiles":[]})"));
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].dump(), canonical(R"({"kind":"gaudi","tool":"d88vol","entry":1,
                "name":{"text":"DISKA","hex":"4449534b41"},
                "hostName":{"text":"DISKA","hex":"4449534b41"},"folder":"000","size":0,
                "date":"1989/07/14 09:30:00","attributes":"V","extracted":false,
                "placement":{"track":1,"sector":5},"state":"ok",
                "findings":[{"code":"not-extracted","severity":"note","count":1}],"ranges":[]})"));
  EXPECT_EQ(files[1].dump(), canonical(R"({"kind":"gaudi","tool":"d88vol","entry":2,
                "name":{"text":"README.TXT","hex":"524541444d452e545854"},
                "hostName":{"text":"README.TXT","hex":"524541444d452e545854"},"folder":"000",
                "size":30,"date":"1989/07/14 10:30:00","attributes":"A","extracted":true,
                "placement":{"track":1,"sector":5},"state":"ok",
                "findings":[{"code":"replaced-with-d","severity":"note","count":1,"byDisk":1,
                             "byEntry":2}],"ranges":[]})"));
  EXPECT_EQ(files[4]["name"].dump(),
            canonical(R"({"text":"ゲーム.DAT","hex":"8351815b83802e444154"})"));
  EXPECT_EQ(files[3]["attributes"], "AR");
  EXPECT_EQ(image["disks"][1]["offset"], 50608);
  EXPECT_EQ(image["disks"][1]["gaudiLetter"], "B");
  EXPECT_EQ(image["disks"][1]["folders"]["d88vol"], "001");
  EXPECT_EQ(image["disks"][1]["files"][1]["folder"], "001");

  const Json& fatDisk = lines[1]["disks"][0];
  EXPECT_EQ(fatDisk["fits"], Json::parse(R"(["fat"])"));
  EXPECT_EQ(fatDisk["gaudiLetter"], nullptr);
  ASSERT_EQ(fatDisk["files"].size(), 5u);
  EXPECT_EQ(fatDisk["files"][3].dump(), canonical(R"({"kind":"fat","tool":"d88fat","entry":3,
                "name":{"text":"SCENARIO.DAT","hex":"5343454e4152494f2e444154"},
                "hostName":{"text":"SCENARIO.DAT","hex":"5343454e4152494f2e444154"},
                "folder":"000","size":3500,"date":"1992/03/01 14:03:10","attributes":"A",
                "extracted":true,"placement":{"clusters":[20,16,30,17]},"state":"ok",
                "findings":[],"ranges":[]})"));
  EXPECT_EQ(fatDisk["files"][4]["attributes"], "D");
  EXPECT_EQ(fatDisk["files"][4]["placement"], Json::parse(R"({"clusters":[]})"));

  const Json& blockDisk = lines[2]["disks"][0];
  EXPECT_EQ(blockDisk["fits"], Json::parse(R"(["block"])"));
  EXPECT_EQ(blockDisk["folders"],
            Json::parse(R"({"d88vol":"000","d88fat":"000","d88cpm":"DISK01"})"));
  ASSERT_EQ(blockDisk["files"].size(), 4u);
  EXPECT_EQ(blockDisk["files"][2].dump(), canonical(R"({"kind":"block","tool":"d88cpm","entry":2,
                "name":{"text":"MAP.DAT","hex":"4d41502e444154"},
                "hostName":{"text":"MAP.DAT","hex":"4d41502e444154"},"folder":"DISK01",
                "size":2176,"date":null,"attributes":null,"extracted":true,
                "placement":{"blocks":[4,5]},"state":"ok","findings":[],"ranges":[]})"));
}

TEST(InfoJsonTest, GivesTheValuesOfEachFinding) {
  ToolWorkspace ws;
  const std::string damaged = writeBeside(ws, "damaged.d88", buildD88({damagedGaudiDisk("D")}));
  const std::string zero =
      writeBeside(ws, "zero.d88", buildD88({headerOnly("A"), headerOnly("Z", 0)}));
  const RunResult result = runInfo(ws, {"--json", damaged, zero});
  EXPECT_EQ(result.status, 2) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0]["status"], "damaged");
  const Json& disk = lines[0]["disks"][0];
  EXPECT_EQ(disk["damaged"], true);
  EXPECT_EQ(disk["findings"].dump(),
            canonical(R"([{"code":"sector-missing","severity":"damage","track":1,"sector":7,
                "count":1,"reason":"no-such-id","bytesGiven":0}])"));
  EXPECT_EQ(disk["files"][0]["state"], "ok");
  EXPECT_EQ(disk["files"][1]["state"], "damaged");
  EXPECT_EQ(disk["files"][1]["findings"].dump(),
            canonical(R"([{"code":"sector-missing","severity":"damage","track":1,"sector":7,
                "count":1,"fromByte":1024,"fill":"zeros"}])"));
  EXPECT_EQ(lines[1]["findings"].dump(),
            canonical(R"([{"code":"disks-beyond-64","severity":"damage","count":1,"disks":1,
                "endless":true}])"));
  EXPECT_EQ(lines[1]["disks"][1]["findings"].dump(),
            canonical(R"([{"code":"disk-size-zero","severity":"damage","count":1,"repeats":62}])"));
  EXPECT_EQ(lines[1]["disks"][2]["repeatOf"], 1);
  EXPECT_EQ(lines[1]["disks"][1]["repeatOf"], nullptr);
}

TEST(InfoJsonTest, ADateOutOfRangeIsNotedWithTheStampTheToolSets) {
  // 2015/14/00 24:12:62 carries over to 2016/02/01 00:13:02 (month 14 is February of the next
  // year, day 0 the last of January, hour 24 the next day, second 62 one minute on): d88vol
  // stamps that, in local time, and d88info says so. Dates of 0 ("no date") are not noted.
  GaudiDisk gaudi('A', 4);
  gaudi.addFile(1, "ODD", "DAT", gaudiStart(12), patternBytes(30, 1), 0x20, dosTime(24, 12, 62),
                dosDate(2015, 14, 0));
  gaudi.addFile(2, "ZERO", "DAT", gaudiStart(13), patternBytes(30, 2), 0x20, 0, 0);
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({gaudi.toD88("DATES")}));
  const std::string lines =
      "    000/ODD.DAT  30 bytes  2015/14/00 24:12:62  A  entry 1, track 1 sector 5: ok, see "
      "notes\n"
      "      note date-out-of-range: stamped 2016/02/01 00:13:02\n"
      "    000/ZERO.DAT  30 bytes  1980/00/00 00:00:00  A  entry 2, track 1 sector 6: ok\n";
  // The same local time in every zone without daylight saving.
  for (const char* tz : {"UTC0", "JST-9"}) {
    SCOPED_TRACE(tz);
    RunOptions options;
    options.tz = tz;
    // Intact files, notes and all, are listed with -v.
    const RunResult text = runInfo(ws, {"-v", kImage}, options);
    EXPECT_NE(text.out.find(lines), std::string::npos) << text.out;
    EXPECT_EQ(text.status, 0) << text.command;
    const RunResult json = runInfo(ws, {"--json", kImage}, options);
    const std::vector<Json> objects = jsonLines(json.out);
    ASSERT_EQ(objects.size(), 1u) << json.out;
    EXPECT_EQ(objects[0]["disks"][0]["files"][0]["findings"].dump(),
              canonical(R"([{"code":"date-out-of-range","severity":"note","count":1,
                  "stamped":"2016/02/01 00:13:02"}])"));
  }
  // d88vol stamps the file so.
  const RunResult run = ws.run("d88vol", {kImage});
  EXPECT_EQ(run.status, 0) << run.command << run.err;
  expectFile(ws.outputTree(), "000/ODD.DAT", patternBytes(30, 1), 1454285582);
}

// ---- Names ----

// Disk names of each kind of byte: Shift-JIS double-byte characters (ゲーム), a backslash, a
// lead byte with no trail byte after it, a control byte, half-width katakana (ｱｲ).
const std::vector<std::string> kNames = {"\x83Q\x81[\x83\x80", "A\\B", "\x83\x7F", "\x01X",
                                         "\xB1\xB2"};

std::string summaryLines(const std::vector<std::string>& shown) {
  std::string out;
  for (std::size_t d = 0; d < shown.size(); ++d)
    out +=
        "../image.d88:" + std::to_string(d) + " ok none files=0 damaged=0 \"" + shown[d] + "\"\n";
  return out;
}

TEST(InfoNameTest, TextShowsNamesInTheTerminalsCharacterSet) {
  std::vector<D88Disk> disks;
  for (const std::string& name : kNames)
    disks.push_back(headerOnly(name));
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(disks));
  // A Windows program writing to a file or a pipe, whatever the locale, gives the names as
  // stored, with what does not decode and control bytes escaped.
  const std::string shiftJis =
      summaryLines({"\x83Q\x81[\x83\x80", "A\\\\B", "\\x83\\x7F", "\\x01X", "\xB1\xB2"});
  const struct {
    const char* locale;
    std::string out;
  } cases[] = {
      {"C.UTF-8", summaryLines({"ゲーム", "A\\\\B", "\\x83\\x7F", "\\x01X", "ｱｲ"})},
      {"C", summaryLines({"\\x83\\x51\\x81\\x5B\\x83\\x80", "A\\\\B", "\\x83\\x7F", "\\x01X",
                          "\\xB1\\xB2"})},
      {"POSIX", summaryLines({"\\x83\\x51\\x81\\x5B\\x83\\x80", "A\\\\B", "\\x83\\x7F", "\\x01X",
                              "\\xB1\\xB2"})},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.locale);
    RunOptions options;
    options.locale = test.locale;
    const RunResult result = runInfo(ws, {"-s", kImage}, options);
    EXPECT_EQ(result.out, toolsRunWrapped() ? shiftJis : test.out) << result.command;
    EXPECT_EQ(result.err, "") << result.command;
    EXPECT_EQ(result.status, 0) << result.command;
  }
}

TEST(InfoNameTest, TextShowsFileNamesTheSameWay) {
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(sampleGaudiImage()));
  const struct {
    const char* locale;
    const char* line;
  } cases[] = {
      {"C.UTF-8", "    000/ゲーム.DAT  9000 bytes  1989/07/14 20:30:00  A  entry 5"},
      {"C",
       "    000/\\x83\\x51\\x81\\x5B\\x83\\x80.DAT  9000 bytes  1989/07/14 20:30:00  A  entry 5"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.locale);
    RunOptions options;
    options.locale = test.locale;
    const RunResult result = runInfo(ws, {"-v", kImage}, options);
    const std::string line = toolsRunWrapped()
                                 ? "    000/\x83Q\x81[\x83\x80.DAT  9000 bytes  1989/07/14 "
                                   "20:30:00  A  entry 5"
                                 : test.line;
    EXPECT_NE(result.out.find(line), std::string::npos) << result.command << "\n" << result.out;
    EXPECT_EQ(result.status, 0) << result.command;
  }
}

TEST(InfoNameTest, JsonGivesUtf8TextAndTheRawBytes) {
  GaudiDisk gaudi('A', 4);
  gaudi.setSlot(1, dosEntry("\x83Q\x81[\x83\x80", "DAT", 0x20, 0, 0, gaudiStart(12), 0));
  gaudi.setSlot(2, dosEntry("AB\x83", "", 0x20, 0, 0, gaudiStart(12), 0));
  gaudi.setSlot(3, dosEntry("\x01\x83\x7F", "\xB1", 0x20, 0, 0, gaudiStart(12), 0));
  std::vector<D88Disk> disks = {gaudi.toD88("\x83Q\x81[\x83\x80")};
  for (std::size_t k = 1; k < kNames.size(); ++k)
    disks.push_back(headerOnly(kNames[k]));
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(disks));
  RunOptions options; // the JSON report is the same under every locale
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    options.locale = locale;
    const RunResult result = runInfo(ws, {"--json", kImage}, options);
    EXPECT_EQ(result.status, 0) << result.command;
    const std::vector<Json> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    const Json& report = lines[0];
    const struct {
      const char* text;
      const char* hex;
    } diskNames[] = {
        {"ゲーム", "8351815b8380"},
        {"A\\B", "415c42"},
        {"\xEF\xBF\xBD\x7F", "837f"}, // U+FFFD for the lone lead byte, then DEL
        {"\x01X", "0158"},
        {"ｱｲ", "b1b2"},
    };
    ASSERT_EQ(report["disks"].size(), kNames.size());
    for (std::size_t d = 0; d < kNames.size(); ++d) {
      EXPECT_EQ(report["disks"][d]["name"]["text"], diskNames[d].text) << d;
      EXPECT_EQ(report["disks"][d]["name"]["hex"], diskNames[d].hex) << d;
    }
    const Json& files = report["disks"][0]["files"];
    ASSERT_EQ(files.size(), 3u);
    const struct {
      const char* text;
      const char* hex;
    } fileNames[] = {
        {"ゲーム.DAT", "8351815b83802e444154"},
        {"AB\xEF\xBF\xBD", "414283"},
        {"\x01\xEF\xBF\xBD\x7F.ｱ", "01837f2eb1"},
    };
    for (std::size_t f = 0; f < 3; ++f) {
      EXPECT_EQ(files[f]["name"]["text"], fileNames[f].text) << f;
      EXPECT_EQ(files[f]["name"]["hex"], fileNames[f].hex) << f;
      EXPECT_EQ(files[f]["hostName"], files[f]["name"]) << f;
    }
  }
}

TEST(InfoNameTest, TheHostDecidesWhichNamesItRefusesAndWhichAreOne) {
  // Windows refuses device names, files names without regard to the case of ASCII letters, and
  // turns "\\" into "_"; POSIX hosts do none of this.
  GaudiDisk gaudi('A', 4);
  const char* const names[] = {"CON", "a", "A", "A\\B"};
  for (int k = 0; k < 4; ++k)
    gaudi.setSlot(k + 1, dosEntry(names[k], "TXT", 0x20, 0, 0, gaudiStart(12), 10));
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({gaudi.toD88("NAMES")}));
  const RunResult result = runInfo(ws, {"--json", kImage});
  const bool windows = toolsRunWrapped();
  EXPECT_EQ(result.status, windows ? 2 : 0) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  const Json& files = lines[0]["disks"][0]["files"];
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0]["findings"].dump(),
            windows ? canonical(R"([{"code":"name-refused","severity":"damage","count":1}])")
                    : "[]");
  EXPECT_EQ(files[1]["findings"].dump(),
            windows ? canonical(R"([{"code":"replaced","severity":"note","count":1,"byDisk":0,
                                     "byEntry":3}])")
                    : "[]");
  EXPECT_EQ(files[2]["findings"].dump(), "[]");
  EXPECT_EQ(files[3]["name"]["text"], "A\\B.TXT");
  EXPECT_EQ(files[3]["hostName"]["text"], windows ? "A_B.TXT" : "A\\B.TXT");
}

TEST(InfoNameTest, WindowsFilesNamesByTheirCharacters) {
  // Windows makes the names of code page 932 (a lead byte at the end is left out) and compares
  // every letter without regard to case, full-width ones too; a name that leaves no character
  // is refused.
  GaudiDisk gaudi('A', 5);
  const char* const names[] = {"\x82\x81", "\x82\x60", "X\x81", "X", "\x81"}; // ａ, Ａ
  for (int k = 0; k < 5; ++k)
    gaudi.setSlot(k + 1, dosEntry(names[k], "", 0x20, 0, 0, gaudiStart(12), 10));
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({gaudi.toD88("NAMES")}));
  const RunResult result = runInfo(ws, {"--json", kImage});
  const bool windows = toolsRunWrapped();
  EXPECT_EQ(result.status, windows ? 2 : 0) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  const Json& files = lines[0]["disks"][0]["files"];
  ASSERT_EQ(files.size(), 5u);
  const int replacedByEntry[] = {2, 0, 4, 0}; // ａ by Ａ, "X\x81" by "X"
  for (int k = 0; k < 4; ++k) {
    const std::string expected =
        windows && replacedByEntry[k] != 0
            ? canonical(R"([{"code":"replaced","severity":"note","count":1,"byDisk":0,"byEntry":)" +
                        std::to_string(replacedByEntry[k]) + "}]")
            : "[]";
    EXPECT_EQ(files[k]["findings"].dump(), expected) << k;
  }
  EXPECT_EQ(files[4]["findings"].dump(),
            windows ? canonical(R"([{"code":"name-refused","severity":"damage","count":1}])")
                    : "[]");
}

TEST(InfoNameTest, JsonPathsThatAreNotUtf8AreReplaced) {
  if (toolsRunWrapped()) GTEST_SKIP() << "argument bytes reach a Windows program converted";
  ToolWorkspace ws;
  const std::string path = "../\xFF\xFE.d88";
  const RunResult result = runInfo(ws, {"--json", path});
  EXPECT_EQ(result.err, "d88info: cannot open " + path + "\n") << result.command;
  EXPECT_EQ(result.status, 1) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  EXPECT_EQ(lines[0]["path"], "../\xEF\xBF\xBD\xEF\xBF\xBD.d88");
  EXPECT_EQ(lines[0]["status"], "cannot-open");
  const RunResult text = runInfo(ws, {path});
  EXPECT_EQ(text.out, "../\\xFF\\xFE.d88: cannot be opened\n") << text.command;
}

// ---- Standard output that cannot be written ----

TEST(InfoToolTest, StandardOutputThatCannotBeWrittenIsAFailure) {
  if (toolsRunWrapped()) GTEST_SKIP() << "/dev/full is a POSIX device";
  struct stat device;
  if (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
    GTEST_SKIP() << "no /dev/full on this host";
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(sampleGaudiImage()));
  const std::vector<std::vector<std::string>> cases = {
      {kImage}, {"-s", kImage}, {"--json", kImage}, {"--help"}, {"--version"},
  };
  RunOptions options;
  options.outputPath = "/dev/full";
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const RunResult result = runInfo(ws, args, options);
    EXPECT_EQ(result.err, kCannotWriteOutput) << result.command;
    EXPECT_EQ(result.status, 1) << result.command;
  }
  // An image that cannot be opened as well: the failure to write is told last.
  const RunResult result = runInfo(ws, {kImage, "../missing.d88"}, options);
  EXPECT_EQ(result.err, std::string("d88info: cannot open ../missing.d88\n") + kCannotWriteOutput)
      << result.command;
  EXPECT_EQ(result.status, 1) << result.command;
}

// ---- Every tool on every disk ----

// The names of a disk's files of `list` ("files" or "otherFiles") as the tool writes them.
std::vector<std::string> writtenNames(const Json& disk, const char* list) {
  std::vector<std::string> out;
  for (const Json& file : disk[list]) {
    if (file["extracted"].get<bool>()) out.push_back(file["hostName"]["text"].get<std::string>());
  }
  return out;
}

std::set<std::string> codesOf(const Json& file) {
  std::set<std::string> out;
  for (const Json& finding : file["findings"])
    out.insert(finding["code"].get<std::string>());
  return out;
}

TEST(InfoRunTest, TellsOfFilesD88fatWritesOnADiskOfAnotherKind) {
  // d88fat cannot read the block disk's directory (its track index 1 holds five sectors), so its
  // buffer still holds the FAT disk's entries: it writes their names again into 001, from the
  // block disk's table and data, and with -d over the FAT disk's files.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({sampleFatImage()[0], sampleBlockImage()[0]}));
  ToolWorkspace tool;
  ASSERT_TRUE(tool.writeImage({sampleFatImage()[0], sampleBlockImage()[0]}));
  const RunResult fat = tool.run("d88fat", {kImageArg});
  ASSERT_EQ(fat.status, 0) << fat.command;
  std::set<std::string> written;
  for (const auto& [path, item] : tool.outputTree()) {
    if (!item.directory && path.rfind("001/", 0) == 0) written.insert(path.substr(4));
  }
  ASSERT_FALSE(written.empty()) << "d88fat wrote nothing for the block disk";

  const RunResult json = runInfo(ws, {"--json", kImage});
  EXPECT_EQ(json.status, 0) << json.command;
  const Json image = jsonLines(json.out).at(0);
  EXPECT_EQ(image["status"], "ok");
  const Json& blockDisk = image["disks"][1];
  EXPECT_EQ(blockDisk["fits"], Json::parse(R"(["block"])"));
  EXPECT_EQ(blockDisk["damaged"], false);
  const std::vector<std::string> other = writtenNames(blockDisk, "otherFiles");
  EXPECT_EQ(std::set<std::string>(other.begin(), other.end()), written);
  for (const Json& file : blockDisk["otherFiles"]) {
    EXPECT_EQ(file["tool"], "d88fat");
    EXPECT_EQ(file["state"], "no-volume");
    EXPECT_EQ(file["folder"], "001");
  }
  // With -d they replace the FAT disk's files of the same names: a note on those.
  for (const Json& file : image["disks"][0]["files"]) {
    if (!file["extracted"].get<bool>()) continue;
    EXPECT_EQ(codesOf(file), std::set<std::string>{"replaced-with-d"}) << file.dump();
    EXPECT_EQ(file["state"], "ok");
  }

  const RunResult text = runInfo(ws, {kImage});
  EXPECT_EQ(text.status, 0) << text.command;
  const std::string line = "  d88fat would also write " + std::to_string(written.size()) +
                           " files here from bytes that are no FAT volume (use d88cpm)\n";
  EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
  // One line, and each file below it with -v.
  for (const std::string& name : written) {
    EXPECT_EQ(text.out.find("001/" + name), std::string::npos) << text.out;
  }
  const RunResult verbose = runInfo(ws, {"-v", kImage});
  for (const std::string& name : written) {
    EXPECT_NE(verbose.out.find("    001/" + name + "  "), std::string::npos) << verbose.out;
  }
  EXPECT_NE(verbose.out.find(": no volume\n"), std::string::npos) << verbose.out;
  const RunResult summary = runInfo(ws, {"-s", kImage});
  EXPECT_EQ(summary.status, 0) << summary.command;
}

TEST(InfoRunTest, ANameThatEndsD88fatsRunOnAnyDiskStandsOnTheFilesAfterIt) {
  const D88Disk gaudi = runEndingGaudi();
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({gaudi, sampleFatImage()[0]}));
  ToolWorkspace tool;
  ASSERT_TRUE(tool.writeImage({gaudi, sampleFatImage()[0]}));
  const RunResult fat = tool.run("d88fat", {kImageArg});
  EXPECT_EQ(fat.status, 1) << fat.command;
  EXPECT_EQ(tool.outputTree().count("001"), 0u) << "d88fat reached the FAT disk";

  const RunResult json = runInfo(ws, {"--json", kImage});
  EXPECT_EQ(json.status, 2) << json.command;
  const Json image = jsonLines(json.out).at(0);
  const Json& gaudiReport = image["disks"][0];
  EXPECT_EQ(gaudiReport["damaged"], false);
  ASSERT_EQ(gaudiReport["otherFiles"].size(), 1u);
  EXPECT_EQ(codesOf(gaudiReport["otherFiles"][0]), std::set<std::string>{"name-refused"});
  const Json& fatDisk = image["disks"][1];
  EXPECT_EQ(fatDisk["fits"], Json::parse(R"(["fat"])"));
  EXPECT_EQ(fatDisk["damaged"], true);
  int ended = 0;
  for (const Json& file : fatDisk["files"]) {
    if (!file["extracted"].get<bool>()) continue;
    ++ended;
    EXPECT_EQ(file["state"], "damaged");
    ASSERT_EQ(file["findings"].size(), 1u) << file.dump();
    EXPECT_EQ(file["findings"][0]["code"], "run-ended");
    EXPECT_EQ(file["findings"][0]["byDisk"], 0);
    EXPECT_EQ(file["findings"][0]["byEntry"], 0);
  }
  EXPECT_GT(ended, 0);
  // The text report tells where the run ends, on the disk that ends it.
  const RunResult text = runInfo(ws, {kImage});
  EXPECT_NE(text.out.find("  d88fat would also write 0 files here from bytes that are no FAT "
                          "volume (use d88vol), and end its run at entry 0, a name the host "
                          "refuses\n"),
            std::string::npos)
      << text.out;
}

TEST(InfoRunTest, AFatTableOfMediaByteZeroFits) {
  // d88fat reads the table whatever the media byte says, and extracts every file intact.
  FatDisk disk(20);
  disk.format();
  disk.table()[0] = 0x00;
  const Bytes text = patternBytes(1500, 7);
  disk.writeFile({10, 11}, text);
  disk.setEntry(0, dosEntry("TEXT", "DAT", 0x20, dosTime(9, 0, 0), dosDate(1990, 1, 2), 10,
                            static_cast<std::uint32_t>(text.size())));
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({disk.toD88("MEDIA 00")}));
  ToolWorkspace tool;
  ASSERT_TRUE(tool.writeImage({disk.toD88("MEDIA 00")}));
  const RunResult fat = tool.run("d88fat", {kImageArg});
  ASSERT_EQ(fat.status, 0) << fat.command;
  EXPECT_EQ(tool.outputTree().at("000/TEXT.DAT").bytes, toString(text));

  const RunResult json = runInfo(ws, {"--json", kImage});
  EXPECT_EQ(json.status, 0) << json.command;
  const Json image = jsonLines(json.out).at(0);
  EXPECT_EQ(image["disks"][0]["fits"], Json::parse(R"(["fat"])"));
  ASSERT_EQ(image["disks"][0]["files"].size(), 1u);
  EXPECT_EQ(image["disks"][0]["files"][0]["state"], "ok");
  const RunResult summary = runInfo(ws, {"-s", kImage});
  EXPECT_EQ(summary.out, "../image.d88:0 ok fat files=1 damaged=0 \"MEDIA 00\"\n");
}

// ---- Damaged bytes as ranges ----

// The file objects of an image's JSON report, disk by disk.
Json filesOf(const Json& image, int disk) { return image["disks"][disk]["files"]; }

TEST(InfoRangeTest, BytesAnEarlierDiskLeftAreTheirExtentAndNameTheirFile) {
  // In both runs only bytes 2048 to 4095 of the second disk's file are not read, and the tool
  // writes the first disk's file's bytes there; the rest of the file is the disk's own.
  const struct {
    const char* tool;
    std::vector<D88Disk> disks;
    const char* path; // the second disk's file, as the tool writes it
    std::string line; // the file's line and its findings in the text report
  } cases[] = {
      {"d88fat", staleFatPair(), "001/B.DAT",
       "    001/B.DAT  16384 bytes  1980/00/00 00:00:00  A  entry 0, clusters 19-34: DAMAGED\n"
       "      damage sector-missing at track 3 sector 7: from byte 2048: written with the bytes "
       "an earlier disk or file left\n"
       "      bytes 2048-4095: left by disk 0's file A.DAT\n"},
      {"d88cpm", staleBlockPair(), "DISK02/B.DAT",
       "    DISK02/B.DAT  16384 bytes  entry 1, blocks 2-9: DAMAGED\n"
       "      damage sector-missing at track 3 sector 2: from byte 2048: written with the bytes "
       "an earlier disk or file left\n"
       "      bytes 2048-4095: left by disk 0's file A.DAT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ToolWorkspace ws;
    ASSERT_TRUE(ws.writeImage(c.disks));
    const RunResult text = runInfo(ws, {kImage});
    EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
    EXPECT_EQ(text.status, 2) << text.command;

    const RunResult json = runInfo(ws, {"--json", kImage});
    const std::vector<Json> lines = jsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u) << json.out;
    const int entry = std::string(c.tool) == "d88fat" ? 0 : 1;
    EXPECT_EQ(filesOf(lines[0], 0)[0]["ranges"], Json::array());
    EXPECT_EQ(filesOf(lines[0], 1)[0]["ranges"].dump(),
              canonical(R"([{"offset":2048,"length":2048,"what":"earlier-bytes","source":
                  {"disk":0,"entry":)" +
                        std::to_string(entry) +
                        R"(,"name":{"text":"A.DAT","hex":"412e444154"}}}])"));

    // The tool writes just that: the first disk's file's bytes 2048 to 4095, the rest its own.
    const RunResult run = ws.run(c.tool, {kImageArg});
    EXPECT_EQ(run.status, 0) << run.command << run.err;
    const std::string written = ws.outputTree().at(c.path).bytes;
    const std::string own = toString(patternBytes(16384, std::string(c.tool) == "d88fat" ? 2 : 4));
    const std::string earlier =
        toString(patternBytes(16384, std::string(c.tool) == "d88fat" ? 1 : 3));
    ASSERT_EQ(written.size(), 16384u);
    EXPECT_EQ(written.substr(0, 2048), own.substr(0, 2048));
    EXPECT_EQ(written.substr(2048, 2048), earlier.substr(2048, 2048));
    EXPECT_EQ(written.substr(4096), own.substr(4096));
  }
}

TEST(InfoRangeTest, FlaggedSectorsInTheMiddleAreTheirBytesAlone) {
  // Two sectors of one status make one range; the deleted mark after them another; the bytes
  // before and after, read cleanly, none.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({flaggedGaudi()}));
  const RunResult text = runInfo(ws, {kImage});
  EXPECT_NE(text.out.find("      bytes 1024-3071: sector with status 0x08\n"
                          "      bytes 3072-4095: sector with deleted-data mark 0x10\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.status, 2) << text.command;
  const RunResult json = runInfo(ws, {"--json", kImage});
  const std::vector<Json> lines = jsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u) << json.out;
  EXPECT_EQ(filesOf(lines[0], 0)[0]["ranges"].dump(),
            canonical(R"([{"offset":1024,"length":2048,"what":"bad-status","status":8},
                {"offset":3072,"length":1024,"what":"deleted-data","mark":16}])"));
}

TEST(InfoRangeTest, BytesNoDiskFilledAreZerosAndAGaudiFileReadsZerosToItsEnd) {
  // d88vol writes zero bytes from the first sector it cannot read to the file's end; d88cpm,
  // where no file has yet been in its buffer, zero bytes for that block's sectors alone.
  GaudiDisk gaudi('A', 4);
  gaudi.addFile(1, "GAME", "COM", gaudiStart(12), patternBytes(5000, 2));
  D88Disk zeroed = gaudi.toD88("GAUDI");
  dropSector(zeroed, 1, 6); // logical sector 13: bytes 1024 on
  BlockDisk block;
  block.setEntry(0, volumeEntry('1'));
  block.addFile(1, "GAME", "COM", patternBytes(5000, 3), {2, 3, 4});
  D88Disk blockDisk = block.toD88("BLOCK");
  dropSector(blockDisk, blockTrack(3), blockSector(3) + 1); // the second half of block 3
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({zeroed, blockDisk}));
  const RunResult text = runInfo(ws, {kImage});
  EXPECT_NE(text.out.find("      bytes 1024-4999: zero bytes\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("      bytes 3072-4095: zero bytes\n"), std::string::npos) << text.out;
  const RunResult json = runInfo(ws, {"--json", kImage});
  const std::vector<Json> lines = jsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u) << json.out;
  EXPECT_EQ(filesOf(lines[0], 0)[0]["ranges"].dump(),
            canonical(R"([{"offset":1024,"length":3976,"what":"zeros"}])"));
  EXPECT_EQ(filesOf(lines[0], 1)[0]["ranges"].dump(),
            canonical(R"([{"offset":3072,"length":1024,"what":"zeros"}])"));
}

TEST(InfoRangeTest, TheSourceIsNamedAsFarAsTheRunKnowsIt) {
  // d88cpm's buffer holds an earlier file of the same disk; d88fat's, a disk that is no FAT12
  // volume, which has no file to name.
  BlockDisk block;
  block.setEntry(0, volumeEntry('1'));
  block.addFile(1, "FIRST", "DAT", patternBytes(4096, 1), {2, 3});
  block.addFile(2, "SECOND", "DAT", patternBytes(4096, 2), {4, 5});
  D88Disk blockDisk = block.toD88("BLOCK");
  dropSector(blockDisk, blockTrack(5), blockSector(5)); // SECOND's bytes 2048 on
  dropSector(blockDisk, blockTrack(5), blockSector(5) + 1);

  GaudiDisk gaudi('A', 8);
  gaudi.addFile(1, "GAME", "COM", gaudiStart(12), patternBytes(30000, 3));
  std::vector<D88Disk> fatAfterGaudi = staleFatPair();
  fatAfterGaudi[0] = gaudi.toD88("GAUDI");

  const struct {
    const char* what;
    std::vector<D88Disk> disks;
    std::string line;
  } cases[] = {
      {"an earlier file of the disk",
       {blockDisk},
       "      bytes 2048-4095: left by disk 0's file FIRST.DAT\n"},
      {"a disk of another kind", fatAfterGaudi, "      bytes 2048-4095: left by disk 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolWorkspace ws;
    ASSERT_TRUE(ws.writeImage(c.disks));
    const RunResult text = runInfo(ws, {kImage});
    EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
  }
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(fatAfterGaudi));
  const RunResult json = runInfo(ws, {"--json", kImage});
  const std::vector<Json> lines = jsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u) << json.out;
  EXPECT_EQ(filesOf(lines[0], 1)[0]["ranges"].dump(),
            canonical(R"([{"offset":2048,"length":2048,"what":"earlier-bytes","source":
                {"disk":0,"entry":null,"name":null}}])"));
}

// ---- The text report leads with what hurts ----

// A disk no tool reads (it has no track index 0 to 2, where each tool looks) whose tracks 10 to
// 16 are each hurt the same way: a record with 1000 bytes of data (two on track 10), a second
// copy of sector 1 at its end, and on the even tracks an ID of another cylinder; and the entries
// of tracks 100 to 104 beyond the disk.
D88Disk diskNoToolReads() {
  D88Disk disk;
  disk.name = "NO TOOL";
  for (int t = 10; t <= 16; ++t) {
    disk.tracks[t] = makeTrack(t, 1, 4);
    disk.tracks[t].records[1].data.resize(1000);
    disk.tracks[t].records.push_back(disk.tracks[t].records[0]);
    if (t % 2 == 0) disk.tracks[t].records[2].c = 40;
  }
  disk.tracks[10].records[3].data.resize(1000);
  for (int t = 100; t <= 104; ++t)
    disk.trackEntryOverride[t] = 0x7FFFFFF0;
  return disk;
}

TEST(InfoLayoutTest, ADisksOwnFindingsStandOneLinePerCode) {
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({diskNoToolReads()}));
  const RunResult result = runInfo(ws, {kImage});
  EXPECT_EQ(
      result.out,
      "../image.d88: 36896 bytes, 1 disk\n"
      "\n"
      "disk 0 at offset 0: \"NO TOOL\", 2HD, not write-protected, 36896 bytes, 7 tracks, 35 "
      "sectors of 1024\n"
      "  folders: 000 (d88vol, d88fat)\n"
      "  fits none of the tools: none of them will extract anything sensible\n"
      "  0 files: disk ok\n"
      "  damage length-mismatch: 8 records, tracks 10 (R 2, 2 records), 11 (R 2), 12 (R 2) and 4 "
      "more; 8 on sectors no tool reads\n"
      "  damage duplicate-id: 7 records, tracks 10 (R 1), 11 (R 1), 12 (R 1) and 4 more; 7 on "
      "sectors no tool reads\n"
      "  damage id-track-mismatch: 4 records, tracks 10 (R 3), 12 (R 3), 14 (R 3) and 1 more; 4 on "
      "sectors no tool reads\n"
      "  damage track-beyond-disk: 5 tracks: 100, 101, 102 and 2 more; 5 on sectors no tool reads\n"
      "\n"
      "findings:\n"
      "  track-beyond-disk (damage): a track entry beyond the disk's size: the track is never "
      "read\n"
      "  length-mismatch (damage): a data length that is not 128 << N\n"
      "  duplicate-id (damage): two records of a track with one ID: only the first is ever read\n"
      "  id-track-mismatch (damage): an ID whose C or H differ from the track's\n"
      "\n"
      "../image.d88: ok\n"
      "\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 0) << result.command;
  const RunResult verbose = runInfo(ws, {"-v", kImage});
  EXPECT_EQ(
      verbose.out,
      "../image.d88: 36896 bytes, 1 disk\n"
      "\n"
      "disk 0 at offset 0: \"NO TOOL\", 2HD, not write-protected, 36896 bytes, 7 tracks, 35 "
      "sectors of 1024\n"
      "  folders: 000 (d88vol, d88fat)\n"
      "  fits none of the tools: none of them will extract anything sensible\n"
      "  0 files: disk ok\n"
      "  damage length-mismatch: 8 records; 8 on sectors no tool reads:\n"
      "    damage length-mismatch at track 10 sector 2 (record 1) (2 records): 1000 bytes of data, "
      "1024 nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 11 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 12 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 13 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 14 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 15 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "    damage length-mismatch at track 16 sector 2 (record 1): 1000 bytes of data, 1024 "
      "nominal; on sectors no tool reads\n"
      "  damage duplicate-id: 7 records; 7 on sectors no tool reads:\n"
      "    damage duplicate-id at track 10 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 11 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 12 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 13 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 14 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 15 sector 1 (record 4); on sectors no tool reads\n"
      "    damage duplicate-id at track 16 sector 1 (record 4); on sectors no tool reads\n"
      "  damage id-track-mismatch: 4 records; 4 on sectors no tool reads:\n"
      "    damage id-track-mismatch at track 10 sector 3 (record 2): C 40 H 0; on sectors no tool "
      "reads\n"
      "    damage id-track-mismatch at track 12 sector 3 (record 2): C 40 H 0; on sectors no tool "
      "reads\n"
      "    damage id-track-mismatch at track 14 sector 3 (record 2): C 40 H 0; on sectors no tool "
      "reads\n"
      "    damage id-track-mismatch at track 16 sector 3 (record 2): C 40 H 0; on sectors no tool "
      "reads\n"
      "  damage track-beyond-disk: 5 tracks; 5 on sectors no tool reads:\n"
      "    damage track-beyond-disk at track 100: entry 2147483632; on sectors no tool reads\n"
      "    damage track-beyond-disk at track 101: entry 2147483632; on sectors no tool reads\n"
      "    damage track-beyond-disk at track 102: entry 2147483632; on sectors no tool reads\n"
      "    damage track-beyond-disk at track 103: entry 2147483632; on sectors no tool reads\n"
      "    damage track-beyond-disk at track 104: entry 2147483632; on sectors no tool reads\n"
      "\n"
      "findings:\n"
      "  track-beyond-disk (damage): a track entry beyond the disk's size: the track is never "
      "read\n"
      "  length-mismatch (damage): a data length that is not 128 << N\n"
      "  duplicate-id (damage): two records of a track with one ID: only the first is ever read\n"
      "  id-track-mismatch (damage): an ID whose C or H differ from the track's\n"
      "\n"
      "../image.d88: ok\n"
      "\n")
      << verbose.command;
  // Its damage hurts no file: the disk is damaged only when --strict counts it.
  const RunResult strict = runInfo(ws, {"--strict", kImage});
  EXPECT_NE(strict.out.find("  0 files: disk DAMAGED\n"), std::string::npos) << strict.out;
  EXPECT_EQ(strict.status, 2) << strict.command;
}

TEST(InfoLayoutTest, DisksThatRepeatAHeaderAreOneLine) {
  // Zeros after the disks: a header of size 0, which the chain of disks repeats to the 64th.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImageBytes(concat({buildD88({gaudiDisk("GAUDI")}), Bytes(2000, 0)})));
  const RunResult result = runInfo(ws, {kImage});
  EXPECT_EQ(result.out,
            "../image.d88: 35968 bytes, 64 disks\n"
            "  damage disks-beyond-64: 1 and more, repeating without end, disks after the 64th\n"
            "  damaged with no file hurt: disk 1\n"
            "\n"
            "disk 0 at offset 0: \"GAUDI\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
            "sectors of 1024\n"
            "  folders: 000 (d88vol, d88fat)\n"
            "  fits gaudi: d88vol reads it (disk letter A)\n"
            "  2 files, all intact: disk ok\n"
            "\n"
            "disk 1 at offset 33968: \"\", 2D, not write-protected, 0 bytes, 0 tracks\n"
            "  folders: 001 (d88vol, d88fat)\n"
            "  fits none of the tools: none of them will extract anything sensible\n"
            "  0 files: disk DAMAGED\n"
            "  damage disk-size-zero: the next 62 disks are this one again\n"
            "\n"
            "disks 2-63 repeat disk 1's header\n"
            "\n"
            "findings:\n"
            "  disks-beyond-64 (damage): disks after the 64th, which no tool reads\n"
            "  disk-size-zero (damage): a disk size of 0: the chain of disks repeats this disk to "
            "the 64th\n"
            "\n"
            "../image.d88: DAMAGED\n"
            "\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;

  // The 63rd disk of size 0, with a track entry beyond that size: the 64th repeats it alone, its
  // damage with it, which no tool reads.
  std::vector<D88Disk> disks(62, headerOnly("D"));
  disks.push_back(headerOnly("Z", 0));
  disks.back().trackEntryOverride[4] = 0x2B0;
  ASSERT_TRUE(ws.writeImage(disks));
  const RunResult last = runInfo(ws, {kImage});
  EXPECT_NE(last.out.find("../image.d88: 43344 bytes, 64 disks\n"
                          "  damage disks-beyond-64: 1 and more, repeating without end, disks "
                          "after the 64th\n"
                          "  damaged with no file hurt: disk 62\n"
                          "\n"),
            std::string::npos)
      << last.out;
  EXPECT_NE(last.out.find("  0 files: disk DAMAGED\n"
                          "  damage disk-size-zero: the next 1 disks are this one again\n"
                          "  damage track-beyond-disk at track 4: entry 688; on sectors no tool "
                          "reads\n"
                          "\n"
                          "disk 63 repeats disk 62's header\n"
                          "\n"
                          "findings:\n"),
            std::string::npos)
      << last.out;
  EXPECT_EQ(last.status, 2) << last.command;
}

TEST(InfoLayoutTest, ADamagedArchiveLeadsWithItsDamagedFiles) {
  // Eight GAUDI disks: a sector missing from a file on disks 3 and 6, a status byte on disk 5's
  // track 3, which no file uses (damage only with --strict).
  std::vector<D88Disk> disks;
  for (int d = 0; d < 8; ++d) {
    const std::string name = "DISK " + std::to_string(d);
    disks.push_back(d == 3 || d == 6 ? damagedGaudiDisk(name) : gaudiDisk(name));
  }
  sectorOf(disks[5], 3, 2).status = 0x10;
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(disks));
  const RunResult result = runInfo(ws, {"--strict", kImage});
  EXPECT_EQ(
      result.out,
      "../image.d88: 269664 bytes, 8 disks\n"
      "  damaged files: 1 on disk 3, 1 on disk 6\n"
      "  damaged with no file hurt: disk 5\n"
      "\n"
      "disk 0 at offset 0: \"DISK 0\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 sectors "
      "of 1024\n"
      "  folders: 000 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk ok\n"
      "\n"
      "disk 1 at offset 33968: \"DISK 1\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
      "sectors of 1024\n"
      "  folders: 001 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk ok\n"
      "\n"
      "disk 2 at offset 67936: \"DISK 2\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
      "sectors of 1024\n"
      "  folders: 002 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk ok\n"
      "\n"
      "disk 3 at offset 101904: \"DISK 3\", 2HD, not write-protected, 32928 bytes, 4 tracks, 31 "
      "sectors of 1024\n"
      "  folders: 003 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, 1 damaged: disk DAMAGED\n"
      "    003/GAME.COM  3000 bytes  1989/07/14 10:30:00  A R  entry 2, track 1 sector 6: DAMAGED\n"
      "      damage sector-missing at track 1 sector 7: from byte 1024: written as zero bytes\n"
      "      note replaced-with-d: by entry 2 of disk 4\n"
      "      bytes 1024-2999: zero bytes\n"
      "  damage sector-missing at track 1 sector 7: no record has its ID\n"
      "\n"
      "disk 4 at offset 134832: \"DISK 4\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
      "sectors of 1024\n"
      "  folders: 004 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk ok\n"
      "\n"
      "disk 5 at offset 168800: \"DISK 5\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
      "sectors of 1024\n"
      "  folders: 005 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk DAMAGED\n"
      "  damage bad-status at track 3 sector 2 (record 1): status 0x10; on sectors no tool reads\n"
      "\n"
      "disk 6 at offset 202768: \"DISK 6\", 2HD, not write-protected, 32928 bytes, 4 tracks, 31 "
      "sectors of 1024\n"
      "  folders: 006 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, 1 damaged: disk DAMAGED\n"
      "    006/GAME.COM  3000 bytes  1989/07/14 10:30:00  A R  entry 2, track 1 sector 6: DAMAGED\n"
      "      damage sector-missing at track 1 sector 7: from byte 1024: written as zero bytes\n"
      "      note replaced-with-d: by entry 2 of disk 7\n"
      "      bytes 1024-2999: zero bytes\n"
      "  damage sector-missing at track 1 sector 7: no record has its ID\n"
      "\n"
      "disk 7 at offset 235696: \"DISK 7\", 2HD, not write-protected, 33968 bytes, 4 tracks, 32 "
      "sectors of 1024\n"
      "  folders: 007 (d88vol, d88fat)\n"
      "  fits gaudi: d88vol reads it (disk letter A)\n"
      "  2 files, all intact: disk ok\n"
      "\n"
      "findings:\n"
      "  bad-status (damage): a sector whose controller status is not 0 (a CRC error or the like); "
      "on a file, one its bytes come from\n"
      "  sector-missing (damage): a sector the volume needs is not on its track, or is cut short; "
      "on a file, from where its bytes are not read, and what stands in their place\n"
      "  replaced-with-d (note): with -d, a later disk's file of the same name replaces this one\n"
      "\n"
      "../image.d88: DAMAGED\n"
      "\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
  // With -v every file stands in directory order, the intact ones too.
  const RunResult verbose = runInfo(ws, {"--strict", "-v", kImage});
  EXPECT_EQ(verbose.out.rfind("../image.d88: 269664 bytes, 8 disks\n"
                              "  damaged files: 1 on disk 3, 1 on disk 6\n"
                              "  damaged with no file hurt: disk 5\n",
                              0),
            0u)
      << verbose.out;
  EXPECT_NE(
      verbose.out.find(
          "  2 files, 1 damaged: disk DAMAGED\n"
          "  gaudi files, as d88vol writes them:\n"
          "    003/README.TXT  30 bytes  1989/07/14 10:30:00  A  entry 1, track 1 sector 5: "
          "ok, see notes\n"
          "      note replaced-with-d: by entry 1 of disk 4\n"
          "    003/GAME.COM  3000 bytes  1989/07/14 10:30:00  A R  entry 2, track 1 sector 6: "
          "DAMAGED\n"
          "      damage sector-missing at track 1 sector 7: from byte 1024: written as zero "
          "bytes\n"
          "      note replaced-with-d: by entry 2 of disk 4\n"
          "      bytes 1024-2999: zero bytes\n"
          "  damage sector-missing at track 1 sector 7: no record has its ID\n"),
      std::string::npos)
      << verbose.out;
  EXPECT_EQ(verbose.status, 2) << verbose.command;
  // Without --strict disk 5 is ok: its damage hurts nothing a tool reads.
  const RunResult loose = runInfo(ws, {kImage});
  EXPECT_EQ(loose.out.rfind("../image.d88: 269664 bytes, 8 disks\n"
                            "  damaged files: 1 on disk 3, 1 on disk 6\n"
                            "\n",
                            0),
            0u)
      << loose.out;
  EXPECT_EQ(loose.status, 2) << loose.command;
}

} // namespace

// ---- The map, and damage no tool reads ----

constexpr char kMapKey[] =
    "key:\n"
    "  A-Z a-z  bytes of a file the tools write (named below its disk's map); & a later file\n"
    "  #        directory\n"
    "  =        allocation table\n"
    "  ^        boot sector\n"
    "  ,        read by a tool that finds no volume of its kind on the disk\n"
    "  .        read by no tool\n"
    "  _        a sector a volume asks for that the track lacks (after the track's records)\n"
    "  !        status byte not 0\n"
    "  ~        deleted-data mark\n"
    "  *        duplicate ID: a later record of an ID, never read\n"
    "  %        data length not 128 << N\n"
    "  @        may hold another track's data: see track-shared, track-unreached\n";

TEST(InfoMapTest, MarksWhatEachRecordIsReadForTrackByTrack) {
  // The FAT12 sample: d88vol's and d88cpm's directory reads find no volume of theirs (","), and
  // the second table copy (track 1, sectors 4 and 5) is read by none.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage(sampleFatImage()));
  const RunResult result = runInfo(ws, {"--map", kImage});
  EXPECT_EQ(result.out, std::string("../image.d88: 1 disk\n"
                                    "\n"
                                    "disk 0 at offset 0: \"FAT SAMPLE\": ok\n"
                                    "  track   0  ........\n"
                                    "  track   1  ,==,.###\n"
                                    "  track   2  ###ABBBB\n"
                                    "  track   3  BCC..C..\n"
                                    "  track   4  .......C\n"
                                    "  track   5  ........\n"
                                    "  A  000/README.DOC (d88fat entry 1): ok\n"
                                    "  B  000/PROGRAM.EXE (d88fat entry 2): ok\n"
                                    "  C  000/SCENARIO.DAT (d88fat entry 3): ok\n"
                                    "\n") +
                            kMapKey + "\n../image.d88: ok\n\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 0) << result.command;
}

TEST(InfoMapTest, MarksDamageBeforeWhatTheRecordIsReadFor) {
  // README.TXT's sector (track 1, sector 5) with a status byte, GAME.COM's second sector (track
  // 1, sector 7) gone, a deleted mark where d88cpm looks for its directory (track 2, sector 1),
  // a later record of track 3 with sector 2's ID, and a short record on track 0. The run of
  // GAME.COM stops at the sector it lacks, so sector 8 is read by none.
  D88Disk disk = gaudiDisk("DAMAGED");
  sectorOf(disk, 1, 5).status = 0x10;
  dropSector(disk, 1, 7);
  sectorOf(disk, 2, 1).deleted = 0x10;
  disk.tracks[3].records.push_back(makeSector(1, 1, 2, 3, 1024, 0xE5));
  sectorOf(disk, 0, 3).data.resize(512);
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({disk}));
  const RunResult result = runInfo(ws, {"--map", kImage});
  EXPECT_EQ(result.out, std::string("../image.d88: 1 disk\n"
                                    "\n"
                                    "disk 0 at offset 0: \"DAMAGED\": DAMAGED\n"
                                    "  track   0  ..%.....\n"
                                    "  track   1  ####!B. _\n"
                                    "  track   2  ~,,,....\n"
                                    "  track   3  ........*\n"
                                    "  A  000/README.TXT (d88vol entry 1): DAMAGED\n"
                                    "  B  000/GAME.COM (d88vol entry 2): DAMAGED\n"
                                    "\n") +
                            kMapKey + "\n../image.d88: DAMAGED\n\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
}

TEST(InfoMapTest, DamageNoToolReadsCountsOnlyWithStrict) {
  // A status byte on track 0, which no tool reads, a deleted mark and a short record on track 3
  // past the last file: listed, but the disk is damaged only with --strict.
  D88Disk disk = gaudiDisk("UNREAD");
  sectorOf(disk, 0, 1).status = 0x40;
  sectorOf(disk, 3, 8).deleted = 0x10;
  sectorOf(disk, 3, 5).data.resize(100);
  // The same with a status byte on GAME.COM's last sector, which d88vol reads.
  D88Disk read = disk;
  sectorOf(read, 1, 8).status = 0x40;
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({disk}));
  const std::string readImage = writeBeside(ws, "read.d88", buildD88({read}));
  const struct {
    const char* what;
    std::string image;
    bool strict;
    int status;
    const char* state;
  } cases[] = {
      {"damage on unread sectors alone", kImage, false, 0, "ok"},
      {"damage on unread sectors, --strict", kImage, true, 2, "DAMAGED"},
      {"damage on a sector a file comes from", readImage, false, 2, "DAMAGED"},
      {"the same, --strict", readImage, true, 2, "DAMAGED"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const std::vector<std::string> strict =
        test.strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{};
    // With -v every finding stands on a line of its own, saying where no tool reads it.
    const RunResult text = runInfo(ws, join(strict, {"-v", test.image}));
    EXPECT_EQ(text.status, test.status) << text.command;
    EXPECT_NE(text.out.find("damage bad-status at track 0 sector 1 (record 0): status 0x40; on "
                            "sectors no tool reads\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(std::string(": disk ") + test.state + "\n"), std::string::npos)
        << text.out;
    const RunResult summary = runInfo(ws, join(strict, {"-s", test.image}));
    EXPECT_EQ(summary.status, test.status) << summary.command;
    EXPECT_NE(summary.out.find(std::string(":0 ") + test.state + " gaudi "), std::string::npos)
        << summary.out;
    const RunResult json = runInfo(ws, join({"--json", test.image}, strict));
    EXPECT_EQ(json.status, test.status) << json.command;
    const Json image = Json::parse(json.out);
    EXPECT_EQ(image["status"], test.status == 2 ? "damaged" : "ok");
    EXPECT_EQ(image["disks"][0]["damaged"], test.status == 2);
    // Each finding says whether a tool reads its sector, with --strict or without.
    std::string unread;
    for (const Json& finding : image["disks"][0]["findings"])
      unread +=
          finding["code"].get<std::string>() + (finding.contains("unread") ? " unread\n" : "\n");
    EXPECT_EQ(unread, test.image == kImage
                          ? "bad-status unread\nlength-mismatch unread\ndeleted-data unread\n"
                          : "bad-status unread\nbad-status\nlength-mismatch unread\ndeleted-data "
                            "unread\n");
    const RunResult map = runInfo(ws, join({"--map", test.image}, strict));
    EXPECT_EQ(map.status, test.status) << map.command;
    EXPECT_NE(map.out.find(std::string("\"UNREAD\": ") + test.state + "\n"), std::string::npos)
        << map.out;
  }
}

TEST(InfoMapTest, ADiskRepeatingAnEarlierHeaderIsOneLine) {
  // A disk size of 0: the chain stays at the one header for all 64 disks.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({headerOnly("ZERO", 0)}));
  const RunResult result = runInfo(ws, {"--map", kImage});
  std::string expected = "../image.d88: 64 disks\n\ndisk 0 at offset 0: \"ZERO\": DAMAGED\n";
  for (int d = 1; d < 64; ++d)
    expected += "disk " + std::to_string(d) +
                " at offset 0: \"ZERO\": the same disk header as disk 0 again\n";
  EXPECT_EQ(result.out, expected + "\n" + kMapKey + "\n../image.d88: DAMAGED\n\n")
      << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
}

// ---- Aliased tracks ----

TEST(InfoTextTest, FlagsTheFilesOfAnAliasedTrack) {
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({aliasedFat()}));
  const RunResult result = runInfo(ws, {kImage});
  // The files lead; the container's findings follow, on records no run reads through their own
  // track's entry.
  EXPECT_EQ(result.out,
            "../image.d88: 58928 bytes, 1 disk\n"
            "\n"
            "disk 0 at offset 0: \"ALIAS\", 2HD, not write-protected, 58928 bytes, 7 tracks, 56 "
            "sectors of 1024\n"
            "  folders: 000 (d88vol, d88fat)\n"
            "  fits fat: d88fat reads it\n"
            "  3 files, 2 damaged: disk DAMAGED\n"
            "    000/A.DAT  2000 bytes  1990/01/02 12:00:00  A  entry 0, clusters 15-16: DAMAGED\n"
            "      damage track-unreached at track 3 sector 1 (record 0): its ID stands again in "
            "the 8320 bytes at offset 25648 of the disk that no entry reaches\n"
            "      bytes 0-1999: sector whose ID stands again where no entry reaches\n"
            "    000/B.DAT  500 bytes  1990/01/02 12:00:00  A  entry 1, clusters 17: DAMAGED\n"
            "      damage track-unreached at track 3 sector 3 (record 2): its ID stands again in "
            "the 8320 bytes at offset 25648 of the disk that no entry reaches\n"
            "      bytes 0-499: sector whose ID stands again where no entry reaches\n"
            "  damage id-track-mismatch at track 10 sector 1 (record 0) (8 records): C 1 H 1; on "
            "sectors no tool reads\n"
            "  damage track-shared at track 10: with track 3; on sectors no tool reads\n"
            "  damage track-unreached: 8320 bytes of records at offset 25648 of the disk; on "
            "sectors no tool reads\n"
            "\n"
            "findings:\n"
            "  id-track-mismatch (damage): an ID whose C or H differ from the track's\n"
            "  track-shared (damage): two track entries whose walks reach the same bytes: one "
            "track's records stand for the other's; on a file, its bytes come from such a track "
            "and may be another track's\n"
            "  track-unreached (damage): sector records that no track entry reaches: a track's "
            "data no tool reads; on a file, its bytes come from a sector whose ID stands there "
            "too, and may be a copy's\n"
            "\n"
            "../image.d88: DAMAGED\n"
            "\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
}

TEST(InfoJsonTest, GivesTheTracksThatShareRecordsAndTheFilesReadThere) {
  ToolWorkspace ws;
  const std::string aliased = writeBeside(ws, "aliased.d88", buildD88({aliasedFat()}));
  const std::string mixed = writeBeside(ws, "mixed.d88", buildD88({mixedFat()}));
  const RunResult result = runInfo(ws, {"--json", aliased, mixed});
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
  const std::vector<Json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;

  const Json& disk = lines[0]["disks"][0];
  EXPECT_EQ(lines[0]["status"], "damaged");
  EXPECT_EQ(disk["damaged"], true);
  EXPECT_EQ(disk["findings"].dump(),
            canonical(R"([{"code":"id-track-mismatch","severity":"damage","track":10,"sector":1,
                "record":0,"count":8,"c":1,"h":1,"unread":true},
              {"code":"track-shared","severity":"damage","track":10,"count":1,"withTrack":3,
                "unread":true},
              {"code":"track-unreached","severity":"damage","count":1,"offset":25648,
                "bytes":8320,"unread":true}])"));
  const char* const expected[] = {
      R"([{"code":"track-unreached","severity":"damage","track":3,"sector":1,"record":0,
          "count":1,"offset":25648,"bytes":8320}])",
      R"([{"code":"track-unreached","severity":"damage","track":3,"sector":3,"record":2,
          "count":1,"offset":25648,"bytes":8320}])",
      "[]"};
  ASSERT_EQ(disk["files"].size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(disk["files"][k]["state"], k < 2 ? "damaged" : "ok");
    EXPECT_EQ(disk["files"][k]["findings"].dump(), canonical(expected[k]));
  }
  EXPECT_EQ(disk["files"][1]["ranges"].dump(),
            canonical(R"([{"offset":0,"length":500,"what":"track-unreached"}])"));

  // Both entries name records of both tracks: each file read there is flagged with the other.
  const Json& both = lines[1]["disks"][0];
  ASSERT_EQ(both["files"].size(), 4u);
  EXPECT_EQ(both["files"][0]["findings"].dump(),
            canonical(R"([{"code":"track-shared","severity":"damage","track":3,"sector":1,
                "record":0,"count":1,"withTrack":4}])"));
  EXPECT_EQ(both["files"][0]["ranges"].dump(),
            canonical(R"([{"offset":0,"length":2000,"what":"track-shared"}])"));
  EXPECT_EQ(both["files"][2]["findings"].dump(), "[]");
  EXPECT_EQ(both["files"][3]["findings"].dump(),
            canonical(R"([{"code":"track-shared","severity":"damage","track":4,"sector":1,
                "record":8,"count":1,"withTrack":3}])"));
  EXPECT_EQ(both["findings"].dump(),
            canonical(R"([{"code":"id-track-mismatch","severity":"damage","track":3,"sector":1,
                "record":8,"count":8,"c":2,"h":0,"unread":true},
              {"code":"id-track-mismatch","severity":"damage","track":4,"sector":1,"record":0,
                "count":8,"c":1,"h":1,"unread":true},
              {"code":"track-shared","severity":"damage","track":4,"count":1,"withTrack":3}])"));
}

TEST(InfoMapTest, MarksTheRecordsOfAnAliasedTrack) {
  // Track 3's copy, which track 10's entry names too, holds the IDs of the records no entry
  // reaches: every record of both walks may be another's.
  ToolWorkspace ws;
  ASSERT_TRUE(ws.writeImage({aliasedFat()}));
  const RunResult result = runInfo(ws, {"--map", kImage});
  EXPECT_EQ(result.out, std::string("../image.d88: 1 disk\n"
                                    "\n"
                                    "disk 0 at offset 0: \"ALIAS\": DAMAGED\n"
                                    "  track   0  ........\n"
                                    "  track   1  ,==,.###\n"
                                    "  track   2  ###C....\n"
                                    "  track   3  @@@@@@@@\n"
                                    "  track   4  ........\n"
                                    "  track   5  ........\n"
                                    "  track  10  @@@@@@@@\n"
                                    "  A  000/A.DAT (d88fat entry 0): DAMAGED\n"
                                    "  B  000/B.DAT (d88fat entry 1): DAMAGED\n"
                                    "  C  000/C.DAT (d88fat entry 2): ok\n"
                                    "\n") +
                            kMapKey + "\n../image.d88: DAMAGED\n\n")
      << result.command;
  EXPECT_EQ(result.err, "") << result.command;
  EXPECT_EQ(result.status, 2) << result.command;
}
