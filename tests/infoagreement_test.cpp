// d88info against the tools: intact multi-disk images of each kind, with disks of the other
// kinds after them and damaged in many ways, and images of a disk of each kind and one no tool
// reads (empty, unreadable, junk) in every order, run through every tool in every mode and
// through d88info, checked both ways. Every file a tool writes is one d88info lists for it; every
// file d88info calls ok is extracted with exactly the bytes the intact image gives that entry;
// every extracted file whose bytes differ from those is one d88info flags: as damaged, for one of
// the reasons the damage can give, or as written from a disk that is no volume of its kind.
//
// The check holds d88info to the tools' run models: let d88info skip, say, the disks whose
// table d88fat does not take for a FAT12 volume (return from examineFat before its files when
// the disk does not fit) and these tests fail by the hundred, on files written but not listed
// and on files called ok that an earlier disk's files replaced.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blockdisk.h"
#include "bytes.h"
#include "d88builder.h"
#include "dosentrybytes.h"
#include "fatdisk.h"
#include "flatdisk.h"
#include "gaudidisk.h"
#include "runtool.h"
#include "toolworkspace.h"

namespace {

using Json = nlohmann::json;

// The Shift-JIS name ゲーム, which every kind carries once.
const std::string kGameName = "\x83Q\x81[\x83\x80";

// ---------------------------------------------------------------------------------------------
// The intact images: three disks of each kind, with files that cross sectors and tracks, a
// Shift-JIS name, names repeated across disks, and entries that are listed but not written.

std::vector<D88Disk> gaudiImage() {
  std::vector<D88Disk> disks;
  const char letters[] = {'A', 'B', 'C'};
  for (int d = 0; d < 3; ++d) {
    const auto seed = static_cast<std::uint32_t>(100 * d);
    GaudiDisk disk(letters[d], 12);
    disk.setSlot(1, dosEntry(std::string("DISK") + letters[d], "", 0x08, 0, 0, 0, 0));
    disk.addFile(2, "README", "TXT", gaudiStart(12), noise(300, seed + 1), 0x20, dosTime(10, 30, 0),
                 dosDate(1989, 7, 14));
    // Logical sectors 13 to 17: track 1 sectors 6 to 8, then track 2 sectors 1 and 2.
    disk.addFile(3, "DATA", "BIN", gaudiStart(13), noise(5000, seed + 2), 0x21);
    disk.addFile(4, "BIG", "DAT", gaudiStart(24), noise(20000, seed + 3));
    disk.addFile(5, kGameName, "DAT", gaudiStart(50), noise(3000, seed + 4));
    disk.addFile(6, std::string("ONLY") + letters[d], "BIN", gaudiStart(60), noise(1024, seed + 5));
    disks.push_back(disk.toD88(std::string("GAUDI ") + letters[d]));
  }
  return disks;
}

std::vector<D88Disk> fatImage() {
  std::vector<D88Disk> disks;
  for (int d = 0; d < 3; ++d) {
    const auto seed = static_cast<std::uint32_t>(200 * d);
    FatDisk disk(20);
    disk.format();
    // Every sector of the disk's clusters holds bytes of its own, so that a sector read from the
    // wrong place, or an earlier disk's, never passes for the right one.
    disk.putClusters(kFatFirstDataCluster, noise(120 * kSectorBytes, seed + 9));
    disk.setEntry(0, dosEntry("FATDISK" + std::to_string(d), "", 0x08, 0, 0, 0, 0));
    auto add = [&disk](int index, const std::string& name, const std::string& ext,
                       const std::vector<int>& chain, const Bytes& data) {
      disk.writeFile(chain, data);
      disk.setEntry(index, dosEntry(name, ext, 0x20, dosTime(14, 2, 10), dosDate(1992, 3, 1),
                                    static_cast<std::uint16_t>(chain.front()),
                                    static_cast<std::uint32_t>(data.size())));
    };
    add(1, "README", "TXT", {10}, noise(300, seed + 1));
    add(2, "PROG", "EXE", {11, 12, 13, 14, 15}, noise(5000, seed + 2));
    add(3, "FRAG", "DAT", {30, 16, 40, 17}, noise(3500, seed + 3));
    add(4, "EXACT", "BIN", {20, 21}, noise(2048, seed + 4));
    disk.setEntry(5, dosEntry("EMPTY", "", 0x20, 0, 0, 0, 0));
    add(6, kGameName, "DAT", {50, 51}, noise(1500, seed + 5));
    disk.setEntry(7, dosEntry("SUB", "", 0x10, 0, 0, 0, 0));
    add(8, "ONLY" + std::to_string(d), "BIN", {60, 61, 62}, noise(2100, seed + 6));
    disks.push_back(disk.toD88("FAT " + std::to_string(d)));
  }
  return disks;
}

std::vector<D88Disk> blockImage() {
  std::vector<D88Disk> disks;
  for (int d = 0; d < 3; ++d) {
    const auto seed = static_cast<std::uint32_t>(300 * d);
    BlockDisk disk(30);
    for (int b = kBlockFirstFileBlock; b < 70; ++b)
      disk.putBlock(b, noise(kBlockBytes, seed + static_cast<std::uint32_t>(b)));
    disk.setEntry(0, volumeEntry(static_cast<std::uint8_t>('1' + d)));
    disk.addFile(1, "GAME", "COM", noise(300, seed + 1), {2});
    disk.addFile(2, "MAP", "DAT", noise(17 * 128, seed + 2), {3, 4});
    disk.addFile(3, "MUSIC", "BIN", noise(255 * 128, seed + 3),
                 {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
    disk.addFile(4, kGameName, "DAT", noise(4096, seed + 4), {5, 6});
    // Two extents of one file: d88cpm writes each in turn, so the second is what stays.
    disk.addFile(5, "SAVE", "DAT", noise(2048, seed + 5), {30});
    disk.addFile(6, "SAVE", "DAT", noise(1024, seed + 6), {31});
    disks.push_back(disk.toD88("BLOCK " + std::to_string(d)));
  }
  return disks;
}

// ---------------------------------------------------------------------------------------------
// Damage, done to the disks before they are laid out, or to the image's bytes after.

SectorRecord& recordOf(std::vector<D88Disk>& disks, int disk, int track, int r) {
  for (SectorRecord& record : disks.at(static_cast<std::size_t>(disk)).tracks.at(track).records) {
    if (record.r == r) return record;
  }
  ADD_FAILURE() << "no sector " << r << " on track " << track << " of disk " << disk;
  static SectorRecord none;
  return none;
}

void eraseRecord(std::vector<D88Disk>& disks, int disk, int track, int r) {
  auto& records = disks.at(static_cast<std::size_t>(disk)).tracks.at(track).records;
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->r == r) {
      records.erase(it);
      return;
    }
  }
  ADD_FAILURE() << "no sector " << r << " on track " << track;
}

// Puts a record of the same ID, holding other bytes, before the sector: the reader finds it first.
void shadowRecord(std::vector<D88Disk>& disks, int disk, int track, int r) {
  SectorRecord copy = recordOf(disks, disk, track, r);
  copy.data = noise(copy.data.size(), 9999);
  auto& records = disks.at(static_cast<std::size_t>(disk)).tracks.at(track).records;
  records.insert(records.begin(), copy);
}

// Changes a directory entry's bytes: `offset` into the entry's 32 bytes.
void patchEntry(std::vector<D88Disk>& disks, int disk, int directoryTrack, int sector,
                int entryInSector, int offset, const Bytes& bytes) {
  SectorRecord& record = recordOf(disks, disk, directoryTrack, sector);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    record.data.at(static_cast<std::size_t>(entryInSector * 32 + offset) + i) = bytes[i];
}

// Where disk `index` of a built image starts, by the chain of disk sizes.
std::size_t diskStart(const Bytes& image, int index) {
  std::size_t offset = 0;
  for (int d = 0; d < index; ++d) {
    const std::uint8_t* size = image.data() + offset + 0x1C;
    offset += static_cast<std::size_t>(size[0] | size[1] << 8 | size[2] << 16) |
              static_cast<std::size_t>(size[3]) << 24;
  }
  return offset;
}

// A cut this far into a disk leaves its directory and takes the files from about track 3 on.
constexpr std::size_t kCutInsideDisk = 30000;

struct Damage {
  const char* what;
  std::function<void(std::vector<D88Disk>&)> disks; // null: none
  std::function<void(Bytes&)> bytes;                // null: none
  std::set<std::string> reasons; // codes one of which every file that comes out wrong carries
  bool damaging = true;          // d88info finds damage (else only notes)
  bool reachesFile = true;       // a file carries one of the reasons (else the disk only)
};

using Disks = std::vector<D88Disk>&;

// Damage of sectors, the same for every kind; `track` and `r` name a sector a file uses on disk
// 1, `directoryTrack` and `directorySector` one of its directory's sectors.
std::vector<Damage> sectorDamage(int track, int r, int directoryTrack, int directorySector) {
  return {
      {"a data sector removed",
       [=](Disks d) { eraseRecord(d, 1, track, r); },
       nullptr,
       {"sector-missing"}},
      {"a data sector's ID changed",
       [=](Disks d) { recordOf(d, 1, track, r).r = 0xEE; },
       nullptr,
       {"sector-missing"}},
      {"a data sector's ID on the wrong head",
       [=](Disks d) { recordOf(d, 1, track, r).h ^= 1; },
       nullptr,
       {"sector-missing"}},
      {"a data sector of another size code",
       [=](Disks d) { recordOf(d, 1, track, r).n = 2; },
       nullptr,
       {"sector-missing"}},
      {"a data sector with a CRC error",
       [=](Disks d) { recordOf(d, 1, track, r).status = 0x40; },
       nullptr,
       {"bad-status"}},
      {"a data sector marked deleted",
       [=](Disks d) { recordOf(d, 1, track, r).deleted = 0x10; },
       nullptr,
       {"deleted-data"}},
      {"a data sector cut to 512 bytes",
       [=](Disks d) { recordOf(d, 1, track, r).data.resize(512); },
       nullptr,
       {"sector-missing"}},
      {"a data sector stating more data than it has",
       [=](Disks d) { recordOf(d, 1, track, r).dataLength = 2048; },
       nullptr,
       {"sector-missing", "bad-status", "deleted-data", "duplicate-id"}},
      {"a record of the same ID before the sector",
       [=](Disks d) { shadowRecord(d, 1, track, r); },
       nullptr,
       {"duplicate-id"}},
      {"a data track absent",
       [=](Disks d) { d.at(1).tracks.erase(track); },
       nullptr,
       {"sector-missing"}},
      {"a data track's entry beyond the disk",
       [=](Disks d) { d.at(1).trackEntryOverride[track] = 0x7FFFFFF0; },
       nullptr,
       {"sector-missing"}},
      {"the sector counts of a data track too small",
       [=](Disks d) {
         for (SectorRecord& record : d.at(1).tracks.at(track).records)
           record.count = 2;
       },
       nullptr,
       {"sector-missing"}},
      {"a data track read from a copy that another entry names too, its own records reached by "
       "no entry",
       [=](Disks d) { aliasTrack(d.at(1), track, kD88TrackCount - 1, 0xEE); },
       nullptr,
       {"track-unreached"}},
      {"a directory sector removed",
       [=](Disks d) { eraseRecord(d, 1, directoryTrack, directorySector); },
       nullptr,
       {"sector-missing", "entry-stale", "directory-short"},
       true,
       false},
      {"a directory sector with a CRC error",
       [=](Disks d) { recordOf(d, 1, directoryTrack, directorySector).status = 0x40; },
       nullptr,
       {}},
      {"the first disk's sectors all missing on one track",
       [=](Disks d) { d.at(0).tracks.at(track).records.clear(); },
       nullptr,
       {"sector-missing"}},
      {"the image cut inside the last disk",
       nullptr,
       [](Bytes& b) { b.resize(diskStart(b, 2) + kCutInsideDisk); },
       {"sector-missing"}},
      {"the image cut inside the second disk",
       nullptr,
       [](Bytes& b) { b.resize(diskStart(b, 1) + kCutInsideDisk); },
       {"sector-missing"}},
  };
}

// ---------------------------------------------------------------------------------------------
// The check.

// One file as d88info reports it, and where the tool writes it.
struct Reported {
  std::string diskName; // the disk's name: the disks of every image here have names of their own
  int entry;
  std::string state; // "ok", "damaged", or "no-volume" for a file of a disk of another kind
  std::set<std::string> codes;
  std::string path;
  // The ranges of bytes the tool does not read from the disk, or reads from a track that may not
  // be the sector's own (shared, or aliased by a copy): [offset, offset + length), and whether
  // zero bytes stand there.
  struct Unread {
    std::int64_t offset;
    std::int64_t length;
    bool zeros;
  };
  std::vector<Unread> unread;
};

Bytes hexToBytes(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string onDisk(const Json& name) { return nameOnDisk(toString(hexToBytes(name["hex"]))); }

// The files each path ends up holding, by d88info: the last writer of each path, of the disks'
// volumes and of the disks of other kinds alike. With `allInOne`, every disk's files go to one
// folder (the tools' -d).
std::map<std::string, Reported> finalFiles(const Json& report, const std::string& kind,
                                           bool allInOne) {
  std::map<std::string, Reported> out;
  for (const Json& disk : report["disks"]) {
    for (const char* list : {"files", "otherFiles"}) {
      for (const Json& file : disk[list]) {
        if (file["kind"] != kind || !file["extracted"].get<bool>()) continue;
        Reported reported;
        reported.diskName = toString(hexToBytes(disk["name"]["hex"]));
        reported.entry = file["entry"];
        reported.state = file["state"];
        for (const Json& finding : file["findings"])
          reported.codes.insert(finding["code"].get<std::string>());
        for (const Json& range : file["ranges"]) {
          if (range["what"] == "zeros" || range["what"] == "earlier-bytes" ||
              range["what"] == "track-shared" || range["what"] == "track-unreached")
            reported.unread.push_back({range["offset"].get<std::int64_t>(),
                                       range["length"].get<std::int64_t>(),
                                       range["what"] == "zeros"});
        }
        if (reported.codes.count("name-refused") != 0 || reported.codes.count("run-ended") != 0)
          continue;
        reported.path = allInOne
                            ? onDisk(file["hostName"])
                            : file["folder"].get<std::string>() + "/" + onDisk(file["hostName"]);
        // A replaced file is not what its path holds in the end.
        if (reported.codes.count("replaced") != 0) continue;
        if (allInOne && reported.codes.count("replaced-with-d") != 0) continue;
        out[reported.path] = reported;
      }
    }
  }
  return out;
}

struct KindUnderTest {
  const char* tool;
  const char* kind;
  std::vector<std::vector<std::string>> modes; // argument lists the tool runs with
};

const KindUnderTest kGaudiTool = {"d88vol", "gaudi", {{kImageArg}, {kImageArg, "-d"}}};
const KindUnderTest kFatTool = {"d88fat", "fat", {{kImageArg}, {kImageArg, "-d"}}};
const KindUnderTest kBlockTool = {"d88cpm", "block", {{kImageArg}}};
const KindUnderTest* const kEveryTool[] = {&kGaudiTool, &kFatTool, &kBlockTool};

Json runInfo(const ToolWorkspace& space, int& status) {
  const RunResult result = space.run("d88info", {"--json", kImageArg});
  status = result.status;
  EXPECT_FALSE(result.killed) << result.command;
  EXPECT_EQ(space.outputTree().size(), 0u) << "d88info wrote something: " << result.command;
  Json report;
  try {
    report = Json::parse(result.out);
  } catch (const Json::exception& error) {
    ADD_FAILURE() << "the JSON does not parse: " << error.what() << "\n" << result.command;
  }
  return report;
}

// The bytes the intact disks give each entry, by disk name and entry: what each tool extracts
// for it into its own folder from the intact image.
using Expected = std::map<std::pair<std::string, int>, std::string>;

void addIntactBytes(const KindUnderTest& kind, const std::vector<D88Disk>& disks, Expected& out) {
  ToolWorkspace space;
  EXPECT_TRUE(space.writeImage(disks));
  int status = -1;
  const Json report = runInfo(space, status);
  EXPECT_EQ(status, 0) << "the intact image is not intact: " << report.dump(1);
  const RunResult run = space.run(kind.tool, kind.modes.front());
  EXPECT_TRUE(run.status == 0) << run.command << "\n" << run.err;
  const auto tree = space.outputTree();
  for (const auto& [path, file] : finalFiles(report, kind.kind, false)) {
    if (file.state != "ok") continue;
    const auto found = tree.find(path);
    if (found == tree.end()) {
      ADD_FAILURE() << "the intact run wrote no " << path;
      continue;
    }
    out[{file.diskName, file.entry}] = found->second.bytes;
  }
}

// What a damaged (or mixed) image is checked for.
struct Expectation {
  std::string what;
  std::set<std::string> reasons; // codes one of which every file that comes out wrong carries
  bool damaging;                 // d88info finds damage (else only notes)
  bool reachesFile;              // a file carries one of the reasons (else the disk only)
};

// True when every file d88fat writes on a disk that is no FAT12 volume has a name a Windows host
// takes as it is. Such names come from bytes of another kind, and Windows refuses more than the
// host rule says (<>"|?* and control bytes end d88fat's run there) and makes names of bytes that
// are not code page 932, or that end in a dot, into others: under the wrapper those runs are not
// held to the report.
bool windowsTakesOtherNames(const Json& report) {
  for (const Json& disk : report["disks"]) {
    for (const Json& file : disk["otherFiles"]) {
      if (file["kind"] != "fat" || !file["extracted"].get<bool>()) continue;
      const std::string name = toString(hexToBytes(file["hostName"]["hex"]));
      if (name.empty() || name.back() == '.') return false;
      for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string("<>:\"/\\|?*").find(c) != std::string::npos)
          return false;
      }
    }
  }
  return true;
}

// Holds a file that comes out other than intact to its ranges, where the damage is to sectors
// alone (not delivered, delivered with a status byte or a deleted mark, or from a track that may
// not be their own): every byte that differs from the intact one lies in a range of bytes not
// read or read from such a track, and where zero bytes stand they are zero.
void checkUnreadRanges(const std::string& path, const Reported& file, const std::string& want,
                       const std::string& written, const std::string& command) {
  static const std::set<std::string> sectorCodes = {"sector-missing", "bad-status",
                                                    "deleted-data",   "date-out-of-range",
                                                    "track-shared",   "track-unreached"};
  for (const std::string& code : file.codes) {
    if (sectorCodes.count(code) == 0) return;
  }
  ASSERT_EQ(written.size(), want.size()) << path << "\n" << command;
  auto rangeOf = [&file](std::int64_t at) -> const Reported::Unread* {
    for (const Reported::Unread& range : file.unread) {
      if (at >= range.offset && at < range.offset + range.length) return &range;
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Reported::Unread* range = rangeOf(static_cast<std::int64_t>(i));
    if (written[i] != want[i] && range == nullptr) {
      ADD_FAILURE() << path << " differs at byte " << i << ", in no range d88info gives\n"
                    << command;
      return;
    }
    if (range != nullptr && range->zeros && written[i] != 0) {
      ADD_FAILURE() << path << " holds no zero byte at " << i << ", in a range of zero bytes\n"
                    << command;
      return;
    }
  }
}

// Runs d88info and every tool in every mode on `image`, and holds each to the other.
void checkImage(const Bytes& image, const Expected& expected, const Expectation& expect) {
  SCOPED_TRACE(expect.what);
  ToolWorkspace infoSpace;
  ASSERT_TRUE(infoSpace.writeImageBytes(image));
  int status = -1;
  const Json report = runInfo(infoSpace, status);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(status, expect.damaging ? 2 : 0);
  EXPECT_EQ(report["status"], expect.damaging ? "damaged" : "ok");
  // The damage reaches a file: one of them carries a reason it gives.
  if (!expect.reasons.empty() && expect.reachesFile) {
    bool reached = false;
    for (const Json& disk : report["disks"]) {
      for (const Json& file : disk["files"]) {
        for (const Json& finding : file["findings"])
          reached = reached || expect.reasons.count(finding["code"].get<std::string>()) != 0;
      }
    }
    EXPECT_TRUE(reached) << "no file is flagged for the damage";
  }

  for (const KindUnderTest* kind : kEveryTool) {
    if (kind == &kFatTool && toolsRunWrapped() && !windowsTakesOtherNames(report)) continue;
    for (const std::vector<std::string>& args : kind->modes) {
      const bool allInOne = args.size() == 2;
      SCOPED_TRACE(std::string(kind->tool) + (allInOne ? " with -d" : " with folders"));
      ToolWorkspace space;
      ASSERT_TRUE(space.writeImageBytes(image));
      const RunResult run = space.run(kind->tool, args);
      ASSERT_FALSE(run.killed) << run.command;
      const auto tree = space.outputTree();
      const auto files = finalFiles(report, kind->kind, allInOne);

      // Every file d88info calls ok holds the intact image's bytes of its entry.
      for (const auto& [path, file] : files) {
        if (file.state != "ok") continue;
        const auto written = tree.find(path);
        const auto want = expected.find({file.diskName, file.entry});
        if (written == tree.end()) {
          ADD_FAILURE() << path << " is ok by d88info but was not written\n" << run.command;
        } else if (want == expected.end()) {
          ADD_FAILURE() << path << " (disk " << file.diskName << ", entry " << file.entry
                        << ") is ok by d88info but no intact entry gives it";
        } else if (written->second.bytes != want->second) {
          ADD_FAILURE() << path << " is ok by d88info but differs from the intact image's bytes\n"
                        << firstDifference(path, want->second, written->second.bytes)
                        << run.command;
        }
      }

      // Every file the tool writes is one d88info lists for it, and every one that comes out
      // wrong is one it flags: damaged for a reason the damage can give, or written from a disk
      // of another kind.
      for (const auto& [path, item] : tree) {
        if (item.directory) continue;
        const auto file = files.find(path);
        if (file == files.end()) {
          ADD_FAILURE() << path << " was written but d88info lists no such file\n" << run.command;
          continue;
        }
        const auto want = expected.find({file->second.diskName, file->second.entry});
        if (want != expected.end() && want->second == item.bytes) {
          // Bytes d88info calls missing would stand other than the intact ones (the disks'
          // bytes are noise, different on every disk): a file that comes out intact has none.
          EXPECT_EQ(file->second.codes.count("sector-missing"), 0u)
              << path << " comes out intact but d88info says bytes of it are missing\n"
              << run.command;
          continue;
        }
        if (file->second.state == "no-volume") continue;
        EXPECT_EQ(file->second.state, "damaged")
            << path << " comes out wrong but d88info calls it ok\n"
            << run.command;
        bool rightReason = false;
        for (const std::string& code : file->second.codes)
          rightReason = rightReason || expect.reasons.count(code) != 0;
        std::string codes;
        for (const std::string& code : file->second.codes)
          codes += " " + code;
        EXPECT_TRUE(rightReason) << path << " comes out wrong, flagged for:" << codes << "\n"
                                 << run.command;
        if (want != expected.end())
          checkUnreadRanges(path, file->second, want->second, item.bytes, run.command);
      }
    }
  }
}

// A disk no tool reads, of each sort an image may hold among its volumes. Each has a name of
// its own.
D88Disk emptyDisk() {
  D88Disk disk;
  disk.name = "EMPTY";
  return disk;
}

// Tracks of eight sound sectors of 512 bytes (size code 2): no tool finds one of them.
D88Disk unreadableDisk() {
  FlatDisk flat(8, 20);
  flat.put(0, noise(8 * 20 * 1024, 77));
  D88Disk disk = flat.toD88("UNREADABLE");
  for (auto& [index, track] : disk.tracks) {
    for (SectorRecord& record : track.records) {
      record.n = 2;
      record.data.resize(512);
    }
  }
  return disk;
}

// Four tracks of eight sectors of noise: d88fat lists and writes whatever entries it makes of
// them.
D88Disk junkDisk() {
  FlatDisk flat(8, 4);
  flat.put(0, noise(8 * 4 * 1024, 4242));
  return flat.toD88("JUNK");
}

// The disks of every kind the intact images hold, and their intact bytes by every tool.
const Expected& intactExpected() {
  static const Expected expected = [] {
    Expected out;
    addIntactBytes(kGaudiTool, gaudiImage(), out);
    addIntactBytes(kFatTool, fatImage(), out);
    addIntactBytes(kBlockTool, blockImage(), out);
    return out;
  }();
  return expected;
}

// A kind's intact image with a disk of each other kind and the disks no tool reads after it.
std::vector<D88Disk> withOthers(std::vector<D88Disk> disks, const std::vector<D88Disk>& others) {
  disks.insert(disks.end(), others.begin(), others.end());
  return disks;
}

void runAgreement(const std::vector<D88Disk>& intact, const std::vector<Damage>& damages) {
  const Expected& expected = intactExpected();
  ASSERT_FALSE(expected.empty());
  for (const Damage& damage : damages) {
    std::vector<D88Disk> disks = intact;
    if (damage.disks) damage.disks(disks);
    Bytes image = buildD88(disks);
    if (damage.bytes) damage.bytes(image);
    checkImage(image, expected, {damage.what, damage.reasons, damage.damaging, damage.reachesFile});
  }
}

// ---------------------------------------------------------------------------------------------

TEST(InfoAgreementTest, EveryToolOnEveryDiskOfMixedImages) {
  // A disk of each kind and one no tool reads, in every order: each tool writes what its run
  // makes of every disk, and d88info lists it all.
  const Expected& expected = intactExpected();
  const std::vector<D88Disk> volumes = {gaudiImage()[1], fatImage()[1], blockImage()[1]};
  for (const D88Disk& odd : {emptyDisk(), unreadableDisk(), junkDisk()}) {
    std::vector<int> order = {0, 1, 2, 3};
    do {
      std::vector<D88Disk> disks;
      std::string what = "disks";
      for (int k : order) {
        disks.push_back(k < 3 ? volumes[static_cast<std::size_t>(k)] : odd);
        what += " " + disks.back().name;
      }
      checkImage(buildD88(disks), expected, {what, {}, false, false});
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(InfoAgreementTest, GaudiVolumes) {
  // BIG.DAT lies on logical sectors 24 to 43: track 4 sector 3 is logical 35.
  std::vector<Damage> damages = sectorDamage(4, 3, 1, 2);
  damages.push_back({"two entries of one name",
                     [](Disks d) { patchEntry(d, 1, 1, 1, 4, 0, bytesOf("README  TXT")); },
                     nullptr,
                     {},
                     false});
  runAgreement(withOthers(gaudiImage(), {fatImage()[0], blockImage()[0], junkDisk()}), damages);
}

TEST(InfoAgreementTest, FatVolumes) {
  // Cluster 16 (FRAG.DAT's second) is logical sector 25: track 3 sector 2. The directory's
  // second sector is track 1 sector 7.
  std::vector<Damage> damages = sectorDamage(3, 2, 1, 7);
  // The table sits in track 1 sectors 2 and 3; each entry of 12 bits.
  auto link = [](Disks d, int cluster, std::uint16_t value) {
    SectorRecord& first = recordOf(d, 1, 1, 2);
    SectorRecord& second = recordOf(d, 1, 1, 3);
    Bytes table = concat({first.data, second.data});
    setFat12Entry(table.data(), cluster, value);
    std::copy(table.begin(), table.begin() + 1024, first.data.begin());
    std::copy(table.begin() + 1024, table.end(), second.data.begin());
  };
  auto entryBytes = [](Disks d, int entry, int offset, const Bytes& bytes) {
    // Entries 0 to 31 are in track 1 sector 6.
    patchEntry(d, 1, 1, 6, entry, offset, bytes);
  };
  damages.insert(
      damages.end(),
      {
          {"a link out of range",
           [=](Disks d) { link(d, 12, 0x7FF); },
           nullptr,
           {"link-out-of-range"}},
          {"a chain ending in 0xFF8",
           [=](Disks d) { link(d, 15, 0xFF8); },
           nullptr,
           {"link-out-of-range"}},
          {"a chain looping back", [=](Disks d) { link(d, 40, 30); }, nullptr, {"chain-loop"}},
          {"a chain cut short", [=](Disks d) { link(d, 12, 0xFFF); }, nullptr, {"chain-short"}},
          {"a chain running on",
           [=](Disks d) { link(d, 21, 22); },
           nullptr,
           {"chain-long", "chain-through-free"}},
          {"a chain through a free cluster",
           [=](Disks d) { link(d, 13, 70); },
           nullptr,
           {"chain-through-free", "link-out-of-range", "chain-loop", "chain-short", "chain-long"}},
          {"two chains sharing a cluster",
           [=](Disks d) { link(d, 10, 14); },
           nullptr,
           {"cluster-shared", "chain-long"}},
          {"a first cluster out of range",
           [=](Disks d) {
             entryBytes(d, 2, 26, {0xD0, 0x07});
           },
           nullptr,
           {"start-out-of-range"}},
          {"a first cluster beyond the disk",
           [=](Disks d) {
             entryBytes(d, 2, 26, {0xC8, 0x04});
           },
           nullptr,
           {"cluster-beyond-disk", "chain-long", "chain-short", "sector-missing",
            "link-out-of-range", "chain-loop", "chain-through-free"}},
          {"a size larger than the chain",
           [=](Disks d) {
             entryBytes(d, 1, 28, {0x00, 0x10, 0, 0});
           },
           nullptr,
           {"chain-short"}},
          {"a size smaller than the chain",
           [=](Disks d) {
             entryBytes(d, 2, 28, {0x10, 0x00, 0, 0});
           },
           nullptr,
           {"chain-long"}},
          {"a size with the top bit set",
           [=](Disks d) {
             entryBytes(d, 3, 28, {0x10, 0x00, 0, 0x80});
           },
           nullptr,
           {"chain-long"}},
          {"a table sector removed",
           [](Disks d) { eraseRecord(d, 1, 1, 2); },
           nullptr,
           {"table-stale", "sector-missing", "table-short"}},
          {"two entries of one name",
           [=](Disks d) { entryBytes(d, 4, 0, bytesOf("README  TXT")); },
           nullptr,
           {},
           false},
      });
  // Disks whose d88fat entries are names of plain bytes, so that every host runs them through.
  runAgreement(withOthers(fatImage(), {blockImage()[0], emptyDisk(), unreadableDisk()}), damages);
}

TEST(InfoAgreementTest, BlockVolumes) {
  // MUSIC.BIN's blocks 10 to 25: block 11 starts on logical sector 32, track 6 sector 3.
  std::vector<Damage> damages = sectorDamage(6, 3, 2, 3);
  auto blocks = [](Disks d, int entry, const Bytes& numbers) {
    patchEntry(d, 1, 2, 1, entry, 16, numbers);
  };
  damages.insert(damages.end(),
                 {
                     {"a block beyond the disk's tracks",
                      [=](Disks d) { blocks(d, 2, {200}); },
                      nullptr,
                      {"block-beyond-tracks", "sector-missing"}},
                     {"a directory block used as data",
                      [=](Disks d) { blocks(d, 1, {1}); },
                      nullptr,
                      {"block-in-directory"}},
                     {"two files sharing a block",
                      [=](Disks d) {
                        blocks(d, 2, {2, 4});
                      },
                      nullptr,
                      {"block-shared"}},
                     {"two entries of one name",
                      [](Disks d) { patchEntry(d, 1, 2, 1, 2, 1, bytesOf("GAME    COM")); },
                      nullptr,
                      {},
                      false},
                     // GAME.COM's 300 bytes lie in block 2's first sector (track 2,
                     // sector 5): a short record that holds them all leaves the file intact.
                     {"a short record that holds a whole file",
                      [](Disks d) { recordOf(d, 1, 2, 5).data.resize(512); },
                      nullptr,
                      {},
                      true,
                      false},
                     {"a record count larger than the blocks",
                      [](Disks d) { patchEntry(d, 1, 2, 1, 1, 15, {40}); },
                      nullptr,
                      {"block-in-directory", "sector-missing", "block-shared"}},
                 });
  runAgreement(withOthers(blockImage(), {gaudiImage()[0], unreadableDisk(), fatImage()[0]}),
               damages);
}

} // namespace
