// Fuzzes d88info against the tools. For each input, as an image file:
//   - d88info's examination, with the reader lent a window as d88info lends it, and one of its
//     reports, chosen by the input's last byte (text in each character set, verbose text, the
//     summary, JSON), in a scratch folder that is emptied before each run;
//   - one tool's whole run, chosen by the same byte, carried out by its own handler against a
//     host in memory (memoryhost.h), with or without -d where the tool has it.
// Traps when
//   - a finding's code is not one d88info(1) lists under FINDINGS, or its severity is not the one
//     listed there; the JSON report, when written, is not one line that parses as one object, or
//     the status of the image, a disk or a file there disagrees with the findings under it;
//   - a tool writes a file d88info does not list for it, or a file d88info calls ok does not
//     hold exactly the bytes of the sectors the report says it comes from, read afresh from the
//     image;
//   - the run leaves anything in the scratch folder or beside the image, or changes the image.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "blockvolume.h"
#include "d88image.h"
#include "diskwalker.h"
#include "examineimage.h"
#include "fatvolume.h"
#include "fuzzimage.h"
#include "gaudivolume.h"
#include "imagereport.h"
#include "infotool.h"
#include "jsonreport.h"
#include "mapreport.h"
#include "memoryhost.h"
#include "nametext.h"
#include "textreport.h"
#include "volumegeometry.h"

namespace {

std::uint8_t window[kInfoWindowSize]; // as d88info lends its reader
SectorRecordInfo trackStore[kInfoTrackStoreSize];

D88Image image;
D88Image toolImage;
D88Image fresh;
ImageReport report;
std::FILE* nowhere = nullptr;
// Code -> "damage" or "note", as the manual page lists them.
std::map<std::string, std::string> listedCodes;

constexpr ToolParams kGaudiTool = {"d88vol", "", 3, extractGaudiVolume, false};
constexpr ToolParams kFatTool = {"d88fat", "", 4, extractFatVolume, true};
constexpr int kSectorSize = 1024;
constexpr int kSizeCode = 3;
constexpr int kReportChoices = 12; // text reports and the map eleven times in twelve, JSON once
constexpr int kRunChoices = 5;     // d88vol and d88fat with and without -d, d88cpm

// The codes of the manual page's FINDINGS section: each is a ".TP" tag ".B code", and the next
// line opens with its severity, "(damage" or "(note" (with a word on where it stands, say).
void readListedCodes() {
  std::FILE* page = std::fopen(D88INFO_MANUAL, "r");
  if (page == nullptr) std::abort();
  char line[512];
  bool inFindings = false;
  std::string tag;
  std::string previous;
  while (std::fgets(line, sizeof line, page) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind(".SH ", 0) == 0) inFindings = text == ".SH FINDINGS";
    if (!inFindings) continue;
    if (previous == ".TP" && text.rfind(".B ", 0) == 0) {
      tag = text.substr(3);
    } else if (!tag.empty()) {
      const std::string severity = text.rfind("(damage", 0) == 0 ? "damage"
                                   : text.rfind("(note", 0) == 0 ? "note"
                                                                 : "";
      if (severity.empty()) std::abort();
      const auto [at, added] = listedCodes.emplace(tag, severity);
      if (!added && at->second != severity) std::abort(); // one code, two severities
      tag.clear();
    }
    previous = text;
  }
  std::fclose(page);
  if (listedCodes.size() < 20) std::abort(); // the section's form has changed
}

// Each finding's code is listed with its severity.
void checkCodes(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    const auto listed = listedCodes.find(codeName(finding.code));
    const char* severity = severityOf(finding.code) == Severity::Damage ? "damage" : "note";
    if (listed == listedCodes.end() || listed->second != severity) __builtin_trap();
  }
}

void checkReportCodes() {
  checkCodes(report.findings);
  for (const DiskReport& disk : report.disks) {
    checkCodes(disk.findings);
    for (const FileReport& file : disk.files)
      checkCodes(file.findings);
    for (const FileReport& file : disk.otherFiles) {
      checkCodes(file.findings);
      if (file.fits || isDamaged(file)) __builtin_trap(); // never damage
    }
  }
}

using Json = nlohmann::json;

// The member `key` of the object `object`; traps when there is none.
const Json& member(const Json& object, const char* key) {
  const auto at = object.find(key);
  if (at == object.end()) __builtin_trap();
  return *at;
}

// True when one of `findings` is damage; with `readOnly`, damage on sectors a tool reads (a
// finding that says "unread" is on none).
bool anyDamage(const Json& findings, bool readOnly = false) {
  if (!findings.is_array()) __builtin_trap();
  bool damage = false;
  for (const Json& finding : findings) {
    const auto unread = finding.find("unread");
    if (unread != finding.end() && *unread != true) __builtin_trap();
    if (readOnly && unread != finding.end()) continue;
    damage = damage || member(finding, "severity") == "damage";
  }
  return damage;
}

// Without `strict`, container damage on sectors no tool reads makes no disk damaged: a disk is
// then damaged when one of its files is, or one of its own findings that a tool reads is damage.
void checkJson(const char* text, std::size_t length, bool strict) {
  if (length == 0 || text[length - 1] != '\n') __builtin_trap();
  if (std::memchr(text, '\n', length - 1) != nullptr) __builtin_trap(); // one line per image
  const Json head = Json::parse(text, text + length, nullptr, false);
  if (head.is_discarded() || !head.is_object()) __builtin_trap();
  bool damaged = anyDamage(member(head, "findings"));
  const Json& disks = member(head, "disks");
  if (!disks.is_array() || disks.size() > D88Image::kMaxDisks) __builtin_trap();
  for (const Json& disk : disks) {
    const bool findingDamage = anyDamage(member(disk, "findings"), !strict);
    bool filesDamaged = false;
    for (const Json& file : member(disk, "files")) {
      const bool fileDamaged = anyDamage(member(file, "findings"));
      if (member(file, "state") != (fileDamaged ? "damaged" : "ok")) __builtin_trap();
      filesDamaged = filesDamaged || fileDamaged;
    }
    for (const Json& file : member(disk, "otherFiles")) {
      if (member(file, "state") != "no-volume") __builtin_trap();
    }
    const Json& diskDamaged = member(disk, "damaged");
    if (!diskDamaged.is_boolean()) __builtin_trap();
    if (diskDamaged != (findingDamage || filesDamaged)) __builtin_trap();
    damaged = damaged || diskDamaged == true;
  }
  if (member(head, "status") != (damaged ? "damaged" : "ok")) __builtin_trap();
}

void writeChosenReport(std::uint8_t choice, bool strict) {
  // The JSON report, written and parsed, costs as much as the rest of a run: one input in twelve.
  switch (choice % kReportChoices) {
  case 0:
  case 1:
  case 2:
    writeTextReport(report, Charset::Utf8, nowhere);
    break;
  case 3:
  case 4:
    writeTextReport(report, Charset::ShiftJis, nowhere);
    break;
  case 5:
  case 6:
    writeTextReport(report, Charset::Ascii, nowhere, true);
    break;
  case 7:
  case 8:
    writeTextReport(report, Charset::Utf8, nowhere, true);
    break;
  case 9:
    writeSummary(report, Charset::Utf8, nowhere);
    break;
  case 10:
    writeMapReport(report, Charset::Utf8, nowhere, true);
    break;
  default: {
    char* json = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&json, &length);
    if (memory == nullptr) std::abort();
    writeJsonReport(report, memory);
    if (std::fclose(memory) != 0) std::abort();
    checkJson(json, length, strict);
    std::free(json);
  }
  }
}

bool hasCode(const FileReport& file, Code code) {
  for (const Finding& finding : file.findings) {
    if (finding.code == code) return true;
  }
  return false;
}

// Appends the first `length` bytes (at most a sector) of the sector `place` of the selected disk,
// read afresh; traps when the disk does not hold them.
void appendSector(SectorPlace place, std::int32_t length, std::string& out) {
  std::uint8_t sector[kSectorSize];
  const std::int32_t got =
      fresh.readSector(place.track, cylinderOf(place.track), headOf(place.track), place.sector,
                       kSizeCode, sector, kSectorSize);
  if (got < length) __builtin_trap(); // d88info called ok a file of a sector that is not there
  out.append(reinterpret_cast<const char*>(sector), static_cast<std::size_t>(length));
}

// The bytes d88info says an ok file holds: the sectors of its placement on its disk.
std::string placedBytes(const DiskReport& disk, const FileReport& file) {
  std::string out;
  if (!fresh.selectDisk(disk.index)) __builtin_trap();
  const std::int32_t size = static_cast<std::int32_t>(file.size);
  switch (file.kind) {
  case VolumeKind::Gaudi: {
    const std::int32_t first = file.track * kEightSectorRange.perTrack() + file.sector - 1;
    for (std::int32_t at = 0, k = 0; at < size; at += kSectorSize, ++k)
      appendSector(logicalSector(first + k, kEightSectorRange),
                   size - at < kSectorSize ? size - at : kSectorSize, out);
    break;
  }
  case VolumeKind::Fat:
    // Cluster n is logical sector n + 9; an ok chain holds the size exactly.
    for (std::uint16_t cluster : file.clusters)
      appendSector(logicalSector(cluster + 9, kEightSectorRange), kSectorSize, out);
    break;
  case VolumeKind::Block:
    // Block b is volume sectors 2b and 2b + 1 from track index 2.
    for (std::uint8_t number : file.blocks) {
      for (int half = 0; half < 2 && static_cast<std::int32_t>(out.size()) < size; ++half)
        appendSector(logicalSector(2 * number + half, kFiveSectorRange, 2), kSectorSize, out);
    }
    break;
  case VolumeKind::FatBoot:
    break;
  }
  if (static_cast<std::int32_t>(out.size()) < size) __builtin_trap();
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// Holds the run just carried out in memory to the report: every file it wrote is listed for its
// tool, and every file d88info calls ok holds its sectors' bytes.
void checkRun(VolumeKind kind, bool allInOne) {
  std::map<std::string, std::pair<const DiskReport*, const FileReport*>> last;
  for (const DiskReport& disk : report.disks) {
    for (const std::vector<FileReport>* files : {&disk.files, &disk.otherFiles}) {
      for (const FileReport& file : *files) {
        if (file.kind != kind || !isWritten(file) || hasCode(file, Code::Replaced)) continue;
        if (allInOne && hasCode(file, Code::ReplacedWithD)) continue;
        last[allInOne ? file.hostName : file.folder + "/" + file.hostName] = {&disk, &file};
      }
    }
  }
  const MemoryHost& host = memoryHost();
  for (const auto& [path, bytes] : host.files) {
    if (last.count(path) == 0) __builtin_trap(); // written, not listed
  }
  for (const auto& [path, at] : last) {
    const FileReport& file = *at.second;
    if (!file.fits || isDamaged(file)) continue;
    const auto written = host.files.find(path);
    if (written == host.files.end()) __builtin_trap(); // ok, not written
    if (written->second != placedBytes(*at.first, file)) __builtin_trap();
  }
}

void runDriven(const ToolParams& tool, const char* path, bool allInOne, VolumeKind kind) {
  memoryHost() = MemoryHost();
  char program[] = "tool";
  char noFolders[] = "-d";
  char* argv[] = {program, const_cast<char*>(path), noFolders, nullptr};
  (void)runTool(allInOne ? 3 : 2, argv, tool, toolImage);
  checkRun(kind, allInOne);
}

// d88cpm's loop over the disks, as its main has it.
void runBlock(const char* path) {
  memoryHost() = MemoryHost();
  restartBlockDisks();
  if (!toolImage.open(path)) __builtin_trap();
  for (int i = 0; !toolImage.readFailed() && i < toolImage.diskCount(); ++i) {
    (void)toolImage.selectDisk(i);
    useSectorRange(toolImage, kFiveSectorRange);
    if (extractBlockDisk(toolImage) == VolumeResult::ReadFailed) break;
  }
  checkRun(VolumeKind::Block, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  readListedCodes();
  // As d88info does before it writes a report that decodes names.
  if (!readyShiftJisDecoder()) std::abort();
  nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) std::abort();
  image.useWindow(window, kInfoWindowSize);
  image.useTrackStore(trackStore, kInfoTrackStoreSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = writeFuzzImage(data, size);
  enterEmptyScratch();
  // One report and one run of one tool per input, chosen by its last byte: each input costs a
  // single examination, so that the runs a night makes reach far. Its highest values examine
  // with --strict.
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  const bool strict = choice / (kReportChoices * kRunChoices) % 2 == 1;
  examineImage(image, path, report, strict);
  if (!report.opened || report.readFailed) __builtin_trap();
  checkReportCodes();
  writeChosenReport(choice, strict);
  if (!scratchUntouched(data, size)) __builtin_trap();

  if (!fresh.open(path)) __builtin_trap();
  switch (choice / kReportChoices % kRunChoices) {
  case 0:
  case 1:
    runDriven(kGaudiTool, path, choice / kReportChoices % kRunChoices == 1, VolumeKind::Gaudi);
    break;
  case 2:
  case 3:
    restartFatVolumes();
    runDriven(kFatTool, path, choice / kReportChoices % kRunChoices == 3, VolumeKind::Fat);
    break;
  default:
    runBlock(path);
  }
  // What the input made is let go before it ends: libFuzzer takes memory held on past an input
  // for a leak, and scans the whole heap and every static buffer for it each time.
  report = ImageReport();
  memoryHost() = MemoryHost();
  return 0;
}
