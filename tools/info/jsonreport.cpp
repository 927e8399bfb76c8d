#include "jsonreport.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

#include "hostfs.h"
#include "nametext.h"
#include "reporttext.h"
#include "textreport.h"

namespace {

using Json = nlohmann::ordered_json;

// About what a disk's facts and a file's object take as text, to make room for a report at once.
constexpr std::size_t kDiskTextSize = 1024;
constexpr std::size_t kFileTextSize = 512;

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
// ensure_ascii), at a fraction of the cost. Keys are literals with their quotes, colon and the
// comma before them, appended in one piece.

// Valid UTF-8 with ", \ and the control bytes escaped, as the library dumps a string; text that
// is not valid UTF-8 goes through the library, which replaces what does not decode.
bool validUtf8(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = (lead >> 5) == 0x6    ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > size) return false;
    std::uint32_t point = lead & (0xFF >> (length + 1));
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

// The escape the library writes for `byte` in a string, or null for a byte written as it is.
const char* escapeOf(unsigned char byte) {
  switch (byte) {
  case '"':
    return "\\\"";
  case '\\':
    return "\\\\";
  case '\b':
    return "\\b";
  case '\f':
    return "\\f";
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\t':
    return "\\t";
  default:
    return nullptr;
  }
}

// Text known to be valid UTF-8, as a JSON string.
void appendUtf8String(std::string& out, const char* text, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  // The bytes between escapes go in one piece.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text + plain, i - plain);
    plain = i + 1;
    const char* escape = escapeOf(byte);
    if (escape != nullptr) {
      out += escape;
    } else {
      const char code[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(code, sizeof code);
    }
  }
  out.append(text + plain, size - plain);
  out += '"';
}

void appendString(std::string& out, const char* text, std::size_t size) {
  if (validUtf8(text, size)) {
    appendUtf8String(out, text, size);
  } else {
    out += Json(std::string(text, size)).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

void appendString(std::string& out, const std::string& text) {
  appendString(out, text.data(), text.size());
}

void appendString(std::string& out, const char* text) {
  appendString(out, text, std::strlen(text));
}

// A key from a table, whose length is not known when compiled, with the comma before it.
void appendKey(std::string& out, const char* key) {
  appendLiteral(out, ",\"");
  out += key;
  appendLiteral(out, "\":");
}

// `unread`: a disk's finding on sector records that no tool's run reads (added in d88tools 1.1.0),
// which counts as damage only with --strict.
void appendFinding(std::string& out, const Finding& finding, bool unread = false) {
  appendLiteral(out, "{\"code\":");
  appendString(out, codeName(finding.code));
  if (severityOf(finding.code) == Severity::Damage) {
    appendLiteral(out, ",\"severity\":\"damage\"");
  } else {
    appendLiteral(out, ",\"severity\":\"note\"");
  }
  if (finding.track >= 0) {
    appendLiteral(out, ",\"track\":");
    appendNumber(out, finding.track);
  }
  if (finding.sector >= 0) {
    appendLiteral(out, ",\"sector\":");
    appendNumber(out, finding.sector);
  }
  if (finding.record >= 0) {
    appendLiteral(out, ",\"record\":");
    appendNumber(out, finding.record);
  }
  appendLiteral(out, ",\"count\":");
  appendNumber(out, finding.count);
  const CodeInfo& info = codeInfo(finding.code);
  for (const auto& [value, number] :
       {std::make_pair(info.value, finding.value), std::make_pair(info.value2, finding.value2)}) {
    if (value.name == nullptr) continue;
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
  if (unread) appendLiteral(out, ",\"unread\":true");
  out += '}';
}

// True when every byte of `raw` is printable ASCII that a JSON string holds as it is: its UTF-8
// reading is then the bytes themselves.
bool plainAscii(const std::string& raw) {
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return false;
  }
  return true;
}

void appendName(std::string& out, const std::string& raw) {
  appendLiteral(out, "{\"text\":");
  if (plainAscii(raw)) {
    out += '"';
    out += raw;
    out += '"';
  } else {
    // Names from a disk are bytes, not text: the UTF-8 reading stands beside the bytes themselves.
    // It is decoded into one buffer kept from name to name (d88info runs on one thread), and is
    // valid UTF-8 as decoded: decoded characters and U+FFFD for the bytes that do not decode.
    static std::string text;
    text.clear();
    appendUtf8Name(text, raw);
    appendUtf8String(out, text.data(), text.size());
  }
  appendLiteral(out, ",\"hex\":\"");
  appendHexBytes(out, raw);
  appendLiteral(out, "\"}");
}

void appendAttributeLetters(std::string& out, std::uint8_t attr) {
  static const char kLetters[] = "ADVSHR";
  static const std::uint8_t kBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  out += '"';
  for (std::size_t i = 0; i < sizeof kBits; ++i) {
    if ((attr & kBits[i]) != 0) out += kLetters[i];
  }
  out += '"';
}

// A range: its offset, length and what stands there, with the kind's value where it has one and,
// for bytes an earlier disk or file left, their source (null where the run model cannot tell).
void appendRange(std::string& out, const ByteRange& range) {
  const RangeKindInfo& info = rangeKindInfo(range.what);
  appendLiteral(out, "{\"offset\":");
  appendNumber(out, range.offset);
  appendLiteral(out, ",\"length\":");
  appendNumber(out, range.length);
  appendLiteral(out, ",\"what\":");
  appendString(out, info.name);
  if (info.valueName != nullptr) {
    appendKey(out, info.valueName);
    appendNumber(out, range.value);
  }
  if (info.hasSource) {
    appendLiteral(out, ",\"source\":{\"disk\":");
    if (range.sourceDisk >= 0) {
      appendNumber(out, range.sourceDisk);
    } else {
      appendLiteral(out, "null");
    }
    appendLiteral(out, ",\"entry\":");
    if (range.sourceEntry >= 0) {
      appendNumber(out, range.sourceEntry);
      appendLiteral(out, ",\"name\":");
      appendName(out, range.sourceName);
    } else {
      appendLiteral(out, "null,\"name\":null");
    }
    out += '}';
  }
  out += '}';
}

template <typename Number>
void appendNumbers(std::string& out, const std::vector<Number>& numbers) {
  out += '[';
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) out += ',';
    appendNumber(out, numbers[k]);
  }
  out += ']';
}

void appendFile(std::string& out, const FileReport& file) {
  appendLiteral(out, "{\"kind\":");
  appendString(out, kindName(file.kind));
  appendLiteral(out, ",\"tool\":");
  appendString(out, toolOf(file.kind));
  appendLiteral(out, ",\"entry\":");
  appendNumber(out, file.entry);
  appendLiteral(out, ",\"name\":");
  appendName(out, file.storedName);
  appendLiteral(out, ",\"hostName\":");
  appendName(out, file.hostName);
  appendLiteral(out, ",\"folder\":");
  appendString(out, file.folder);
  appendLiteral(out, ",\"size\":");
  appendNumber(out, file.size);
  if (file.dated) {
    appendLiteral(out, ",\"date\":\"");
    appendNumber(out, file.when.year, 4);
    out += '/';
    appendNumber(out, file.when.month, 2);
    out += '/';
    appendNumber(out, file.when.day, 2);
    out += ' ';
    appendNumber(out, file.when.hour, 2);
    out += ':';
    appendNumber(out, file.when.minute, 2);
    out += ':';
    appendNumber(out, file.when.second, 2);
    appendLiteral(out, "\",\"attributes\":");
    appendAttributeLetters(out, file.attr);
  } else {
    appendLiteral(out, ",\"date\":null,\"attributes\":null");
  }
  if (file.extracted) {
    appendLiteral(out, ",\"extracted\":true,\"placement\":{");
  } else {
    appendLiteral(out, ",\"extracted\":false,\"placement\":{");
  }
  switch (file.kind) {
  case VolumeKind::Gaudi:
    appendLiteral(out, "\"track\":");
    appendNumber(out, file.track);
    appendLiteral(out, ",\"sector\":");
    appendNumber(out, file.sector);
    break;
  case VolumeKind::Fat:
    appendLiteral(out, "\"clusters\":");
    appendNumbers(out, file.clusters);
    break;
  case VolumeKind::Block:
    appendLiteral(out, "\"blocks\":");
    appendNumbers(out, file.blocks);
    break;
  case VolumeKind::FatBoot:
    break;
  }
  if (!file.fits) {
    appendLiteral(out, "},\"state\":\"no-volume\",\"findings\":[");
  } else if (isDamaged(file)) {
    appendLiteral(out, "},\"state\":\"damaged\",\"findings\":[");
  } else {
    appendLiteral(out, "},\"state\":\"ok\",\"findings\":[");
  }
  for (std::size_t k = 0; k < file.findings.size(); ++k) {
    if (k > 0) out += ',';
    appendFinding(out, file.findings[k]);
  }
  appendLiteral(out, "],\"ranges\":[");
  for (std::size_t k = 0; k < file.ranges.size(); ++k) {
    if (k > 0) out += ',';
    appendRange(out, file.ranges[k]);
  }
  appendLiteral(out, "]}");
}

void appendFiles(std::string& out, const std::vector<FileReport>& files) {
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
void appendDisk(std::string& out, const DiskReport& disk) {
  out += diskJson(disk).dump(-1, ' ', false, Json::error_handler_t::replace);
  out.pop_back(); // the closing brace
  appendLiteral(out, ",\"findings\":[");
  for (std::size_t k = 0; k < disk.findings.size(); ++k) {
    if (k > 0) out += ',';
    appendFinding(out, disk.findings[k], onUnreadSector(disk, disk.findings[k]));
  }
  appendLiteral(out, "],\"files\":");
  appendFiles(out, disk.files);
  appendLiteral(out, ",\"otherFiles\":");
  appendFiles(out, disk.otherFiles);
  out += '}';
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
  // Room for the whole line at once, rather than growing it (and copying it) many times over.
  std::size_t files = 0;
  for (const DiskReport& disk : report.disks)
    files += disk.files.size() + disk.otherFiles.size();
  line.reserve(line.size() + report.disks.size() * kDiskTextSize + files * kFileTextSize);
  line += ",\"disks\":[";
  for (std::size_t d = 0; d < report.disks.size(); ++d) {
    if (d > 0) line += ',';
    appendDisk(line, report.disks[d]);
  }
  line += "]}\n";
  writeRecord(out, line.data(), line.size());
}
