// Fuzzes d88info: the inspection of the input as an image file, with the reader lent a window as
// d88info lends it, and every report written from it (text in each character set, the summary,
// JSON), in a scratch folder that is emptied before each run. Traps when
//   - the JSON report is not one line that parses as one object;
//   - a finding's code is not one d88info(1) lists under FINDINGS, or its severity is not the one
//     listed there;
//   - the status of the image, a disk or a file disagrees with the findings of damage under it;
//   - the run leaves anything in the scratch folder or beside the image, or changes the image.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "d88image.h"
#include "fuzzimage.h"
#include "imagereport.h"
#include "infotool.h"
#include "inspectimage.h"
#include "jsonreport.h"
#include "nametext.h"
#include "textreport.h"

namespace {

std::uint8_t window[kInfoWindowSize]; // as d88info lends its reader

D88Image image;
ImageReport report;
std::FILE* nowhere = nullptr;
// Code -> "damage" or "note", as the manual page lists them.
std::map<std::string, std::string> listedCodes;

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
      const auto [at, fresh] = listedCodes.emplace(tag, severity);
      if (!fresh && at->second != severity) std::abort(); // one code, two severities
      tag.clear();
    }
    previous = text;
  }
  std::fclose(page);
  if (listedCodes.size() < 20) std::abort(); // the section's form has changed
}

using Json = nlohmann::json;

// The member `key` of the object `object`; traps when there is none.
const Json& member(const Json& object, const char* key) {
  const auto at = object.find(key);
  if (at == object.end()) __builtin_trap();
  return *at;
}

// Checks each finding of `findings` against the manual page; true when one of them is damage.
bool checkFindings(const Json& findings) {
  if (!findings.is_array()) __builtin_trap();
  bool damage = false;
  for (const Json& finding : findings) {
    const Json& code = member(finding, "code");
    if (!code.is_string()) __builtin_trap();
    const auto listed = listedCodes.find(code.get<std::string>());
    if (listed == listedCodes.end() || member(finding, "severity") != listed->second)
      __builtin_trap();
    damage = damage || listed->second == "damage";
  }
  return damage;
}

void checkJson(const char* text, std::size_t length) {
  if (length == 0 || text[length - 1] != '\n') __builtin_trap();
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if (text[i] == '\n') __builtin_trap(); // one line per image
  }
  const Json head = Json::parse(text, text + length, nullptr, false);
  if (head.is_discarded() || !head.is_object()) __builtin_trap();
  bool damaged = checkFindings(member(head, "findings"));
  const Json& disks = member(head, "disks");
  if (!disks.is_array() || disks.size() > D88Image::kMaxDisks) __builtin_trap();
  for (const Json& disk : disks) {
    bool diskDamaged = checkFindings(member(disk, "findings"));
    const Json& files = member(disk, "files");
    if (!files.is_array()) __builtin_trap();
    for (const Json& file : files) {
      const bool fileDamaged = checkFindings(member(file, "findings"));
      if (member(file, "state") != (fileDamaged ? "damaged" : "ok")) __builtin_trap();
      diskDamaged = diskDamaged || fileDamaged;
    }
    if (member(disk, "damaged") != diskDamaged) __builtin_trap();
    damaged = damaged || diskDamaged;
  }
  if (member(head, "status") != (damaged ? "damaged" : "ok")) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  readListedCodes();
  // As d88info does before it writes a report that decodes names.
  if (!readyShiftJisDecoder()) std::abort();
  nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) std::abort();
  image.useWindow(window, kInfoWindowSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = writeFuzzImage(data, size);
  enterEmptyScratch();
  inspectImage(image, path, report);
  if (!report.opened || report.readFailed) __builtin_trap();

  for (Charset charset : {Charset::Utf8, Charset::ShiftJis, Charset::Ascii}) {
    writeTextReport(report, charset, nowhere);
    writeSummary(report, charset, nowhere);
  }
  char* json = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&json, &length);
  if (memory == nullptr) std::abort();
  writeJsonReport(report, memory);
  if (std::fclose(memory) != 0) std::abort();
  checkJson(json, length);
  std::free(json);

  if (!scratchUntouched(data, size)) __builtin_trap();
  return 0;
}
