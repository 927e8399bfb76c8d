#include "jsonreport.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

#include "hostfs.h"
#include "nametext.h"
#include "textreport.h"

namespace {

using Json = nlohmann::ordered_json;

Json nameJson(const std::string& raw) {
  // Names from a disk are bytes, not text: the UTF-8 reading stands beside the bytes themselves.
  return Json{{"text", utf8Name(raw)}, {"hex", hexBytes(raw)}};
}

// A value of a finding in its form, as a JSON value.
Json valueJson(ValueForm form, std::int64_t value) {
  switch (form) {
  case ValueForm::FillWord:
    return fillName(static_cast<Fill>(value));
  case ValueForm::Reason:
    return missingReasonName(static_cast<MissingReason>(value));
  case ValueForm::Endless:
    return value != 0;
  case ValueForm::Stamp: {
    char when[kStampTextSize];
    stampText(value, when);
    return when;
  }
  case ValueForm::None:
  case ValueForm::Number:
  case ValueForm::Hex2:
  case ValueForm::Hex3:
    break;
  }
  return value;
}

Json findingJson(const Finding& finding) {
  Json out;
  out["code"] = codeName(finding.code);
  out["severity"] = severityOf(finding.code) == Severity::Damage ? "damage" : "note";
  if (finding.track >= 0) out["track"] = finding.track;
  if (finding.sector >= 0) out["sector"] = finding.sector;
  if (finding.record >= 0) out["record"] = finding.record;
  out["count"] = finding.count;
  const CodeInfo& info = codeInfo(finding.code);
  if (info.value.name != nullptr) out[info.value.name] = valueJson(info.value.form, finding.value);
  if (info.value2.name != nullptr)
    out[info.value2.name] = valueJson(info.value2.form, finding.value2);
  return out;
}

Json findingsJson(const std::vector<Finding>& findings) {
  Json out = Json::array();
  for (const Finding& finding : findings)
    out.push_back(findingJson(finding));
  return out;
}

// The file objects, a great many in a large image, are written straight as text rather than
// built as documents first: the same keys, values and escapes the library writes (without
// ensure_ascii), at a fraction of the cost.
void appendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

// Valid UTF-8 with ", \ and the control bytes escaped, as the library dumps a string; text that
// is not valid UTF-8 goes through the library, which replaces what does not decode.
bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

void appendString(std::string& out, const std::string& text) {
  if (!validUtf8(text)) {
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20) {
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

void appendKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// `unread`: a disk's finding on sector records that no tool's run reads (added in d88tools 1.1.0),
// which counts as damage only with --strict.
void appendFinding(std::string& out, const Finding& finding, bool unread = false) {
  out += '{';
  appendKey(out, "code");
  appendString(out, codeName(finding.code));
  out += ',';
  appendKey(out, "severity");
  out += severityOf(finding.code) == Severity::Damage ? "\"damage\"" : "\"note\"";
  for (const auto& [key, value] :
       {std::make_pair("track", finding.track), std::make_pair("sector", finding.sector),
        std::make_pair("record", finding.record)}) {
    if (value < 0) continue;
    out += ',';
    appendKey(out, key);
    appendNumber(out, value);
  }
  out += ',';
  appendKey(out, "count");
  appendNumber(out, finding.count);
  const CodeInfo& info = codeInfo(finding.code);
  for (const auto& [value, number] :
       {std::make_pair(info.value, finding.value), std::make_pair(info.value2, finding.value2)}) {
    if (value.name == nullptr) continue;
    out += ',';
    appendKey(out, value.name);
    switch (value.form) {
    case ValueForm::FillWord:
      appendString(out, fillName(static_cast<Fill>(number)));
      break;
    case ValueForm::Reason:
      appendString(out, missingReasonName(static_cast<MissingReason>(number)));
      break;
    case ValueForm::Endless:
      out += number != 0 ? "true" : "false";
      break;
    case ValueForm::Stamp: {
      char when[kStampTextSize];
      stampText(number, when);
      appendString(out, when);
      break;
    }
    case ValueForm::None:
    case ValueForm::Number:
    case ValueForm::Hex2:
    case ValueForm::Hex3:
      appendNumber(out, number);
      break;
    }
  }
  if (unread) {
    out += ',';
    appendKey(out, "unread");
    out += "true";
  }
  out += '}';
}

void appendName(std::string& out, const std::string& raw) {
  out += '{';
  appendKey(out, "text");
  appendString(out, utf8Name(raw));
  out += ',';
  appendKey(out, "hex");
  appendString(out, hexBytes(raw));
  out += '}';
}

std::string attributeLetters(std::uint8_t attr) {
  static const char kLetters[] = "ADVSHR";
  static const std::uint8_t kBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  std::string out;
  for (std::size_t i = 0; i < sizeof kBits; ++i) {
    if ((attr & kBits[i]) != 0) out += kLetters[i];
  }
  return out;
}

// A range: its offset, length and what stands there, with the kind's value where it has one and,
// for bytes an earlier disk or file left, their source (null where the run model cannot tell).
void appendRange(std::string& out, const ByteRange& range) {
  const RangeKindInfo& info = rangeKindInfo(range.what);
  out += '{';
  appendKey(out, "offset");
  appendNumber(out, range.offset);
  out += ',';
  appendKey(out, "length");
  appendNumber(out, range.length);
  out += ',';
  appendKey(out, "what");
  appendString(out, info.name);
  if (info.valueName != nullptr) {
    out += ',';
    appendKey(out, info.valueName);
    appendNumber(out, range.value);
  }
  if (info.hasSource) {
    out += ',';
    appendKey(out, "source");
    out += '{';
    appendKey(out, "disk");
    if (range.sourceDisk >= 0) {
      appendNumber(out, range.sourceDisk);
    } else {
      out += "null";
    }
    out += ',';
    appendKey(out, "entry");
    if (range.sourceEntry >= 0) {
      appendNumber(out, range.sourceEntry);
      out += ',';
      appendKey(out, "name");
      appendName(out, range.sourceName);
    } else {
      out += "null,";
      appendKey(out, "name");
      out += "null";
    }
    out += '}';
  }
  out += '}';
}

void appendFile(std::string& out, const FileReport& file) {
  out += '{';
  appendKey(out, "kind");
  appendString(out, kindName(file.kind));
  out += ',';
  appendKey(out, "tool");
  appendString(out, toolOf(file.kind));
  out += ',';
  appendKey(out, "entry");
  appendNumber(out, file.entry);
  out += ',';
  appendKey(out, "name");
  appendName(out, file.storedName);
  out += ',';
  appendKey(out, "hostName");
  appendName(out, file.hostName);
  out += ',';
  appendKey(out, "folder");
  appendString(out, file.folder);
  out += ',';
  appendKey(out, "size");
  appendNumber(out, file.size);
  out += ',';
  if (file.dated) {
    char when[32];
    std::snprintf(when, sizeof when, "%04d/%02d/%02d %02d:%02d:%02d", file.when.year,
                  file.when.month, file.when.day, file.when.hour, file.when.minute,
                  file.when.second);
    appendKey(out, "date");
    appendString(out, when);
    out += ',';
    appendKey(out, "attributes");
    appendString(out, attributeLetters(file.attr));
  } else {
    appendKey(out, "date");
    out += "null,";
    appendKey(out, "attributes");
    out += "null";
  }
  out += ',';
  appendKey(out, "extracted");
  out += file.extracted ? "true" : "false";
  out += ',';
  appendKey(out, "placement");
  out += '{';
  switch (file.kind) {
  case VolumeKind::Gaudi:
    appendKey(out, "track");
    appendNumber(out, file.track);
    out += ',';
    appendKey(out, "sector");
    appendNumber(out, file.sector);
    break;
  case VolumeKind::Fat:
    appendKey(out, "clusters");
    out += '[';
    for (std::size_t k = 0; k < file.clusters.size(); ++k) {
      if (k > 0) out += ',';
      appendNumber(out, file.clusters[k]);
    }
    out += ']';
    break;
  case VolumeKind::Block:
    appendKey(out, "blocks");
    out += '[';
    for (std::size_t k = 0; k < file.blocks.size(); ++k) {
      if (k > 0) out += ',';
      appendNumber(out, file.blocks[k]);
    }
    out += ']';
    break;
  case VolumeKind::FatBoot:
    break;
  }
  out += "},";
  appendKey(out, "state");
  out += !file.fits ? "\"no-volume\"" : isDamaged(file) ? "\"damaged\"" : "\"ok\"";
  out += ',';
  appendKey(out, "findings");
  out += '[';
  for (std::size_t k = 0; k < file.findings.size(); ++k) {
    if (k > 0) out += ',';
    appendFinding(out, file.findings[k]);
  }
  out += "],";
  appendKey(out, "ranges");
  out += '[';
  for (std::size_t k = 0; k < file.ranges.size(); ++k) {
    if (k > 0) out += ',';
    appendRange(out, file.ranges[k]);
  }
  out += "]}";
}

void appendFiles(std::string& out, const char* key, const std::vector<FileReport>& files) {
  out += ',';
  appendKey(out, key);
  out += '[';
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (k > 0) out += ',';
    appendFile(out, files[k]);
  }
  out += ']';
}

Json diskJson(const DiskReport& disk) {
  Json out;
  out["index"] = disk.index;
  out["offset"] = disk.offset;
  out["name"] = nameJson(disk.name);
  out["mediaType"] = disk.mediaType;
  const char* media = mediaName(disk.mediaType);
  out["media"] = media != nullptr ? Json(media) : Json(nullptr);
  out["writeProtected"] = disk.writeProtect != 0;
  out["storedSize"] = disk.storedSize;
  out["repeatOf"] = disk.repeatOf >= 0 ? Json(disk.repeatOf) : Json(nullptr);
  out["tracksPresent"] = disk.tracksPresent;
  Json sizes = Json::object();
  for (int n = 0; n < 8; ++n) {
    if (disk.sectorsBySize[n] != 0) sizes[std::to_string(128 << n)] = disk.sectorsBySize[n];
  }
  if (disk.sectorsOtherSize != 0) sizes["other"] = disk.sectorsOtherSize;
  out["sectorsBySize"] = sizes;
  char folder[8];
  std::snprintf(folder, sizeof folder, "%03d", disk.index);
  Json fits = Json::array();
  if (disk.gaudi) fits.push_back("gaudi");
  if (disk.block) fits.push_back("block");
  if (disk.fat) fits.push_back("fat");
  if (disk.fatBoot) fits.push_back("fat-boot");
  out["fits"] = fits;
  out["folders"] = Json{{"d88vol", folder},
                        {"d88fat", folder},
                        {"d88cpm", disk.block ? Json(disk.blockFolder) : Json(nullptr)}};
  out["gaudiLetter"] = disk.gaudi
                           ? Json(utf8Name(std::string(1, static_cast<char>(disk.gaudiLetter))))
                           : Json(nullptr);
  out["damaged"] = isDamaged(disk);
  return out;
}

// The disk's object: its facts, then its files, then (added in d88tools 1.1.0) the files a tool
// writes on it from bytes that are no volume of its kind, of the state "no-volume".
std::string diskText(const DiskReport& disk) {
  std::string out = diskJson(disk).dump(-1, ' ', false, Json::error_handler_t::replace);
  out.pop_back(); // the closing brace
  out += ',';
  appendKey(out, "findings");
  out += '[';
  for (std::size_t k = 0; k < disk.findings.size(); ++k) {
    if (k > 0) out += ',';
    appendFinding(out, disk.findings[k], onUnreadSector(disk, disk.findings[k]));
  }
  out += ']';
  appendFiles(out, "files", disk.files);
  appendFiles(out, "otherFiles", disk.otherFiles);
  out += '}';
  return out;
}

} // namespace

void writeJsonReport(const ImageReport& report, std::FILE* out) {
  Json head;
  head["path"] = report.path; // host bytes; what is not UTF-8 is replaced on output
  head["status"] = !report.opened      ? "cannot-open"
                   : report.readFailed ? "cannot-read"
                   : isDamaged(report) ? "damaged"
                                       : "ok";
  head["size"] = report.opened && report.size >= 0 ? Json(report.size) : Json(nullptr);
  head["diskCount"] = report.diskCount;
  head["findings"] = findingsJson(report.findings);
  // The disks go last, each turned into text as it is made, so that no image's whole report has
  // to be held as one document: the object is closed after them. The line is written in one
  // piece, so that the lines of several runs into one file (xargs -P) never interleave.
  std::string line = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  line.pop_back(); // the closing brace
  line += ",\"disks\":[";
  for (std::size_t d = 0; d < report.disks.size(); ++d) {
    if (d > 0) line += ',';
    line += diskText(report.disks[d]);
  }
  line += "]}\n";
  writeRecord(out, line.data(), line.size());
}
