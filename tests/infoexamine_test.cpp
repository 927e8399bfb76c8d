// d88info's examination, in process: images built here, written to a file, read by examineImage,
// and the report's records checked field by field: the image's chain of disks, each disk's
// container, the kinds of volume it fits, and every file with its findings and state.
#include "examineimage.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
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
#include "imagereport.h"
#include "jsonreport.h"
#include "mapreport.h"
#include "runtool.h"

namespace {

// ---- Running the examination ----

ImageReport examineBytes(const Bytes& bytes, bool strict = false) {
  // Each call writes the bytes into a fresh temporary folder, so no case sees another's file;
  // examineImage then reads the image back by its path, as it reads any image.
  TempDir dir;
  const std::string path = dir / "image.d88";
  EXPECT_TRUE(writeBytesToFile(path, bytes));
  static D88Image image; // 64 KiB of window: kept off the stack
  ImageReport report;
  examineImage(image, path.c_str(), report, strict);
  // Every image the tests build can be opened and read whole, so a failure here lies in writing
  // the file; the cases below can check findings without first checking that the file was read.
  EXPECT_TRUE(report.opened);
  EXPECT_FALSE(report.readFailed);
  return report;
}

ImageReport examineDisks(const std::vector<D88Disk>& disks, bool strict = false) {
  // buildD88 lays the disks end to end, and a disk's index in the report is its place in this
  // vector; the checks below match disks by that index.
  return examineBytes(buildD88(disks), strict);
}

// A finding as one line: its code, where it stands (@track/sector, #record in the walk), how
// often (xN, when more than once), and its value and value2: "sector-missing@1/6 (1024, 0)".
// What the values mean by code is in finding.h; fills are 0 zeros, 1 earlier bytes, 2 nothing
// yet; the reasons of a disk's sector-missing 0 track absent, 1 no record with the ID, 2 short.
std::string findingText(const Finding& finding) {
  std::string out = codeName(finding.code);
  // A negative track, sector or record means the finding has no such place, and that part is left
  // out; an image-level finding then reads as its code and values alone, as in "no-disk (0, 0)".
  if (finding.track >= 0) out += "@" + std::to_string(finding.track);
  if (finding.sector >= 0) out += "/" + std::to_string(finding.sector);
  if (finding.record >= 0) out += "#" + std::to_string(finding.record);
  // A count of 1 writes nothing, so "bad-status@0/1#0 x2" tells of two status bytes on one track,
  // placed at the first of them.
  if (finding.count != 1) out += " x" + std::to_string(finding.count);
  return out + " (" + std::to_string(finding.value) + ", " + std::to_string(finding.value2) + ")";
}

using Findings = std::vector<std::string>;

// Keeps the report's order, so a failed comparison prints the whole list beside the expected one,
// and findings in the wrong order fail too.
Findings texts(const std::vector<Finding>& findings) {
  Findings out;
  for (const Finding& finding : findings)
    out.push_back(findingText(finding));
  return out;
}

// ---- Changing a built disk ----

template <typename Change> D88Disk changed(D88Disk disk, Change change) {
  // The disk is taken by value, so the change works on a copy, and a base disk such as plain or
  // gaudiGame() feeds many cases unchanged.
  change(disk);
  return disk;
}

// ---- Checking a report ----

// A file the report must hold (found by disk and entry), with exactly these findings.
struct FileCheck {
  // The disk's index in the image, as DiskReport::index gives it.
  int disk;
  // The directory entry number the report gives the file, not the file's place in the disk's list
  // of files.
  int entry;
  Findings findings;
  // What isDamaged must say of the file: replaced files and files not extracted carry findings yet
  // stay undamaged.
  bool damaged;
};

// One image to examine under --strict, and what its report must say; a case lists only what
// differs from a clean report.
struct ExamineCase {
  // Shown by SCOPED_TRACE when a check of the case fails.
  const char* what;
  std::vector<D88Disk> disks;
  std::vector<FileCheck> files;         // every file not listed has no finding
  std::map<int, Findings> diskFindings; // every disk not listed has none
};

void expectFindings(const ImageReport& report, const ExamineCase& test) {
  // No case builds an image that should draw a finding of its own, so any finding at image level
  // fails.
  EXPECT_EQ(texts(report.findings), Findings{}) << "the image's own findings";
  for (const DiskReport& disk : report.disks) {
    SCOPED_TRACE(testing::Message() << "disk " << disk.index);
    const auto expected = test.diskFindings.find(disk.index);
    // A disk missing from diskFindings must have no finding at all, notes included.
    EXPECT_EQ(texts(disk.findings),
              expected != test.diskFindings.end() ? expected->second : Findings{});
    for (const FileReport& file : disk.files) {
      SCOPED_TRACE(testing::Message() << "entry " << file.entry << " " << file.storedName);
      // Files are matched on disk index and entry number, so a case names a file the way the
      // report places it, whatever its order in disk.files.
      const auto check =
          std::find_if(test.files.begin(), test.files.end(), [&](const FileCheck& c) {
            return c.disk == disk.index && c.entry == file.entry;
          });
      if (check == test.files.end()) {
        EXPECT_EQ(texts(file.findings), Findings{});
        // A file no check names must be undamaged as well as free of findings.
        EXPECT_FALSE(isDamaged(file));
        continue;
      }
      EXPECT_EQ(texts(file.findings), check->findings);
      // For a listed file, both its findings, in order, and its damage must match the check.
      EXPECT_EQ(isDamaged(file), check->damaged);
    }
  }
  for (const FileCheck& check : test.files) {
    // This second pass runs the other way: each check must find its file, so a check for an entry
    // the report lacks fails instead of passing unseen. The disk index is compared first so
    // report.disks is never indexed past its end.
    const bool held =
        check.disk < static_cast<int>(report.disks.size()) &&
        std::any_of(report.disks[static_cast<std::size_t>(check.disk)].files.begin(),
                    report.disks[static_cast<std::size_t>(check.disk)].files.end(),
                    [&](const FileReport& file) { return file.entry == check.entry; });
    EXPECT_TRUE(held) << "no file at entry " << check.entry << " of disk " << check.disk;
  }
}

// Each case is examined once, checked by expectFindings, and then the image's own verdict of
// damage is compared with one worked out here from the disks' findings and the files.
void runCases(const std::vector<ExamineCase>& cases) {
  for (const ExamineCase& test : cases) {
    SCOPED_TRACE(test.what);
    // With --strict, container damage on sectors no tool reads counts as well.
    const ImageReport report = examineDisks(test.disks, true);
    // ASSERT returns from runCases itself, so a wrong disk count ends this case and every later
    // one at once.
    ASSERT_EQ(report.disks.size(), test.disks.size());
    expectFindings(report, test);
    // The image is damaged exactly when a finding of damage stands somewhere.
    bool damage = false;
    for (const DiskReport& disk : report.disks) {
      for (const Finding& finding : disk.findings)
        damage = damage || severityOf(finding.code) == Severity::Damage;
      for (const FileReport& file : disk.files)
        damage = damage || isDamaged(file);
    }
    // expectFindings has already required that the image has no findings of its own, so disks and
    // files alone decide the verdict.
    EXPECT_EQ(isDamaged(report), damage);
  }
}

// ---- The codes ----

// A section of d88info(1) that lists names in tagged paragraphs (FINDINGS, BYTE RANGES): each
// paragraph, by its name.
std::map<std::string, std::string> manualEntries(const std::string& title) {
  // Reads the whole manual page and cuts out the text from the "\n.SH title\n" heading to the next
  // ".SH". Within it, each paragraph that opens "\n.TP\n.B name" maps its name to its text. That
  // text starts at the newline that ends the name, so the checks below can look for "\n(damage" at
  // its head.
  std::map<std::string, std::string> entries;
  // D88INFO_MANUAL names the manual page's file; binary mode reads it byte for byte.
  std::FILE* file = std::fopen(D88INFO_MANUAL, "rb");
  if (file == nullptr) {
    // ADD_FAILURE fails the test but lets it run on; with the empty map, every code or kind below
    // then fails as unlisted.
    ADD_FAILURE() << "cannot open " << D88INFO_MANUAL;
    return entries;
  }
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(file);
  // The heading is matched with a newline on both sides, so a title cannot match a longer one that
  // starts the same way.
  const std::size_t start = text.find("\n.SH " + title + "\n");
  const std::size_t end = text.find("\n.SH ", start + 1);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no " << title << " section";
    return entries;
  }
  const std::string section = text.substr(start, end - start);
  const std::string head = "\n.TP\n.B ";
  // Each pass takes one tagged paragraph and then moves to the next ".TP" followed by ".B" after
  // its name. A ".TP" not followed by ".B" ends the previous entry's text but starts no entry.
  for (std::size_t at = section.find(head); at != std::string::npos;) {
    const std::size_t nameStart = at + head.size();
    const std::size_t nameEnd = section.find('\n', nameStart);
    const std::size_t next =
        std::min(section.find("\n.TP\n", nameEnd), section.find("\n.SS ", nameEnd));
    // A later paragraph of the same name overwrites the text of the earlier one.
    entries[section.substr(nameStart, nameEnd - nameStart)] =
        section.substr(nameEnd, next == std::string::npos ? std::string::npos : next - nameEnd);
    at = section.find(head, nameEnd);
  }
  return entries;
}

TEST(InfoFindingTest, TheManualListsEveryKindOfRangeWithItsValue) {
  // Walks the range kinds by number. Each kind's table entry must sit at its own index, and the
  // BYTE RANGES section must have a paragraph for it that names its JSON value key and, for a kind
  // with a source, the key "source". Then it checks the other way: the manual may list no kind the
  // table lacks.
  const std::map<std::string, std::string> manual = manualEntries("BYTE RANGES");
  std::set<std::string> names;
  for (int k = 0; k < kRangeKindCount; ++k) {
    const RangeKindInfo& info = rangeKindInfo(static_cast<RangeKind>(k));
    SCOPED_TRACE(info.name);
    // An entry that sits at another index than its kind fails here.
    EXPECT_EQ(static_cast<int>(info.kind), k);
    names.insert(info.name);
    const auto entry = manual.find(info.name);
    if (entry == manual.end()) {
      ADD_FAILURE() << "d88info(1) does not list the kind of range";
      continue;
    }
    // The list holds nullptr in place of "source" when a kind has no source; null keys are
    // skipped, so one loop covers both keys.
    for (const char* key : {info.valueName, info.hasSource ? "source" : nullptr}) {
      if (key == nullptr) continue;
      const std::string name = key;
      // A key counts as named when it stands alone on an ".I" line or starts an ".IR" line with
      // more after it.
      EXPECT_TRUE(entry->second.find("\n.I " + name + "\n") != std::string::npos ||
                  entry->second.find("\n.IR " + name + " ") != std::string::npos)
          << "the JSON key " << name << " is not named:" << entry->second;
    }
  }
  // Each paragraph must name exactly one kind, so a paragraph for a name no kind has fails.
  for (const auto& [name, text] : manual)
    EXPECT_EQ(names.count(name), 1u) << "d88info(1) lists " << name << ", which no range has";
}

TEST(InfoFindingTest, TheManualListsEveryCodeWithItsSeverityAndValues) {
  // Walks the codes by number as the range kinds are walked above. In addition, each code needs a
  // meaning, the manual's paragraph for it must open with its severity, every named value must
  // appear in the paragraph, and its text format may write only values the code names.
  const std::map<std::string, std::string> manual = manualEntries("FINDINGS");
  std::set<std::string> names;
  for (int k = 0; k < kCodeCount; ++k) {
    const CodeInfo& info = codeInfo(static_cast<Code>(k));
    SCOPED_TRACE(info.name);
    EXPECT_EQ(static_cast<int>(info.code), k);
    EXPECT_NE(std::string(info.meaning), "");
    names.insert(info.name);
    const auto entry = manual.find(info.name);
    if (entry == manual.end()) {
      ADD_FAILURE() << "d88info(1) does not list the code";
      continue;
    }
    // rfind at position 0 tests only the start, so the severity in parentheses must be the first
    // thing on the line after the name.
    const std::string severity = info.severity == Severity::Damage ? "\n(damage" : "\n(note";
    EXPECT_EQ(entry->second.rfind(severity, 0), 0u) << entry->second;
    for (const ValueInfo& value : {info.value, info.value2}) {
      // A value has a name exactly when it has a form: a name without a form, or a form without a
      // name, fails.
      EXPECT_EQ(value.name == nullptr, value.form == ValueForm::None);
      if (value.name == nullptr) continue;
      const std::string name = value.name;
      EXPECT_TRUE(entry->second.find("\n.I " + name + "\n") != std::string::npos ||
                  entry->second.find("\n.IR " + name + " ") != std::string::npos)
          << "the JSON key " << name << " is not named:" << entry->second;
    }
    // Each value the text format writes is one the code uses.
    for (const char* at = info.text; *at != '\0'; ++at) {
      if (at[0] != '%') continue;
      EXPECT_TRUE((at[1] == '1' && info.value.name != nullptr) ||
                  (at[1] == '2' && info.value2.name != nullptr))
          << info.text;
    }
  }
  for (const auto& [name, text] : manual)
    EXPECT_EQ(names.count(name), 1u) << "d88info(1) lists " << name << ", which no finding has";
  // The names of the fills and of the missing-sector reasons are pinned to these spellings; their
  // numbers 0 to 2 are the values findingText prints.
  EXPECT_STREQ(fillName(Fill::Zeros), "zeros");
  EXPECT_STREQ(fillName(Fill::EarlierBytes), "earlier-bytes");
  EXPECT_STREQ(fillName(Fill::NothingYet), "nothing-yet");
  EXPECT_STREQ(missingReasonName(MissingReason::TrackAbsent), "track-absent");
  EXPECT_STREQ(missingReasonName(MissingReason::NoSuchId), "no-such-id");
  EXPECT_STREQ(missingReasonName(MissingReason::Short), "short");
}

// ---- The image file ----

D88Disk headerOnly(const std::string& name, std::optional<std::uint32_t> size = std::nullopt) {
  // A disk of no tracks, which builds to its header alone, 688 bytes as the next test measures. A
  // size, when given, is the one the header states in place of the true size, which lets cases
  // build disks that claim more or less than they hold.
  D88Disk disk;
  disk.name = name;
  disk.sizeOverride = size;
  return disk;
}

// `count` disks of their header alone, then one that states a size of 0.
Bytes disksThenSizeZero(int count) {
  // Each header-only disk takes 688 bytes, so the size-0 disk sits at offset 688 * count.
  std::vector<D88Disk> disks(static_cast<std::size_t>(count), headerOnly("D"));
  disks.push_back(headerOnly("Z", 0));
  return buildD88(disks);
}

TEST(InfoImageTest, TellsWhatTheChainOfDisksLeavesOut) {
  const Bytes one = buildD88({headerOnly("ONE")});
  const std::int64_t header = static_cast<std::int64_t>(one.size()); // 688
  // One track of four records, so that a copy of the whole disk can be cut partway through.
  D88Disk full = headerOnly("FULL");
  full.tracks[0] = makeTrack(0, 1, 4);
  const Bytes fullDisk = buildD88({full});
  // Each case gives the file's bytes, how many disks the report must hold, the image's own
  // findings in order, and, by disk, its findings and which disk it repeats. Worked values: a
  // stated size of 5000 in a 688-byte file leaves 5000 - 688 = 4312 bytes lacking. A stated 2^31
  // leaves 2^31 - 688 lacking. In the last case disk B starts at 688 and states 2^31 - 688 bytes,
  // so the chain reaches offset 2^31, and B lacks 2^31 - 2 * 688.
  const struct {
    const char* what;
    Bytes file;
    std::int32_t diskCount;
    Findings image;
    std::map<int, Findings> disks; // every other disk has none
    std::map<int, int> repeatOf;   // every other disk repeats none
  } cases[] = {
      {"one whole disk", one, 1, {}, {}, {}},
      {"an empty file, which holds no disk", {}, 0, {"no-disk (0, 0)"}, {}, {}},
      {"bytes after the last disk, a note",
       concat({one, Bytes(100, 0xEE)}),
       1,
       {"trailing-bytes (100, 0)"},
       {},
       {}},
      {"687 bytes after it, too few for a disk",
       concat({one, Bytes(687, 0)}),
       1,
       {"trailing-bytes (687, 0)"},
       {},
       {}},
      {"687 bytes and no disk",
       Bytes(687, 0),
       0,
       {"trailing-bytes (687, 0)", "no-disk (0, 0)"},
       {},
       {}},
      {"64 disks are all read",
       buildD88(std::vector<D88Disk>(64, headerOnly("D"))),
       64,
       {},
       {},
       {}},
      {"bytes after the 64th disk, too few for a disk",
       concat({buildD88(std::vector<D88Disk>(64, headerOnly("D"))), Bytes(100, 0xEE)}),
       64,
       {"trailing-bytes (100, 0)"},
       {},
       {}},
      {"bytes after the disks beyond the 64th",
       concat({buildD88(std::vector<D88Disk>(66, headerOnly("D"))), Bytes(100, 0xEE)}),
       64,
       {"disks-beyond-64 (2, 0)", "trailing-bytes (100, 0)"},
       {},
       {}},
      {"two disks after the 64th",
       buildD88(std::vector<D88Disk>(66, headerOnly("D"))),
       64,
       {"disks-beyond-64 (2, 0)"},
       {},
       {}},
      {"a 65th disk of size 0 repeats without end",
       disksThenSizeZero(64),
       64,
       {"disks-beyond-64 (1, 1)"},
       {},
       {}},
      {"a second disk of size 0 is read again up to the 64th",
       disksThenSizeZero(1),
       64,
       {"disks-beyond-64 (1, 1)"},
       {{1, {"disk-size-zero (62, 0)"}}},
       [] {
         // Disk 1 states size 0, so the next disk starts where disk 1 does: disks 2 to 63 are disk
         // 1 read again and name it. Disk 1 tells of 62 repeats, 64 - 2; with the size-0 disk
         // first, ADiskOfSizeZeroFirstRepeatsItself gets 63.
         std::map<int, int> repeats;
         for (int d = 2; d < 64; ++d)
           repeats[d] = 1;
         return repeats;
       }()},
      {"a 64th disk of size 0 is read once",
       disksThenSizeZero(63),
       64,
       {"disks-beyond-64 (1, 1)"},
       {},
       {}},
      {"a size past the end of the file",
       buildD88({headerOnly("A", 5000)}),
       1,
       {},
       {{0, {"disk-past-end (4312, 0)"}}},
       {}},
      {"a file cut inside its second disk",
       slice(concat({fullDisk, fullDisk}), 0, fullDisk.size() + 1000),
       2,
       {},
       {{1,
         {"disk-past-end (" + std::to_string(fullDisk.size() - 1000) + ", 0)",
          "record-cut@0/1#0 (0, 0)"}}},
       {}},
      {"a size of 2^31",
       buildD88({headerOnly("A", 0x80000000u)}),
       1,
       {"offset-too-large (2147483648, 0)"},
       {{0, {"disk-past-end (" + std::to_string(0x80000000LL - header) + ", 0)"}}},
       {}},
      {"sizes that add up to 2^31",
       buildD88({headerOnly("A"), headerOnly("B", 0x80000000u - 688)}),
       2,
       {"offset-too-large (2147483648, 0)"},
       {{1, {"disk-past-end (" + std::to_string(0x80000000LL - 2 * header) + ", 0)"}}},
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const ImageReport report = examineBytes(test.file);
    // size is the length of the file itself, whatever the disks state.
    EXPECT_EQ(report.size, static_cast<std::int64_t>(test.file.size()));
    ASSERT_EQ(report.diskCount, test.diskCount);
    ASSERT_EQ(report.disks.size(), static_cast<std::size_t>(test.diskCount));
    EXPECT_EQ(texts(report.findings), test.image);
    for (const DiskReport& disk : report.disks) {
      SCOPED_TRACE(testing::Message() << "disk " << disk.index);
      const auto findings = test.disks.find(disk.index);
      EXPECT_EQ(texts(disk.findings), findings != test.disks.end() ? findings->second : Findings{});
      const auto repeat = test.repeatOf.find(disk.index);
      // -1 marks a disk read at its own offset, one that repeats no other.
      EXPECT_EQ(disk.repeatOf, repeat != test.repeatOf.end() ? repeat->second : -1);
    }
    // Only trailing bytes, a note, leave the image undamaged.
    const bool notesOnly =
        std::all_of(test.image.begin(), test.image.end(),
                    [](const auto& f) { return f.rfind("trailing-bytes", 0) == 0; }) &&
        test.disks.empty();
    EXPECT_EQ(isDamaged(report), !notesOnly);
  }
}

TEST(InfoImageTest, ADiskOfSizeZeroFirstRepeatsItself) {
  // A lone disk of size 0 at offset 0: each step to the next disk lands on offset 0 again. The
  // report therefore holds 64 disks, with disks 1 to 63 repeating disk 0, and disk 0 alone carries
  // the count of repeats.
  const ImageReport report = examineDisks({headerOnly("Z", 0)});
  ASSERT_EQ(report.disks.size(), 64u);
  EXPECT_EQ(texts(report.disks[0].findings), Findings{"disk-size-zero (63, 0)"});
  for (std::size_t d = 1; d < 64; ++d) {
    EXPECT_EQ(report.disks[d].repeatOf, 0) << d;
    EXPECT_EQ(report.disks[d].offset, 0) << d;
    EXPECT_EQ(texts(report.disks[d].findings), Findings{}) << d;
  }
  EXPECT_TRUE(isDamaged(report));
}

TEST(InfoImageTest, AnImageThatCannotBeOpenedOrRead) {
  // Neither case yields a disk: a path that does not exist fails to open, and a folder either
  // fails to open or opens and then fails to read.
  TempDir dir;
  static D88Image image;
  ImageReport report;
  const std::string missing = dir / "missing.d88";
  examineImage(image, missing.c_str(), report);
  // The report keeps the path even when opening fails.
  EXPECT_EQ(report.path, missing);
  EXPECT_FALSE(report.opened);
  EXPECT_EQ(report.diskCount, 0);
  EXPECT_TRUE(report.disks.empty());
  // A folder opens on POSIX hosts, but reading it fails.
  examineImage(image, dir.path().c_str(), report);
  EXPECT_TRUE(!report.opened || report.readFailed);
  EXPECT_TRUE(report.disks.empty());
}

// ---- The disk as a container ----

// Records R 1 to `count` of track index `track` (C track / 2, H track % 2), 1024 bytes each.
std::vector<SectorRecord> sectors(int track, int count) {
  return makeTrack(track, 1, count).records;
}

SectorRecord withCount(SectorRecord record, std::uint16_t count) {
  // Sets the count a record states. The cases below use it to end a track early, or never to end
  // it.
  record.count = count;
  return record;
}

// One disk whose tracks are given as records; `change` may set the disk's other fields.
D88Disk trackDisk(std::map<int, std::vector<SectorRecord>> tracks) {
  // Tracks are keyed by track index, and each is given only its records; every other field of the
  // disk and of each track stays as D88Disk gives it.
  D88Disk disk;
  disk.name = "TRACKS";
  for (auto& [index, records] : tracks)
    disk.tracks[index].records = std::move(records);
  return disk;
}

TEST(InfoContainerTest, FindsWhatIsWrongWithTracksAndRecords) {
  // Records R1 onward of track 0, one for each count given, stating those counts in order.
  auto counted = [](std::vector<std::uint16_t> counts) {
    // Starts from well-formed records, so the stated counts are the only thing wrong.
    std::vector<SectorRecord> records = sectors(0, static_cast<int>(counts.size()));
    for (std::size_t k = 0; k < counts.size(); ++k)
      records[k].count = counts[k];
    return records;
  };
  // Changes record k of a copy and returns the copy; nested calls change two records of one track.
  auto with = [](std::vector<SectorRecord> records, std::size_t k, auto change) {
    // k must lie within the records given; the cases pass indexes 0 to 3 of four-record tracks.
    change(records[k]);
    return records;
  };
  // More records than any track holds, each ID its own and of its nominal length; counts of
  // 0xFFFF never mark a last one.
  std::vector<SectorRecord> endless;
  for (int i = 0; i < D88Image::kMaxTrackRecords + 6; ++i) {
    // n steps up every 256 records, so R runs 0 to 255 with each size code and no ID repeats. As
    // the expected values bear out, the walk stops after 1024 records: the 1024th ends at 688 +
    // 256 * (144 + 272 + 528 + 1040) = 508592. The six records left over are of size code 4, 2064
    // bytes each with their 16-byte header, 12384 in all.
    const int n = i / 256;
    endless.push_back(
        withCount(makeSector(0, 0, i % 256, n, 128 << n, static_cast<std::uint8_t>(i)), 0xFFFF));
  }
  // Two tracks of four 1024-byte records; each record takes 16 + 1024 = 1040 bytes of the file.
  const D88Disk plain = trackDisk({{0, sectors(0, 4)}, {1, sectors(1, 4)}});
  // The size of the clean disk as built. Cases use it to place track entries at and past the
  // disk's end, and to state a size 100 bytes short, which leaves the last record of track 1 past
  // the stated end.
  const std::uint32_t plainSize = static_cast<std::uint32_t>(buildD88({plain}).size());
  // R4 of track 1, size code 3, holding 300 bytes of data. Put last on the last track, it is where
  // the file ends.
  SectorRecord cutRecord = makeSector(0, 1, 4, 3, 300, 0x44);
  cutRecord.dataLength = 1024; // the file ends 300 bytes into its data

  // In the count-0 case, the walk takes records from offset 688, 1040 bytes each. The record of
  // count 0 is the third, which ends at 688 + 3 * 1040 = 3808, so the fourth, at 3808 and 1040
  // bytes long, is reached by no walk.
  const struct {
    const char* what;
    D88Disk disk;
    Findings findings;
    std::int32_t tracksPresent;
  } cases[] = {
      {"whole tracks of whole records", plain, {}, 2},
      {"track entries beyond the disk's size and at 2^31",
       changed(plain,
               [&](D88Disk& disk) {
                 // One past the disk's end: that track is not present.
                 disk.trackEntryOverride[3] = plainSize + 1;
                 // An entry of 2^31, further past the end still; its value is printed in full,
                 // 2147483648.
                 disk.trackEntryOverride[4] = 0x80000000u;
               }),
       {"track-beyond-disk@3 (" + std::to_string(plainSize + 1) + ", 0)",
        "track-beyond-disk@4 (2147483648, 0)"},
       2},
      {"a track entry at the disk's very end is walked into the end of the file",
       changed(plain, [&](D88Disk& disk) { disk.trackEntryOverride[3] = plainSize; }),
       {"record-cut@3 (0, 0)"},
       3},
      {"records past the disk's stated end",
       changed(plain, [&](D88Disk& disk) { disk.sizeOverride = plainSize - 100; }),
       {"record-past-disk@1/4#3 (0, 0)"},
       2},
      {"a record's count disagrees with the first's",
       trackDisk({{0, counted({4, 3, 4, 4})}}),
       {"count-mismatch@0/2#1 (4, 4)"},
       1},
      {"a count of 0 ends the track early",
       trackDisk({{0, counted({4, 4, 0, 4})}}),
       // The record after the one of count 0 is track data no walk reaches.
       {"count-mismatch@0 (4, 2)", "track-unreached (3808, 1040)"},
       1},
      {"a data length that is not 128 << N",
       trackDisk({{0, with(sectors(0, 4), 1, [](SectorRecord& r) { r.data.resize(512); })}}),
       {"length-mismatch@0/2#1 (512, 1024)"},
       1},
      {"two records with one ID",
       trackDisk({{0, with(sectors(0, 4), 2, [](SectorRecord& r) { r.r = 2; })}}),
       {"duplicate-id@0/2#2 (0, 0)"},
       1},
      {"IDs whose C or H differ from the track's",
       trackDisk({{3, with(with(sectors(3, 4), 1, [](SectorRecord& r) { r.h = 0; }), 3,
                           [](SectorRecord& r) { r.c = 7; })}}),
       {"id-track-mismatch@3/2#1 x2 (1, 0)"},
       1},
      {"status bytes, counted on their track",
       trackDisk({{0, with(with(sectors(0, 4), 0, [](SectorRecord& r) { r.status = 0xA0; }), 2,
                           [](SectorRecord& r) { r.status = 0x10; })},
                  {1, with(sectors(1, 4), 3, [](SectorRecord& r) { r.status = 0x08; })}}),
       {"bad-status@0/1#0 x2 (160, 0)", "bad-status@1/4#3 (8, 0)"},
       2},
      {"a deleted-data mark",
       trackDisk({{0, with(sectors(0, 4), 1, [](SectorRecord& r) { r.deleted = 0x10; })}}),
       {"deleted-data@0/2#1 (16, 0)"},
       1},
      {"the density flag is no damage",
       trackDisk({{0, with(sectors(0, 4), 1, [](SectorRecord& r) { r.density = 0x40; })}}),
       {},
       1},
      {"a record cut by the end of the file",
       [&] {
         D88Disk disk = plain;
         // Replaces track 1's last record; the record states 1024 bytes of data but holds 300.
         disk.tracks[1].records[3] = cutRecord;
         return disk;
       }(),
       {"record-past-disk@1/4#3 (0, 0)", "record-cut@1/4#3 (0, 0)"},
       2},
      {"a header cut by the end of the file",
       changed(trackDisk({{0, counted({5, 5, 5, 5})}}),
               [](D88Disk& disk) { disk.trailer = Bytes(10, 0); }),
       {"record-cut@0 (0, 0)"},
       1},
      {"a track no count ends",
       trackDisk({{0, endless}}),
       {"track-too-long@0 (1024, 0)", "track-unreached (508592, 12384)"},
       1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // With --strict, every one of them is damage, wherever it stands.
    const ImageReport report = examineDisks({test.disk}, true);
    ASSERT_EQ(report.disks.size(), 1u);
    EXPECT_EQ(texts(report.disks[0].findings), test.findings);
    // A track entry beyond the disk does not make a track present, while an entry at the disk's
    // very end does, which is why that case counts 3.
    EXPECT_EQ(report.disks[0].tracksPresent, test.tracksPresent);
    // Under --strict every finding here is damage, so the disk is damaged exactly when it has one.
    EXPECT_EQ(isDamaged(report.disks[0]), !test.findings.empty());
  }
}

TEST(InfoContainerTest, TellsTheDisksHeaderFactsAndSectorsBySize) {
  // The first disk carries a name field too long, a set write-protect byte, and sectors of many
  // size codes; the second holds only its header, with a NUL inside its name.
  D88Disk first;
  // Nineteen characters in a name the report cuts to its first sixteen, as the expected name
  // shows.
  first.name = std::string("SIXTEEN BYTES!!!") + "cut";
  first.mediaType = 0x10;
  first.headerPatch[0x1A] = {0x10}; // write protected
  first.tracks[0] = makeTrack(0, 1, 8);
  // Track 1 holds records of size codes 0, 1, 7, 8 and 200. Sectors are counted by the N of their
  // ID: codes 0 to 7 each have a count of their own, and codes 8 and 200 go to sectorsOtherSize.
  first.tracks[1].records = {makeSector(0, 1, 1, 0, 128, 0), makeSector(0, 1, 2, 1, 256, 0),
                             makeSector(0, 1, 3, 7, 16384, 0), makeSector(0, 1, 4, 8, 0, 0),
                             makeSector(0, 1, 5, 200, 0, 0)};
  first.tracks[7] = makeTrack(7, 1, 2);
  D88Disk second;
  // The name stops at the NUL, so the bytes after it are not part of the reported name.
  second.name = std::string("TWO\0HIDDEN", 10);
  second.mediaType = 0x77;
  const Bytes firstBytes = buildD88({first});
  const ImageReport report = examineDisks({first, second});
  ASSERT_EQ(report.disks.size(), 2u);
  const DiskReport& one = report.disks[0];
  EXPECT_EQ(one.index, 0);
  EXPECT_EQ(one.offset, 0);
  EXPECT_EQ(one.name, "SIXTEEN BYTES!!!");
  EXPECT_EQ(one.mediaType, 0x10);
  EXPECT_EQ(one.writeProtect, 0x10);
  EXPECT_EQ(one.storedSize, firstBytes.size());
  EXPECT_EQ(one.tracksPresent, 3);
  // Size code 3 counts track 0's eight records and track 7's two; codes 0, 1 and 7 count one
  // record of track 1 each.
  const std::int32_t bySize[8] = {1, 1, 0, 10, 0, 0, 0, 1};
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(one.sectorsBySize[n], bySize[n]) << "size code " << n;
  EXPECT_EQ(one.sectorsOtherSize, 2);
  const DiskReport& two = report.disks[1];
  EXPECT_EQ(two.index, 1);
  // The second disk starts where the first ends and holds no tracks.
  EXPECT_EQ(two.offset, static_cast<std::int64_t>(firstBytes.size()));
  EXPECT_EQ(two.name, "TWO");
  EXPECT_EQ(two.mediaType, 0x77);
  EXPECT_EQ(two.writeProtect, 0);
  EXPECT_EQ(two.storedSize, static_cast<std::uint32_t>(kD88HeaderBytes));
  EXPECT_EQ(two.tracksPresent, 0);
}

// ---- Which kinds of volume a disk fits ----

// A boot sector of a standard FAT12 volume of 1024-byte sectors, eight to a track, two heads
// (1232 sectors); `change` damages one field of it.
Bytes bootSector() {
  // The fields sit at their standard offsets: bytes a sector at 11, sectors a cluster at 13,
  // tables at 16, root entries at 17, media at 21, heads at 26. bootWith writes over these offsets
  // in the cases below.
  Bytes boot(1024, 0);
  const std::uint8_t head[] = {
      0xEB, 0x3C, 0x90,                          // jump
      'B',  'O',  'O',  'T', 'D', 'I', 'S', 'K', // OEM name
      0x00, 0x04,                                // 1024 bytes a sector
      0x01,                                      // one sector a cluster
      0x01, 0x00,                                // one reserved sector
      0x02,                                      // two tables
      0xC0, 0x00,                                // 192 root entries
      0xD0, 0x04,                                // 1232 sectors
      0xFE,                                      // media
      0x02, 0x00,                                // two sectors a table
      0x08, 0x00,                                // eight sectors a track
      0x02, 0x00,                                // two heads
  };
  std::copy(std::begin(head), std::end(head), boot.begin());
  return boot;
}

// A FAT12 volume as a boot sector describes it: tables from logical sector 1, the root
// directory from 5, data from 11. Where d88fat looks for its table (logical 9) lie root entries.
D88Disk fatBootDisk(const Bytes& boot) {
  // One reserved sector, then two tables of two sectors, use logical 1 to 4, and 192 entries of 32
  // bytes fill six sectors, 5 to 10, so data starts at 11. Logical 1 and 3 get each table's first
  // bytes, 0xFE then two 0xFF, and logical 5 the first root entry.
  FlatDisk flat(8, 4);
  flat.put(0, boot);
  const Bytes table = {0xFE, 0xFF, 0xFF};
  flat.put(1, table);
  flat.put(3, table);
  flat.put(5, dosEntry("BOOTED", "TXT", 0x20, 0, 0, 2, 10));
  return flat.toD88("FAT BOOT");
}

Bytes bootWith(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  // Starts from the standard boot sector, so only the bytes written here differ.
  Bytes boot = bootSector();
  std::copy(bytes.begin(), bytes.end(), boot.begin() + static_cast<std::ptrdiff_t>(at));
  return boot;
}

D88Disk formattedFat(int tracks = 6) {
  // A formatted FatDisk with no files, which fits the kind "fat" in the cases below.
  FatDisk disk(tracks);
  disk.format();
  return disk.toD88("FAT");
}

TEST(InfoKindTest, NamesEveryKindTheDiskFits) {
  // Each case builds one disk and compares the kinds its report says it fits, joined by commas,
  // with the GAUDI letter byte and block folder the report gives.
  BlockDisk block;
  block.setEntry(0, volumeEntry('3'));
  FatDisk fatMedia(4);
  fatMedia.format();
  // Media byte 0xF0 in the table's first byte, in place of the 0xFE that format() leaves.
  fatMedia.table()[0] = 0xF0;
  // d88fat reads a table whatever its media byte says: one of 0x00 extracts as well as any.
  FatDisk media00(4);
  media00.format();
  media00.table()[0] = 0x00;
  FatDisk notFat2(4);
  notFat2.format();
  // The table's third byte becomes 0xFE, so this disk fits no kind.
  notFat2.table()[2] = 0xFE;
  const struct {
    const char* what;
    D88Disk disk;
    const char* fits; // "gaudi", "block", "fat", "fat-boot" in that order, comma-separated
    char letter;
    const char* blockFolder;
  } cases[] = {
      {"a GAUDI directory", GaudiDisk('B').toD88("G"), "gaudi", 'B', ""},
      {"a GAUDI directory with any letter byte", GaudiDisk('\x83').toD88("G"), "gaudi", '\x83', ""},
      {"a block volume numbered 3", block.toD88(), "block", 0, "DISK03"},
      {"a FAT12 table of media byte 0xFE", formattedFat(), "fat", 0, ""},
      {"a FAT12 table of media byte 0xF0", fatMedia.toD88("F"), "fat", 0, ""},
      {"a media byte of 0x00", media00.toD88("F"), "fat", 0, ""},
      {"a table whose third byte is not 0xFF", notFat2.toD88("F"), "", 0, ""},
      {"a standard FAT12 volume with a boot sector", fatBootDisk(bootSector()), "fat-boot", 0, ""},
      {"a boot sector of 512-byte sectors", fatBootDisk(bootWith(11, {0x00, 0x02})), "", 0, ""},
      {"a boot sector without a jump", fatBootDisk(bootWith(0, {0x00})), "", 0, ""},
      {"a short jump without its NOP", fatBootDisk(bootWith(2, {0x00})), "", 0, ""},
      {"a near jump", fatBootDisk(bootWith(0, {0xE9, 0x00, 0x00})), "fat-boot", 0, ""},
      {"three tables", fatBootDisk(bootWith(16, {3})), "", 0, ""},
      {"no sectors a cluster", fatBootDisk(bootWith(13, {0})), "", 0, ""},
      {"three sectors a cluster", fatBootDisk(bootWith(13, {3})), "", 0, ""},
      {"no root entries", fatBootDisk(bootWith(17, {0, 0})), "", 0, ""},
      {"a media byte below 0xF0 in the boot sector", fatBootDisk(bootWith(21, {0xE0})), "", 0, ""},
      {"three heads", fatBootDisk(bootWith(26, {3, 0})), "", 0, ""},
      {"a blank disk", FlatDisk(8, 4).toD88("BLANK"), "", 0, ""},
      {"a disk of no tracks", D88Disk{}, "", 0, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const ImageReport report = examineDisks({test.disk});
    ASSERT_EQ(report.disks.size(), 1u);
    const DiskReport& disk = report.disks[0];
    std::string fits;
    // The string is built from the four flags in a fixed order, so a disk that fits two kinds
    // shows both, in the order the cases write them.
    for (const auto& [holds, name] :
         {std::make_pair(disk.gaudi, "gaudi"), std::make_pair(disk.block, "block"),
          std::make_pair(disk.fat, "fat"), std::make_pair(disk.fatBoot, "fat-boot")}) {
      if (holds) fits += std::string(fits.empty() ? "" : ",") + name;
    }
    EXPECT_EQ(fits, test.fits);
    // A disk that is not GAUDI must show letter 0, and one that is not a block volume an empty
    // folder, as the cases give 0 and "".
    EXPECT_EQ(disk.gaudiLetter, static_cast<std::uint8_t>(test.letter));
    EXPECT_EQ(disk.blockFolder, test.blockFolder);
    // A fat-boot disk is none that d88fat reads: it gets no files.
    if (disk.fatBoot && !disk.fat) {
      EXPECT_TRUE(disk.files.empty());
    }
  }
}

// ---- GAUDI volumes ----

const FileReport* fileAt(const ImageReport& report, int disk, int entry) {
  // Finds a file by its entry number on one disk. The result is null when the disk index is past
  // the report's disks or no file has that entry.
  if (disk >= static_cast<int>(report.disks.size())) return nullptr;
  for (const FileReport& file : report.disks[static_cast<std::size_t>(disk)].files) {
    if (file.entry == entry) return &file;
  }
  return nullptr;
}

// A file the report holds, of this kind, folder, stored and host name, and size.
void expectNamed(const FileReport* file, VolumeKind kind, const char* folder, const char* stored,
                 const char* host, std::int64_t size) {
  // ASSERT inside a helper returns from the helper alone; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE, so a null file also stops the caller before it reads through the
  // pointer.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->kind, kind);
  EXPECT_EQ(file->folder, folder);
  EXPECT_EQ(file->storedName, stored);
  EXPECT_EQ(file->hostName, host);
  EXPECT_EQ(file->size, size);
}

std::string dateText(const FileReport& file) {
  char text[40];
  // The fields are printed as stored, with no check of range, so values such as month 0 or hour 31
  // show as they are.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", file.when.year, file.when.month,
                file.when.day, file.when.hour, file.when.minute, file.when.second);
  return text;
}

TEST(InfoGaudiTest, ReadsEachEntryAsTheToolDoes) {
  // A GAUDI disk with a plain file, a "/" name, a size with high bytes set, fields out of range, a
  // zero attribute and a label. Each file is checked for its names, size, date, attribute,
  // starting track and sector, and whether it is extracted.
  GaudiDisk disk('A', 4);
  disk.addFile(1, "README", "TXT", gaudiStart(12), patternBytes(30, 1), 0x21, dosTime(10, 30, 0),
               dosDate(1989, 7, 14));
  // A "/" in the stored name becomes "_" in the host name.
  disk.addFile(2, "A/B", "C", gaudiStart(13), patternBytes(1500, 2), 0x20);
  // The size's high bytes do not count: 0x10010 is 16 bytes.
  disk.setSlot(3, dosEntry("BIG", "DAT", 0x27, 0, 0, gaudiStart(15), 0x10010));
  // Fields out of range stay as stored: month 0, hour 31, 62 seconds.
  disk.setSlot(4,
               dosEntry("ODD", "", 0x20, static_cast<std::uint16_t>(31 << 11 | 31),
                        static_cast<std::uint16_t>(10 << 9 | 31) /* month 0 */, gaudiStart(16), 5));
  // Attribute byte 0 and size 0: still a file, extracted with no bytes.
  disk.setSlot(5, dosEntry("\x83Q\x81[\x83\x80", "DAT", 0x00, 0, 0, gaudiStart(23), 0));
  // Attribute 0x08, a volume label: listed but not extracted.
  disk.setSlot(6, dosEntry("LABEL", "", 0x08, 0, 0, 0, 0));
  const ImageReport report = examineDisks({disk.toD88("GAUDI A")});
  ASSERT_EQ(report.disks.size(), 1u);
  ASSERT_TRUE(report.disks[0].gaudi);
  EXPECT_EQ(report.disks[0].gaudiLetter, 'A');
  // Starts are in logical sectors, eight to a track: 12 is track 1 sector 5, 13 is sector 6, 15 is
  // sector 8, 16 is track 2 sector 1, and 23 is track 2 sector 8. Entries with no time or date
  // show the zero fields of a date of 0.
  const struct {
    int slot;
    const char* stored;
    const char* host;
    std::int64_t size;
    const char* date;
    std::uint8_t attr;
    int track, sector;
    bool extracted;
  } files[] = {
      {1, "README.TXT", "README.TXT", 30, "1989/07/14 10:30:00", 0x21, 1, 5, true},
      {2, "A/B.C", "A_B.C", 1500, "1980/00/00 00:00:00", 0x20, 1, 6, true},
      {3, "BIG.DAT", "BIG.DAT", 16, "1980/00/00 00:00:00", 0x27, 1, 8, true},
      {4, "ODD", "ODD", 5, "1990/00/31 31:00:62", 0x20, 2, 1, true},
      {5, "\x83Q\x81[\x83\x80.DAT", "\x83Q\x81[\x83\x80.DAT", 0, "1980/00/00 00:00:00", 0x00, 2, 8,
       true},
      {6, "LABEL", "LABEL", 0, "1980/00/00 00:00:00", 0x08, 1, 2, false},
  };
  // Every slot set above makes a file, the label included, so there are six.
  ASSERT_EQ(report.disks[0].files.size(), sizeof files / sizeof files[0]);
  for (const auto& expected : files) {
    SCOPED_TRACE(expected.stored);
    const FileReport* file = fileAt(report, 0, expected.slot);
    ASSERT_NO_FATAL_FAILURE(
        expectNamed(file, VolumeKind::Gaudi, "000", expected.stored, expected.host, expected.size));
    EXPECT_TRUE(file->dated);
    EXPECT_EQ(dateText(*file), expected.date);
    EXPECT_EQ(file->attr, expected.attr);
    EXPECT_EQ(file->track, expected.track);
    EXPECT_EQ(file->sector, expected.sector);
    EXPECT_EQ(file->extracted, expected.extracted);
    // GAUDI files have neither a cluster chain nor a block list.
    EXPECT_TRUE(file->clusters.empty());
    EXPECT_TRUE(file->blocks.empty());
  }
  // In directory order.
  EXPECT_EQ(report.disks[0].files[0].entry, 1);
  EXPECT_EQ(report.disks[0].files[5].entry, 6);
}

// A GAUDI disk (letter A, tracks 0 to 3) with GAME.COM in slot 1: 3000 bytes from logical
// sector 12, that is track 1, sectors 5, 6 and 7 (952 bytes of the last).
D88Disk gaudiGame() {
  GaudiDisk disk('A', 4);
  disk.addFile(1, "GAME", "COM", gaudiStart(12), patternBytes(3000, 1));
  return disk.toD88("GAUDI A");
}

// LONG.DAT in slot 1: 3000 bytes from logical sector 15, track 1 sector 8 and track 2 sectors
// 1 and 2.
D88Disk gaudiAcross() {
  GaudiDisk disk('A', 4);
  disk.addFile(1, "LONG", "DAT", gaudiStart(15), patternBytes(3000, 2));
  return disk.toD88("GAUDI A");
}

// Entries of the given names in slots 1, 2, ..., each 10 bytes at logical sector 12, with the
// attributes given (0x20 where none is).
D88Disk gaudiNames(const std::vector<std::string>& names, std::vector<std::uint8_t> attrs = {}) {
  GaudiDisk disk('A', 4);
  for (std::size_t k = 0; k < names.size(); ++k) {
    // "A.TXT" is A and TXT; "." and ".." are names of their own.
    const std::size_t dot = names[k].find('.', 1);
    const std::string base = names[k].substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : names[k].substr(dot + 1);
    // Every entry starts at logical 12 and holds 10 bytes, so the entries differ only by name and
    // attribute.
    disk.setSlot(static_cast<int>(k) + 1,
                 dosEntry(base, ext, k < attrs.size() ? attrs[k] : 0x20, 0, 0, gaudiStart(12), 10));
  }
  return disk.toD88("GAUDI A");
}

// Each case changes gaudiGame(), gaudiAcross() or a list of names, and says what d88vol would
// write wrong. A file's sector-missing tells from which byte of the file bytes are lost, and their
// fill. The disk's own sector-missing tells the reason and, for a short record, how many bytes it
// holds: (2, 500) is short, with 500 bytes.
TEST(InfoGaudiTest, FindsWhatD88volWouldWriteWrong) {
  // Sector 6 of track 1 is GAME.COM's second, and track 2 sector 1 is LONG.DAT's second, so both
  // lose bytes from byte 1024. In replaced (0, 3), the values are the disk and entry of the later
  // file. A status byte or deleted mark on a sector of a file shows on both the file and the disk.
  runCases({
      {"every sector of the file is there", {gaudiGame()}, {}, {}},
      {"a missing sector: zero bytes from its first byte on",
       {changed(gaudiGame(), [](D88Disk& d) { dropSector(d, 1, 6); })},
       {{0, 1, {"sector-missing@1/6 (1024, 0)"}, true}},
       {{0, {"sector-missing@1/6 (1, 0)"}}}},
      {"the file's second track absent",
       {changed(gaudiAcross(), [](D88Disk& d) { d.tracks.erase(2); })},
       {{0, 1, {"sector-missing@2/1 (1024, 0)"}, true}},
       {{0, {"sector-missing@2/1 (0, 0)"}}}},
      {"a track whose entry lies beyond the disk counts as absent",
       {changed(gaudiAcross(), [](D88Disk& d) { d.trackEntryOverride[2] = 0x7FFFFFF0; })},
       {{0, 1, {"sector-missing@2/1 (1024, 0)"}, true}},
       // Track 2's records stand where its entry no longer points.
       {{0,
         {"track-beyond-disk@2 (2147483632, 0)", "track-unreached (17328, 8320)",
          "sector-missing@2/1 (0, 0)"}}}},
      {"the same with an entry of 2^31",
       {changed(gaudiAcross(), [](D88Disk& d) { d.trackEntryOverride[2] = 0x80000000u; })},
       {{0, 1, {"sector-missing@2/1 (1024, 0)"}, true}},
       {{0,
         {"track-beyond-disk@2 (2147483648, 0)", "track-unreached (17328, 8320)",
          "sector-missing@2/1 (0, 0)"}}}},
      {"a record shorter than asked: zeros from its first byte, as d88vol writes (it clears "
       "what a short record copied)",
       {changed(gaudiGame(), [](D88Disk& d) { sectorOf(d, 1, 6).data.resize(500); })},
       {{0, 1, {"sector-missing@1/6 (1024, 0)"}, true}},
       {{0, {"length-mismatch@1/6#5 (500, 1024)", "sector-missing@1/6#5 (2, 500)"}}}},
      {"a last record that gives all that is asked of it",
       {changed(gaudiGame(), [](D88Disk& d) { sectorOf(d, 1, 7).data.resize(952); })},
       {},
       {{0, {"length-mismatch@1/7#6 (952, 1024)"}}}},
      {"a status byte on a sector of the file",
       {changed(gaudiGame(), [](D88Disk& d) { sectorOf(d, 1, 6).status = 0x08; })},
       {{0, 1, {"bad-status@1/6#5 (8, 0)"}, true}},
       {{0, {"bad-status@1/6#5 (8, 0)"}}}},
      {"a deleted-data mark on a sector of the file",
       {changed(gaudiGame(), [](D88Disk& d) { sectorOf(d, 1, 5).deleted = 0x10; })},
       {{0, 1, {"deleted-data@1/5#4 (16, 0)"}, true}},
       {{0, {"deleted-data@1/5#4 (16, 0)"}}}},
      {"a status byte on a sector no file uses damages the disk alone",
       {changed(gaudiGame(), [](D88Disk& d) { sectorOf(d, 3, 2).status = 0x20; })},
       {},
       {{0, {"bad-status@3/2#1 (32, 0)"}}}},
      {"a volume label and a directory are not read, so a missing sector is nothing to them",
       {[] {
         // Slot 1 is a label and slot 2 a directory, both starting at logical 40, beyond the four
         // tracks. Neither is read, so neither draws a sector-missing.
         GaudiDisk disk('A', 4);
         disk.setSlot(1, dosEntry("LABEL", "", 0x08, 0, 0, gaudiStart(40), 0));
         disk.setSlot(2, dosEntry("SUB", "", 0x10, 0, 0, gaudiStart(40), 1000));
         return disk.toD88("GAUDI A");
       }()},
       {{0, 1, {"not-extracted (0, 0)"}, false}, {0, 2, {"not-extracted (0, 0)"}, false}},
       {}},
      {"names the host refuses",
       {gaudiNames({".", "..", ""})},
       {{0, 1, {"name-refused (0, 0)"}, true},
        {0, 2, {"name-refused (0, 0)"}, true},
        {0, 3, {"name-refused (0, 0)"}, true}},
       {}},
      {"a later entry of the same name replaces the file",
       {gaudiNames({"A.TXT", "B.TXT", "A.TXT"})},
       {{0, 1, {"replaced (0, 3)"}, false}},
       {}},
      {"names alike after the \"/\" rule are one file",
       {gaudiNames({"A/B", "A_B"})},
       {{0, 1, {"replaced (0, 2)"}, false}},
       {}},
      {"names that differ in case are two files", {gaudiNames({"a", "A"})}, {}, {}},
      {"a volume label of the same name replaces nothing",
       {gaudiNames({"A.TXT", "A.TXT"}, {0x20, 0x08})},
       {{0, 2, {"not-extracted (0, 0)"}, false}},
       {}},
      {"refused names replace nothing",
       {gaudiNames({".", "."})},
       {{0, 1, {"name-refused (0, 0)"}, true}, {0, 2, {"name-refused (0, 0)"}, true}},
       {}},
      {"with -d a later disk's file replaces the file",
       {gaudiNames({"A.TXT", "B.TXT"}), gaudiNames({"C.TXT", "A.TXT"})},
       {{0, 1, {"replaced-with-d (1, 2)"}, false}},
       {}},
      {"a file replaced on its disk is not said to be replaced again with -d",
       {gaudiNames({"A.TXT", "A.TXT"}), gaudiNames({"A.TXT"})},
       {{0, 1, {"replaced (0, 2)"}, false}, {0, 2, {"replaced-with-d (1, 1)"}, false}},
       {}},
      {"directory sectors the disk lacks",
       {changed(gaudiGame(), [](D88Disk& d) { dropSector(d, 1, 3); })},
       {},
       {{0, {"directory-short (2048, 0)", "sector-missing@1/3 (1, 0)"}}}},
  });
}

// ---- FAT12 volumes ----

// A formatted FAT12 disk of `tracks` tracks (6: clusters up to 38) with files given by their
// directory entry, chain and size; data bytes are not needed to judge a chain.
struct FatFile {
  // The directory entry the file is written to.
  int entry;
  std::string name;
  std::string ext;
  std::vector<int> chain; // linked in this order to the marker; the first is the start
  // The size the entry states. It need not agree with the chain, which is how the chain-short and
  // chain-long cases are built.
  std::uint32_t size;
  // 0x20 unless a case gives another: 0x08 for a volume label, 0x10 for a directory.
  std::uint8_t attr = 0x20;
};

// Every entry gets one fixed time and date, which ReadsEachEntryAndItsChainAsTheToolDoes expects
// of each file. A file with an empty chain gets start cluster 0 and sets no link.
FatDisk fatVolume(const std::vector<FatFile>& files, int tracks = 6) {
  FatDisk disk(tracks);
  disk.format();
  for (const FatFile& file : files) {
    disk.setEntry(file.entry,
                  dosEntry(file.name, file.ext, file.attr, dosTime(14, 2, 10), dosDate(1992, 3, 1),
                           static_cast<std::uint16_t>(file.chain.empty() ? 0 : file.chain.front()),
                           file.size));
    if (!file.chain.empty()) disk.setChain(file.chain);
  }
  return disk;
}

template <typename Change> D88Disk fatD88(const std::vector<FatFile>& files, Change change) {
  // The change works on the FatDisk before it is built, so cases can rewrite single table links.
  FatDisk disk = fatVolume(files);
  change(disk);
  return disk.toD88("FAT");
}

D88Disk fatD88(const std::vector<FatFile>& files) {
  // The same, with no change to the volume.
  return fatD88(files, [](FatDisk&) {});
}

TEST(InfoFatTest, ReadsEachEntryAndItsChainAsTheToolDoes) {
  // Entry 0 is a label, entry 2 a chain out of disk order, entry 3 a "/" in its name, entry 4 an
  // empty file and entry 5 a directory with no chain.
  FatDisk disk = fatVolume({{0, "SAMPLE", "FAT", {}, 0, 0x08},
                            {1, "README", "DOC", {10}, 22},
                            {2, "FRAG", "DAT", {20, 16, 30, 17}, 3500},
                            {3, "A/B", "", {11, 12}, 2048},
                            {4, "EMPTY", "", {}, 0},
                            {5, "SAVE", "", {}, 0, 0x10}});
  const ImageReport report = examineDisks({disk.toD88("FAT")});
  ASSERT_EQ(report.disks.size(), 1u);
  ASSERT_TRUE(report.disks[0].fat);
  // clusters lists the chain as the report follows it, in link order, not sorted.
  const struct {
    int entry;
    const char* stored;
    const char* host;
    std::int64_t size;
    std::uint8_t attr;
    std::vector<std::uint16_t> clusters;
    bool extracted;
  } files[] = {
      {0, "SAMPLE.FAT", "SAMPLE.FAT", 0, 0x08, {}, false},
      {1, "README.DOC", "README.DOC", 22, 0x20, {10}, true},
      {2, "FRAG.DAT", "FRAG.DAT", 3500, 0x20, {20, 16, 30, 17}, true},
      {3, "A/B", "A_B", 2048, 0x20, {11, 12}, true},
      {4, "EMPTY", "EMPTY", 0, 0x20, {}, true},
      {5, "SAVE", "SAVE", 0, 0x10, {}, false},
  };
  ASSERT_EQ(report.disks[0].files.size(), sizeof files / sizeof files[0]);
  for (const auto& expected : files) {
    SCOPED_TRACE(expected.stored);
    const FileReport* file = fileAt(report, 0, expected.entry);
    ASSERT_NO_FATAL_FAILURE(
        expectNamed(file, VolumeKind::Fat, "000", expected.stored, expected.host, expected.size));
    EXPECT_TRUE(file->dated);
    EXPECT_EQ(dateText(*file), "1992/03/01 14:02:10");
    EXPECT_EQ(file->attr, expected.attr);
    EXPECT_EQ(file->clusters, expected.clusters);
    // The label and the directory are listed but not extracted; the empty file is extracted and
    // has no cluster.
    EXPECT_EQ(file->extracted, expected.extracted);
    EXPECT_TRUE(file->blocks.empty());
    // Not being extracted is no damage: every file here is undamaged.
    EXPECT_EQ(isDamaged(*file), false);
  }
}

TEST(InfoFatTest, FindsWhatD88fatWouldWriteWrong) {
  // A.DAT on cluster 20, that is logical sector 29: track 3, sector 6 (position 5 of its track).
  const std::vector<FatFile> one = {{0, "A", "DAT", {20}, 100}};
  // Clusters hold 1024 bytes, so 3000 bytes need 3, and a one-cluster chain gives chain-short (1,
  // 3). setLink(11, 0) sends the chain through a free cluster to cluster 0, which is reserved.
  // With setLink(20, 11), B's chain joins A's at cluster 11: each file's cluster-shared names
  // cluster 11 and the other's entry. In replaced and replaced-with-d, the values are the disk and
  // the entry of the later file.
  runCases({
      {"chains in and out of disk order",
       {fatD88({{0, "A", "", {10, 11}, 2000}, {1, "B", "", {20, 16, 30, 17}, 3500}})},
       {},
       {}},
      {"a link out of range",
       {fatD88({{0, "A", "", {10}, 3000}}, [](FatDisk& d) { d.setLink(10, 0xFF7); })},
       {{0, 0, {"link-out-of-range (4087, 0)"}, true}},
       {}},
      {"a chain that comes back to a cluster",
       {fatD88({{0, "A", "", {10, 11}, 5000}}, [](FatDisk& d) { d.setLink(11, 10); })},
       {{0, 0, {"chain-loop (10, 0)"}, true}},
       {}},
      {"a first cluster out of range",
       {fatD88({{0, "A", "", {1231}, 100}})},
       {{0, 0, {"start-out-of-range (1231, 0)"}, true}},
       {}},
      {"a chain shorter than the size",
       {fatD88({{0, "A", "", {10}, 3000}})},
       {{0, 0, {"chain-short (1, 3)"}, true}},
       {}},
      {"a chain longer than the size",
       {fatD88({{0, "A", "", {10, 11, 12}, 1000}})},
       {{0, 0, {"chain-long (2048, 1000)"}, true}},
       {}},
      {"a chain one cluster longer than a size of whole clusters writes the size",
       {fatD88({{0, "A", "", {10, 11, 12}, 2048}})},
       {{0, 0, {"chain-long (2048, 2048)"}, true}},
       {}},
      {"a chain of just the clusters a size of whole clusters needs",
       {fatD88({{0, "A", "", {10, 11}, 2048}})},
       {},
       {}},
      {"a chain through a free cluster leads to cluster 0",
       {fatD88({{0, "A", "", {10, 11}, 5000}}, [](FatDisk& d) { d.setLink(11, 0); })},
       {{0,
         0,
         {"link-out-of-range (4094, 0)", "chain-through-free (11, 0)", "cluster-reserved (0, 0)"},
         true}},
       {}},
      {"two chains that join share a cluster",
       {fatD88({{0, "A", "", {10, 11, 12}, 3000}, {1, "B", "", {20}, 3000}},
               [](FatDisk& d) { d.setLink(20, 11); })},
       {{0, 0, {"cluster-shared (11, 1)"}, true}, {0, 1, {"cluster-shared (11, 0)"}, true}},
       {}},
      {"a cluster of the directory's own sectors",
       {fatD88({{0, "A", "", {5}, 100}})},
       {{0, 0, {"cluster-reserved (5, 0)"}, true}},
       {}},
      {"a cluster past the disk's last sector",
       {fatD88({{0, "A", "", {1223}, 100}})},
       {{0, 0, {"cluster-beyond-disk (1223, 0)"}, true}},
       {}},
      {"a cluster on a track the disk lacks",
       {fatD88({{0, "A", "", {100}, 100}})},
       {{0, 0, {"sector-missing@13/6 (0, 2)"}, true}},
       {{0, {"sector-missing@13/1 (0, 0)"}}}},
      {"a short record that holds every byte of the file: d88fat writes it whole",
       {changed(fatD88(one), [](D88Disk& d) { sectorOf(d, 3, 6).data.resize(512); })},
       {},
       {{0, {"length-mismatch@3/6#5 (512, 1024)", "sector-missing@3/6#5 (2, 512)"}}}},
      {"a short record that holds part of the file: missing after its bytes",
       {changed(fatD88({{0, "A", "DAT", {20}, 1000}}),
                [](D88Disk& d) { sectorOf(d, 3, 6).data.resize(512); })},
       {{0, 0, {"sector-missing@3/6 (512, 2)"}, true}},
       {{0, {"length-mismatch@3/6#5 (512, 1024)", "sector-missing@3/6#5 (2, 512)"}}}},
      {"a status byte on a sector of the file",
       {changed(fatD88(one), [](D88Disk& d) { sectorOf(d, 3, 6).status = 0x40; })},
       {{0, 0, {"bad-status@3/6#5 (64, 0)"}, true}},
       {{0, {"bad-status@3/6#5 (64, 0)"}}}},
      {"a deleted-data mark on a sector of the file",
       {changed(fatD88(one), [](D88Disk& d) { sectorOf(d, 3, 6).deleted = 0x10; })},
       {{0, 0, {"deleted-data@3/6#5 (16, 0)"}, true}},
       {{0, {"deleted-data@3/6#5 (16, 0)"}}}},
      {"a volume label and a directory are listed, not written",
       {fatD88({{0, "LABEL", "", {}, 0, 0x08}, {1, "SUB", "", {40}, 1000, 0x10}})},
       {{0, 0, {"not-extracted (0, 0)"}, false}, {0, 1, {"not-extracted (0, 0)"}, false}},
       {}},
      {"a name the host refuses",
       {fatD88({{0, "..", "", {10}, 100}})},
       {{0, 0, {"name-refused (0, 0)"}, true}},
       {}},
      {"a later entry of the same name",
       {fatD88({{0, "A", "", {10}, 100}, {1, "A", "", {11}, 100}})},
       {{0, 0, {"replaced (0, 1)"}, false}},
       {}},
      {"with -d a later disk's file of the same name",
       {fatD88({{0, "A", "", {10}, 100}}),
        fatD88({{0, "B", "", {10}, 100}, {1, "A", "", {11}, 100}})},
       {{0, 0, {"replaced-with-d (1, 1)"}, false}},
       {}},
  });
}

TEST(InfoFatTest, FollowsWhatEarlierDisksLeftInTheBuffers) {
  // A.DAT on cluster 20 (track 3, sector 6), B.DAT on clusters 681 and 682, on disks of 88
  // tracks. d88fat never clears its buffers: what a later disk does not deliver, an earlier
  // disk's bytes stand for.
  const std::vector<FatFile> files = {{0, "A", "DAT", {20}, 100},
                                      {1, "B", "DAT", {681, 682}, 2000}};
  // With 88 tracks, clusters 681 and 682, logical 690 and 691, lie on track 86, sectors 3 and 4.
  const D88Disk whole = fatVolume(files, 88).toD88("FAT");
  // A copy of the whole disk with each given (track, R) sector dropped.
  auto lacking = [&whole](std::vector<std::pair<int, int>> sectors) {
    D88Disk disk = whole;
    for (const auto& [track, r] : sectors)
      dropSector(disk, track, r);
    return disk;
  };
  // Disk 1 writes the same names: with -d disk 0's files are replaced.
  const FileCheck replacedA = {0, 0, {"replaced-with-d (1, 0)"}, false};
  const FileCheck replacedB = {0, 1, {"replaced-with-d (1, 1)"}, false};
  // Table entries are 12 bits wide, so one 1024-byte sector holds entries 0 to 681 whole; entry
  // 682 starts at byte 1023 and ends in the second sector. Dropping track 1 sector 3 therefore
  // leaves B.DAT's chain stale from 682 on. Dropping both table sectors leaves every chain stale
  // from its first cluster, 20 and 681.
  runCases({
      {"a sector no disk before delivered: zero bytes",
       {lacking({{3, 6}})},
       {{0, 0, {"sector-missing@3/6 (0, 2)"}, true}},
       {{0, {"sector-missing@3/6 (1, 0)"}}}},
      {"a sector an earlier disk delivered: its bytes",
       {whole, lacking({{3, 6}})},
       {replacedA, replacedB, {1, 0, {"sector-missing@3/6 (0, 1)"}, true}},
       {{1, {"sector-missing@3/6 (1, 0)"}}}},
      {"a sector the earlier disk lacked too: zero bytes",
       {lacking({{3, 6}}), lacking({{3, 6}})},
       {{0, 0, {"sector-missing@3/6 (0, 2)", "replaced-with-d (1, 0)"}, true},
        replacedB,
        {1, 0, {"sector-missing@3/6 (0, 2)"}, true}},
       {{0, {"sector-missing@3/6 (1, 0)"}}, {1, {"sector-missing@3/6 (1, 0)"}}}},
      {"a sector the earlier disk gave in part: its part",
       {changed(whole, [](D88Disk& d) { sectorOf(d, 3, 6).data.resize(50); }), lacking({{3, 6}})},
       {{0, 0, {"sector-missing@3/6 (50, 2)", "replaced-with-d (1, 0)"}, true},
        replacedB,
        {1, 0, {"sector-missing@3/6 (0, 1)"}, true}},
       {{0, {"length-mismatch@3/6#5 (50, 1024)", "sector-missing@3/6#5 (2, 50)"}},
        {1, {"sector-missing@3/6 (1, 0)"}}}},
      {"a table the disk lacks: the earlier disk's",
       {whole, lacking({{1, 2}, {1, 3}})},
       {replacedA,
        replacedB,
        {1, 0, {"table-stale (20, 0)"}, true},
        {1, 1, {"table-stale (681, 0)"}, true}},
       {{1, {"table-short (0, 0)", "sector-missing@1/2 (1, 0)"}}}},
      {"the table's second sector lacking: entries from 682 on are the earlier disk's",
       {whole, lacking({{1, 3}})},
       {replacedA, replacedB, {1, 1, {"table-stale (682, 0)"}, true}},
       {{1, {"table-short (1024, 0)", "sector-missing@1/3 (1, 0)"}}}},
      {"a directory the disk lacks: the earlier disk's entries",
       {whole, changed(fatVolume({{0, "NEW", "DAT", {20}, 100}, files[1]}, 88).toD88("FAT"),
                       [](D88Disk& d) { dropSector(d, 1, 6); })},
       {replacedA,
        replacedB,
        {1, 0, {"entry-stale (0, 0)"}, true},
        {1, 1, {"entry-stale (0, 0)"}, true}},
       {{1, {"directory-short (0, 1)", "sector-missing@1/6 (1, 0)"}}}},
  });
}

// ---- Block volumes ----

// A block volume of `tracks` tracks (12: blocks 0 to 24) whose entry 0 names folder DISK0n by
// `folder`, with `change` adding its files.
template <typename Change> D88Disk blockVolume(Change change, char folder = '1', int tracks = 12) {
  BlockDisk disk(tracks);
  // Entry 0 is the volume entry, whose byte names the folder DISK0 followed by that byte; two
  // disks with one byte write into one folder.
  disk.setEntry(0, volumeEntry(static_cast<std::uint8_t>(folder)));
  change(disk);
  return disk.toD88("BLOCK");
}

// An entry of `records` 128-byte records in `blocks`, whether or not the blocks are on the disk.
BlockEntry blockFile(const std::string& name, std::uint8_t records,
                     std::vector<std::uint8_t> blocks, std::uint8_t extent = 0) {
  // Every entry gets the extension DAT. The size follows recordCount in 128-byte records, so 16
  // records are 2048 bytes, the two sectors of one block.
  BlockEntry entry;
  entry.name = name;
  entry.ext = "DAT";
  entry.recordCount = records;
  entry.blocks = std::move(blocks);
  entry.extent = extent;
  return entry;
}

TEST(InfoBlockTest, ReadsEachEntryAsTheToolDoes) {
  // A block volume with a plain file, an entry of no records, a "/" name and a file of 255
  // records. Each file is checked for its folder, names, size and blocks; block files carry no
  // date.
  const D88Disk disk = blockVolume([](BlockDisk& d) {
    // addFile writes 5000 bytes into blocks 2 to 4; the report gives 5120, forty whole records.
    d.addFile(1, "GAME", "COM", patternBytes(5000, 1), {2, 3, 4});
    // No records: this entry makes no file.
    d.setEntry(2, blockFile("EMPTY", 0, {5}));
    d.setEntry(3, blockFile("A/B", 1, {6}));
    // 255 records, 255 * 128 = 32640 bytes, over sixteen blocks.
    d.addFile(4, "MUSIC", "BIN", patternBytes(255 * 128, 3),
              {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
  });
  const ImageReport report = examineDisks({disk});
  ASSERT_EQ(report.disks.size(), 1u);
  ASSERT_TRUE(report.disks[0].block);
  EXPECT_EQ(report.disks[0].blockFolder, "DISK01");
  const struct {
    int entry;
    const char* stored;
    const char* host;
    std::int64_t size;
    std::vector<std::uint8_t> blocks;
  } files[] = {
      {1, "GAME.COM", "GAME.COM", 5120, {2, 3, 4}},
      {3, "A/B.DAT", "A_B.DAT", 128, {6}},
      {4,
       "MUSIC.BIN",
       "MUSIC.BIN",
       32640,
       {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  // Entry 0 (no records) and entry 2 (no records) make no file.
  ASSERT_EQ(report.disks[0].files.size(), sizeof files / sizeof files[0]);
  for (const auto& expected : files) {
    SCOPED_TRACE(expected.stored);
    const FileReport* file = fileAt(report, 0, expected.entry);
    ASSERT_NO_FATAL_FAILURE(expectNamed(file, VolumeKind::Block, "DISK01", expected.stored,
                                        expected.host, expected.size));
    EXPECT_FALSE(file->dated);
    EXPECT_TRUE(file->extracted);
    EXPECT_EQ(file->blocks, expected.blocks);
    EXPECT_TRUE(file->clusters.empty());
    // A clean volume: no file has a finding.
    EXPECT_EQ(texts(file->findings), Findings{});
  }
}

// Each case builds block volumes with one fault in their block lists, sectors or names, and says
// what d88cpm would write wrong. Sixteen records fill one block, both its sectors, while eight
// records, 1024 bytes, lie in sector 1 alone, so a fault on sector 2 of block 5 is nothing to such
// a file.
TEST(InfoBlockTest, FindsWhatD88cpmWouldWriteWrong) {
  // Block 5 starts on track 4, sector 1, and runs on to sector 2.
  runCases({
      {"blocks all on the disk",
       {blockVolume([](BlockDisk& d) {
         // Five thousand bytes in blocks 2 to 4, all present.
         d.addFile(1, "GAME", "COM", patternBytes(5000, 1), {2, 3, 4});
       })},
       {},
       {}},
      {"a block beyond the disk's tracks",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("FAR", 16, {30})); })},
       {{0, 1, {"block-beyond-tracks (30, 14)", "sector-missing@14/1 (0, 2)"}, true}},
       {{0, {"sector-missing@14/1 (0, 0)"}}}},
      {"a block from sector 5 of the last track on",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("EDGE", 16, {22})); }, '1', 11)},
       {{0, 1, {"block-beyond-tracks (22, 10)", "sector-missing@11/1 (1024, 2)"}, true}},
       {{0, {"sector-missing@11/1 (0, 0)"}}}},
      {"a directory block used as data",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("DIR", 16, {1})); })},
       {{0, 1, {"block-in-directory (1, 0)"}, true}},
       {}},
      {"a block two files use",
       {blockVolume([](BlockDisk& d) {
         // Block 3 is in both lists: each file's finding names block 3 and the other file's entry.
         d.setEntry(1, blockFile("A", 32, {2, 3}));
         d.setEntry(2, blockFile("B", 32, {3, 4}));
       })},
       {{0, 1, {"block-shared (3, 2)"}, true}, {0, 2, {"block-shared (3, 1)"}, true}},
       {}},
      {"a missing sector keeps what an earlier file left",
       {changed(blockVolume([](BlockDisk& d) {
                  // A fills blocks 2 and 3, and their bytes stay in the buffer. B's block 5 lacks
                  // its first sector, so B gets A's leftover bytes there, fill 1, from B's byte 0.
                  d.setEntry(1, blockFile("A", 32, {2, 3}));
                  d.setEntry(2, blockFile("B", 16, {5}));
                }),
                [](D88Disk& d) { dropSector(d, 4, 1); })},
       {{0, 2, {"sector-missing@4/1 (0, 1)"}, true}},
       {{0, {"sector-missing@4/1 (1, 0)"}}}},
      {"a missing sector no earlier file filled",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 16, {5})); }),
                [](D88Disk& d) { dropSector(d, 4, 1); })},
       {{0, 1, {"sector-missing@4/1 (0, 2)"}, true}},
       {{0, {"sector-missing@4/1 (1, 0)"}}}},
      {"an earlier file that filled less of the buffer",
       {changed(blockVolume([](BlockDisk& d) {
                  // A fills one block, 2048 bytes. B's second block, 5, starts at B's byte 2048,
                  // past anything A left, so its lost bytes have fill 2.
                  d.setEntry(1, blockFile("A", 16, {2}));
                  d.setEntry(2, blockFile("B", 32, {3, 5}));
                }),
                [](D88Disk& d) { dropSector(d, 4, 1); })},
       {{0, 2, {"sector-missing@4/1 (2048, 2)"}, true}},
       {{0, {"sector-missing@4/1 (1, 0)"}}}},
      {"a file of an earlier disk filled the buffer",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("A", 16, {2})); }),
        changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 16, {5})); }, '2'),
                [](D88Disk& d) { dropSector(d, 4, 1); })},
       {{1, 1, {"sector-missing@4/1 (0, 1)"}, true}},
       {{1, {"sector-missing@4/1 (1, 0)"}}}},
      {"a missing sector past the file's last byte is nothing to the file",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 8, {5})); }),
                [](D88Disk& d) { dropSector(d, 4, 2); })},
       {},
       {{0, {"sector-missing@4/2 (1, 0)"}}}},
      {"a short record that holds every byte of the file: d88cpm writes it whole",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 1, {5})); }),
                [](D88Disk& d) { sectorOf(d, 4, 1).data.resize(512); })},
       {},
       {{0, {"length-mismatch@4/1#0 (512, 1024)", "sector-missing@4/1#0 (2, 512)"}}}},
      {"a short record that holds part of the file: missing after its bytes",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 8, {5})); }),
                [](D88Disk& d) {
                  // B's 8 records, 1024 bytes, lie in sector 1 alone. The short record holds 512
                  // of them, so bytes are lost from 512; the status byte is on a sector B reads,
                  // so it damages B too.
                  sectorOf(d, 4, 1).data.resize(512);
                  sectorOf(d, 4, 1).status = 0x10;
                })},
       {{0, 1, {"bad-status@4/1#0 (16, 0)", "sector-missing@4/1 (512, 2)"}, true}},
       {{0,
         {"length-mismatch@4/1#0 (512, 1024)", "bad-status@4/1#0 (16, 0)",
          "sector-missing@4/1#0 (2, 512)"}}}},
      {"a status byte past the file's last byte is nothing to the file",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 8, {5})); }),
                [](D88Disk& d) { sectorOf(d, 4, 2).status = 0x10; })},
       {},
       {{0, {"bad-status@4/2#1 (16, 0)"}}}},
      {"a status byte on a sector of the file",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 16, {5})); }),
                [](D88Disk& d) { sectorOf(d, 4, 2).status = 0x10; })},
       {{0, 1, {"bad-status@4/2#1 (16, 0)"}, true}},
       {{0, {"bad-status@4/2#1 (16, 0)"}}}},
      {"a deleted-data mark on a sector of the file",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 16, {5})); }),
                [](D88Disk& d) { sectorOf(d, 4, 1).deleted = 0x10; })},
       {{0, 1, {"deleted-data@4/1#0 (16, 0)"}, true}},
       {{0, {"deleted-data@4/1#0 (16, 0)"}}}},
      {"every extent but the last is replaced",
       {blockVolume([](BlockDisk& d) {
         // Three extents of one name: entry 1 is replaced by entry 2 and entry 2 by entry 3, so
         // only the last extent stands.
         d.setEntry(1, blockFile("BIG", 128, {2, 3, 4, 5, 6, 7, 8, 9}, 0));
         d.setEntry(2, blockFile("BIG", 128, {10, 11, 12, 13, 14, 15, 16, 17}, 1));
         d.setEntry(3, blockFile("BIG", 16, {18}, 2));
       })},
       {{0, 1, {"replaced (0, 2)"}, false}, {0, 2, {"replaced (0, 3)"}, false}},
       {}},
      {"two disks of one folder number write into one folder",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("X", 16, {2})); }),
        blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("X", 16, {2})); })},
       {{0, 1, {"replaced (1, 1)"}, false}},
       {}},
      {"two disks of two folder numbers",
       {blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("X", 16, {2})); }),
        blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("X", 16, {2})); }, '2')},
       {},
       {}},
      {"a name the host refuses",
       {blockVolume([](BlockDisk& d) {
         // The name "." with no extension, which the host refuses.
         BlockEntry entry = blockFile(".", 1, {2});
         entry.ext = "";
         d.setEntry(1, entry);
       })},
       {{0, 1, {"name-refused (0, 0)"}, true}},
       {}},
      {"directory sectors the disk lacks",
       {changed(blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("A", 16, {2})); }),
                [](D88Disk& d) { dropSector(d, 2, 3); })},
       {},
       {{0, {"directory-short (2048, 0)", "sector-missing@2/3 (1, 0)"}}}},
  });
}

// ---- The read-ahead window d88info lends the reader ----

// The report as its JSON text.
// What `write` writes to a file.
template <typename Write> std::string writtenText(Write write) {
  // Runs `write` on a temporary file, rewinds it and reads it back byte by byte. Without a
  // temporary file, the text returned is a message that no expected text matches.
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "no temporary file";
  write(file);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

std::string jsonText(const ImageReport& report) {
  // The report as JSON text, so that two reports can be compared whole.
  return writtenText([&](std::FILE* file) { writeJsonReport(report, file); });
}

// Each image is examined twice, once by an image using its own window and once by one lent a 4 MiB
// window; the two JSON reports must be the same text.
TEST(InfoWindowTest, ALentWindowChangesNoReport) {
  // Eighty-eight tracks make the disks larger than the stream's own window. The second copy lacks
  // a table sector and A.DAT's sector, so its report leans on what the first disk left.
  FatDisk fat = fatVolume({{0, "A", "DAT", {20}, 100}, {1, "B", "DAT", {681, 682}, 2000}}, 88);
  const D88Disk whole = fat.toD88("FAT");
  const D88Disk lacking = changed(whole, [](D88Disk& d) {
    dropSector(d, 1, 3);
    dropSector(d, 3, 6);
  });
  const struct {
    const char* what;
    std::vector<D88Disk> disks;
  } cases[] = {
      {"FAT12 disks larger than the stream's own window, the second lacking sectors",
       {whole, lacking}},
      {"a GAUDI disk lacking a sector, then a block volume",
       {changed(gaudiGame(), [](D88Disk& d) { dropSector(d, 1, 6); }),
        blockVolume([](BlockDisk& d) { d.setEntry(1, blockFile("B", 16, {5})); })}},
  };
  // 4 << 20 bytes is 4 MiB, kept static, as are both images, so they stay off the stack. useWindow
  // is called once, so every case reads through the same lent window.
  static std::uint8_t window[4 << 20];
  static D88Image plain;
  static D88Image lent;
  lent.useWindow(window, sizeof window);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    TempDir dir;
    const std::string path = dir / "image.d88";
    ASSERT_TRUE(writeBytesToFile(path, buildD88(test.disks)));
    ImageReport expected;
    examineImage(plain, path.c_str(), expected);
    ImageReport report;
    examineImage(lent, path.c_str(), report);
    EXPECT_EQ(jsonText(report), jsonText(expected));
    // Each case has damage, so equal reports cannot both pass by having no findings.
    EXPECT_TRUE(isDamaged(report));
  }
}

// ---- Damage no tool reads ----

TEST(InfoUnreadTest, AFindingIsOnUnreadSectorsWhereNoRunReadsOneOfItsRecords) {
  // GAME.COM reads track 1, sectors 5 to 7; d88vol's directory is track 1, sectors 1 to 4;
  // d88fat reads sectors 2, 3 and 6 to 8 of track 1 and 1 to 3 of track 2, and d88cpm sectors 1
  // to 4 of track 2, finding no volume of theirs. Tracks 0 and 3, and sectors 5 to 8 of track 2,
  // are read by none.
  const D88Disk disk = gaudiGame();
  // Track 2 with its records from sector 8 down to 1: an unread record before a read one.
  auto reversed = [](D88Disk& d) {
    std::reverse(d.tracks[2].records.begin(), d.tracks[2].records.end());
  };
  // unread is what onUnreadSector must say of the case's finding: true only where no tool's run
  // reads any record the finding counts. The finding is looked up by its text before the values.
  const struct {
    const char* what;
    D88Disk disk;
    std::string finding; // the disk's finding that the case is about
    bool unread;
  } cases[] = {
      {"a status byte on a sector of the file",
       changed(disk, [](D88Disk& d) { sectorOf(d, 1, 5).status = 0x10; }), "bad-status@1/5#4",
       false},
      {"a status byte on track 0", changed(disk, [](D88Disk& d) { sectorOf(d, 0, 1).status = 1; }),
       "bad-status@0/1#0", true},
      {"a deleted mark where d88cpm looks for its directory",
       changed(disk, [](D88Disk& d) { sectorOf(d, 2, 1).deleted = 0x10; }), "deleted-data@2/1#0",
       false},
      {"two status bytes of one track, neither read",
       changed(disk,
               [](D88Disk& d) {
                 // Sectors 5 and 8 of track 2: no tool reads either.
                 sectorOf(d, 2, 5).status = 1;
                 sectorOf(d, 2, 8).status = 1;
               }),
       "bad-status@2/5#4 x2", true},
      {"two status bytes of one track, the later one read",
       changed(disk,
               [&](D88Disk& d) {
                 // Reversed, record #2 of track 2 is sector 6 and record #6 is sector 2. The
                 // finding stands at the first in walk order, unread sector 6, yet it also counts
                 // sector 2, which d88cpm reads, so it is not on unread sectors.
                 reversed(d);
                 sectorOf(d, 2, 6).status = 1;
                 sectorOf(d, 2, 2).status = 1;
               }),
       "bad-status@2/6#2 x2", false},
      {"a record of track 3 that ends it early",
       changed(disk, [](D88Disk& d) { d.tracks[3].records[4].count = 0; }), "count-mismatch@3",
       true},
      {"a record of track 2 that ends it early",
       changed(disk, [](D88Disk& d) { d.tracks[2].records[6].count = 0; }), "count-mismatch@2",
       false},
      {"a sector the file lacks", changed(disk, [](D88Disk& d) { dropSector(d, 1, 6); }),
       "sector-missing@1/6", false},
      {"track data no entry reaches: track 3's records, its entry 0",
       changed(disk, [](D88Disk& d) { d.trackEntryOverride[3] = 0; }), "track-unreached", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case runs both ways: the finding is there either way, but without --strict a finding on
    // unread sectors does not damage the image.
    for (bool strict : {false, true}) {
      const ImageReport report = examineDisks({test.disk}, strict);
      ASSERT_EQ(report.disks.size(), 1u);
      const DiskReport& examined = report.disks[0];
      const auto finding =
          std::find_if(examined.findings.begin(), examined.findings.end(), [&](const Finding& f) {
            // The finding's text is matched up to the values, so the case need not know them.
            return findingText(f).rfind(test.finding + " (", 0) == 0;
          });
      ASSERT_NE(finding, examined.findings.end())
          << testing::PrintToString(texts(examined.findings));
      EXPECT_EQ(onUnreadSector(examined, *finding), test.unread);
      // The case's finding is the disk's only damage but for the file's own.
      EXPECT_EQ(isDamaged(report), strict || !test.unread);
    }
  }
}

TEST(InfoMapColourTest, ColoursEachRunOfMarksByWhatItTells) {
  // GAME.COM (track 1, sectors 5 to 7) with a status byte on its second sector, and one on
  // track 0, which no tool reads.
  const D88Disk disk = changed(gaudiGame(), [](D88Disk& d) {
    sectorOf(d, 1, 6).status = 1;
    sectorOf(d, 0, 1).status = 1;
  });
  const ImageReport report = examineDisks({disk});
  // true asks for colour; the same report is then written without it.
  const std::string coloured =
      writtenText([&](std::FILE* file) { writeMapReport(report, Charset::Ascii, file, true); });
  // Structures cyan, a damaged file's bytes magenta, damage a tool reads red, what no volume
  // reads dim, damage no tool reads yellow.
  EXPECT_NE(coloured.find("  track   0  \x1b[33m!\x1b[0m\x1b[2m.......\x1b[0m\n"),
            std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find("  track   1  \x1b[36m####\x1b[0m\x1b[1;35mA\x1b[0m\x1b[1;31m!\x1b[0m"
                          "\x1b[1;35mA\x1b[0m\x1b[2m,\x1b[0m\n"),
            std::string::npos)
      << coloured;
  const std::string plain =
      writtenText([&](std::FILE* file) { writeMapReport(report, Charset::Ascii, file, false); });
  // Without colour, not one escape byte is written.
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
  EXPECT_NE(plain.find("  track   1  ####A!A,\n"), std::string::npos) << plain;
}

#ifndef _WIN32
// A pseudo-terminal gives mapInColour a real terminal, and a temporary file serves as output that
// is not a terminal. NO_COLOR is set for each case and put back as it was at the end.
TEST(InfoMapColourTest, ColourOnlyOnATerminalAndWithoutNoColor) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal on this host";
  std::FILE* terminal = std::fopen(::ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The value is copied into saved because setenv and unsetenv may change what the pointer
  // returned by getenv points at.
  const char* before = std::getenv("NO_COLOR");
  const std::string saved = before != nullptr ? before : "";
  const struct {
    const char* noColor; // null: unset
    bool onTerminal;
  } cases[] = {{nullptr, true}, {"", true}, {"1", false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.noColor != nullptr ? test.noColor : "(unset)");
    if (test.noColor != nullptr) {
      ::setenv("NO_COLOR", test.noColor, 1);
    } else {
      ::unsetenv("NO_COLOR");
    }
    EXPECT_EQ(mapInColour(terminal), test.onTerminal);
    // Output to a file gets no colour, whatever NO_COLOR holds.
    EXPECT_FALSE(mapInColour(file));
  }
  if (before != nullptr) {
    ::setenv("NO_COLOR", saved.c_str(), 1);
  } else {
    ::unsetenv("NO_COLOR");
  }
  std::fclose(file);
  std::fclose(terminal);
  ::close(master);
}
#endif

TEST(InfoMapMarksTest, MarksBootSectorsAbsentTracksAndFilesPastTheLetters) {
  // A file of 3000 bytes from track 2, sector 7, on a GAUDI disk of tracks 0 to 2: its run asks
  // for sector 1 of track 3, which is absent.
  GaudiDisk past('A', 4);
  past.addFile(1, "PAST", "DAT", gaudiStart(22), patternBytes(3000, 1));
  D88Disk pastDisk = past.toD88("PAST");
  // Track 3 is erased after the file is written, so the file's third sector, track 3 sector 1,
  // lies on an absent track.
  pastDisk.tracks.erase(3);
  // 53 files of one sector each from track 1, sector 5 on, after an empty one, which reads none.
  GaudiDisk many('A', 10);
  many.setSlot(1, dosEntry("EMPTY", "", 0x20, 0, 0, gaudiStart(12), 0));
  // F0 to F52 take logical sectors 12 to 64, one each. Files are lettered A to Z, then a to z, 52
  // letters, so F0 is A, F51 is z and F52 is '&'. Track 7, logical 56 to 63, holds F44 to F51,
  // "stuvwxyz", and track 8's first sector holds F52.
  for (int k = 0; k < 53; ++k)
    many.addFile(2 + k, "F" + std::to_string(k), "", gaudiStart(12 + k),
                 patternBytes(10, static_cast<std::uint8_t>(k)));
  const ImageReport report =
      examineDisks({fatBootDisk(bootSector()), pastDisk, many.toD88("MANY")});
  const std::string map =
      writtenText([&](std::FILE* file) { writeMapReport(report, Charset::Ascii, file, false); });
  // Each part must appear as written in the plain map. The boot sector is marked '^', the absent
  // track "(absent)" with '_' for the run that asks for it, and files past the 52 letters '&'.
  for (const char* part : {
           "disk 0 at offset 0: \"FAT BOOT\": ok\n"
           "  track   0  ^.......\n"
           "  track   1  ,,,,.,,,\n"
           "  track   2  ,,,,....\n"
           "  track   3  ........\n"
           "\n",
           "\"PAST\": DAMAGED\n"
           "  track   0  ........\n"
           "  track   1  ####.,,,\n"
           "  track   2  ,,,,..AA\n"
           "  track   3  (absent) _\n"
           "  A  001/PAST.DAT (d88vol entry 1): DAMAGED\n"
           "\n",
           "  track   7  stuvwxyz\n"
           "  track   8  &.......\n",
           "  z  002/F51 (d88vol entry 53): ok\n"
           "  &  002/F52 (d88vol entry 54): ok\n"
           "\n",
       })
    EXPECT_NE(map.find(part), std::string::npos) << part << "\nin\n" << map;
}

// ---- Tracks that share records, and track data no entry reaches ----

TEST(InfoContainerTest, TellsOfTracksThatShareRecordsAndOfDataNoEntryReaches) {
  // Three tracks of four 1040-byte records; track1 and track2 are their entries' offsets in the
  // built file, and the cases point other entries at them.
  const D88Disk three = trackDisk({{0, sectors(0, 4)}, {1, sectors(1, 4)}, {2, sectors(2, 4)}});
  const Bytes built = buildD88({three});
  const std::uint32_t track1 = trackTableEntry(built, 1);
  const std::uint32_t track2 = trackTableEntry(built, 2);
  // One record: a 16-byte header and 1024 bytes of data.
  constexpr std::uint32_t kRecord = 16 + 1024;
  // Tracks 0 and 9, then 700 zero bytes, track 5, and 3000 bytes of a pattern and 1 MiB of noise,
  // no records: tracks 1 to 4, 6 to 8 and from 10 on are absent.
  D88Disk padded = trackDisk({{0, sectors(0, 4)}, {9, sectors(9, 2)}});
  // Where the tracks end and the trailer begins: track 5's entry points 700 bytes past this, at
  // its records in the trailer.
  const auto tracksEnd = static_cast<std::uint32_t>(buildD88({padded}).size());
  padded.trailer = Bytes(700, 0);
  // Track 5's four records follow the 700 zero bytes, placed where no track before it ends.
  for (const SectorRecord& record : sectors(5, 4))
    padded.trailer = concat({padded.trailer, recordBytes(record, 4)});
  padded.trailer = concat({padded.trailer, patternBytes(3000, 9), noise(1 << 20, 9)});
  padded.trackEntryOverride[5] = tracksEnd + 700;
  // With track 2's entry at track1, its walk reads track 1's records, whose IDs are C0 H1 and not
  // C1 H0, and all four of track 2's own records, 4 * 1040 = 4160 bytes from track2, are reached
  // by none. With the entry two records further in, the walk takes track 1's last two records and
  // track 2's first two, then stops at their count of four, leaving 2080 bytes.
  const struct {
    const char* what;
    D88Disk disk;
    Findings findings;
  } cases[] = {
      {"two entries name one offset: the records of the later are reached by none",
       changed(three, [&](D88Disk& d) { d.trackEntryOverride[2] = track1; }),
       {"id-track-mismatch@2/1#0 x4 (0, 1)", "track-shared@2 (1, 0)",
        "track-unreached (" + std::to_string(track2) + ", 4160)"}},
      {"three entries name one offset: each later one names the first",
       changed(three,
               [&](D88Disk& d) {
                 // Tracks 2 and 5 both point at track 1; each is told as sharing with track 1, the
                 // first.
                 d.trackEntryOverride[2] = track1;
                 d.trackEntryOverride[5] = track1;
               }),
       {"id-track-mismatch@2/1#0 x4 (0, 1)", "track-shared@2 (1, 0)",
        "id-track-mismatch@5/1#0 x4 (0, 1)", "track-shared@5 (1, 0)",
        "track-unreached (" + std::to_string(track2) + ", 4160)"}},
      {"an entry into another track's records: the walks overlap, the records skipped are "
       "reached by none",
       changed(three, [&](D88Disk& d) { d.trackEntryOverride[2] = track1 + 2 * kRecord; }),
       {"id-track-mismatch@2/3#0 x2 (0, 1)", "track-shared@2 (1, 0)",
        "track-unreached (" + std::to_string(track2 + 2 * kRecord) + ", 2080)"}},
      {"a track whose records lie nowhere a walk reaches, its entry 0",
       changed(three, [&](D88Disk& d) { d.trackEntryOverride[1] = 0; }),
       {"track-unreached (" + std::to_string(track1) + ", 4160)"}},
      {"a track of no records between two: its entry names the next track's records, which its "
       "reads never find",
       trackDisk({{0, sectors(0, 4)}, {1, {}}, {2, sectors(2, 4)}}),
       {"id-track-mismatch@1/1#0 x4 (1, 0)", "track-shared@2 (1, 0)"}},
      {"absent tracks, and zero bytes and bytes of no record between and after the tracks",
       padded,
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const ImageReport report = examineDisks({test.disk});
    ASSERT_EQ(report.disks.size(), 1u);
    EXPECT_EQ(texts(report.disks[0].findings), test.findings);
  }
}

TEST(InfoFatTest, FlagsFilesReadFromAnAliasedTrack) {
  // A.DAT on clusters 15 and 16 and B.DAT on 17, track 3 sectors 1 to 3; C.DAT on 10, track 2;
  // D.DAT on 23, track 4 sector 1.
  const std::vector<FatFile> files = {{0, "A", "DAT", {15, 16}, 2000},
                                      {1, "B", "DAT", {17}, 500},
                                      {2, "C", "DAT", {10}, 100},
                                      {3, "D", "DAT", {23}, 1000}};
  D88Disk aliased = fatD88(files);
  // The offset of track 3 in the laid-out file; once the track is aliased, no entry reaches the
  // records there.
  const std::string track3 = std::to_string(trackTableEntry(buildD88({aliased}), 3));
  aliasTrack(aliased, 3, 10, 0xEE);
  // 8320 bytes are eight records of 1040 bytes, the whole of track 3.
  const std::string unreached = "track-unreached (" + track3 + ", 8320)";
  // Track 9, empty, between the volume's tracks and one more (absent to d88fat's reads).
  D88Disk emptyTrack = fatD88(files);
  // An empty track 9 with a track 10 after it, so track 9's entry names track 10's records.
  emptyTrack.tracks[9] = {};
  emptyTrack.tracks[10] = makeTrack(10, 1, 8);
  // Track 4's entry on track 3's fifth record: its walk takes track 3's last four records, then
  // its own first four, and ends by their count.
  D88Disk intoTrack = fatD88(files);
  const Bytes laidOut = buildD88({intoTrack});
  const std::uint32_t track4 = trackTableEntry(laidOut, 4);
  // 4 * (16 + 1024) = 4160 bytes into track 3 is its fifth record. The walk takes track 3's
  // records 5 to 8, then track 4's records 1 to 4, and stops at their count of eight, leaving
  // track 4's last four, 4160 bytes from track4 + 4160, reached by none.
  intoTrack.trackEntryOverride[4] = trackTableEntry(laidOut, 3) + 4 * (16 + 1024);
  // D.DAT's sector, track 4 sector 1, is in its track's walk, so it is found. In the aliased case,
  // A.DAT and B.DAT, read from track 3, each take track 3's track-unreached at the record they
  // read, while C.DAT and D.DAT, read from other tracks, take none.
  runCases({
      {"track 4's walk runs through track 3's records into its own: reads of each find their "
       "own where they are",
       {intoTrack},
       {},
       {{0,
         {"id-track-mismatch@4/5#0 x4 (1, 1)", "track-shared@4 (3, 0)",
          "track-unreached (" + std::to_string(track4 + 4 * (16 + 1024)) + ", 4160)"}}}},
      {"two entries name a copy of track 3, whose own records no entry reaches",
       {aliased},
       {{0, 0, {"track-unreached@3/1#0 (" + track3 + ", 8320)"}, true},
        {0, 1, {"track-unreached@3/3#2 (" + track3 + ", 8320)"}, true}},
       {{0, {"id-track-mismatch@10/1#0 x8 (1, 1)", "track-shared@10 (3, 0)", unreached}}}},
      {"an empty track whose entry names the next one's records hurts no file read there",
       {emptyTrack},
       {},
       {{0, {"id-track-mismatch@9/1#0 x8 (5, 0)", "track-shared@10 (9, 0)"}}}},
  });
}

} // namespace
