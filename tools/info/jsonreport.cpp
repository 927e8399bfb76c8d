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

Json findingJson(const Finding& finding) {
  Json out;
  out["code"] = codeName(finding.code);
  out["severity"] = severityOf(finding.code) == Severity::Damage ? "damage" : "note";
  if (finding.track >= 0) out["track"] = finding.track;
  if (finding.sector >= 0) out["sector"] = finding.sector;
  if (finding.record >= 0) out["record"] = finding.record;
  out["count"] = finding.count;
  const bool fill = finding.code == Code::FileMissing || finding.code == Code::DirectoryShort;
  if (const char* name = valueName(finding.code)) out[name] = finding.value;
  if (const char* name = value2Name(finding.code)) {
    if (fill) {
      out[name] = fillName(static_cast<Fill>(finding.value2));
    } else if (finding.code == Code::DisksBeyondLimit) {
      out[name] = finding.value2 != 0;
    } else {
      out[name] = finding.value2;
    }
  }
  if (finding.code == Code::SectorMissing) {
    static const char* const kReasons[] = {"track-absent", "no-such-id", "short"};
    out["reason"] = kReasons[finding.value >= 0 && finding.value <= 2 ? finding.value : 1];
  }
  return out;
}

Json findingsJson(const std::vector<Finding>& findings) {
  Json out = Json::array();
  for (const Finding& finding : findings)
    out.push_back(findingJson(finding));
  return out;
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

Json fileJson(const FileReport& file) {
  Json out;
  out["kind"] = kindName(file.kind);
  out["tool"] = toolOf(file.kind);
  out["entry"] = file.entry;
  out["name"] = nameJson(file.storedName);
  out["hostName"] = nameJson(file.hostName);
  out["folder"] = file.folder;
  out["size"] = file.size;
  if (file.dated) {
    char when[32];
    std::snprintf(when, sizeof when, "%04d/%02d/%02d %02d:%02d:%02d", file.when.year,
                  file.when.month, file.when.day, file.when.hour, file.when.minute,
                  file.when.second);
    out["date"] = when;
    out["attributes"] = attributeLetters(file.attr);
  } else {
    out["date"] = nullptr;
    out["attributes"] = nullptr;
  }
  out["extracted"] = file.extracted;
  Json place;
  switch (file.kind) {
  case VolumeKind::Gaudi:
    place["track"] = file.track;
    place["sector"] = file.sector;
    break;
  case VolumeKind::Fat:
    place["clusters"] = file.clusters;
    break;
  case VolumeKind::Block:
    place["blocks"] = file.blocks;
    break;
  case VolumeKind::FatBoot:
    break;
  }
  out["placement"] = place;
  out["state"] = isDamaged(file) ? "damaged" : "ok";
  out["findings"] = findingsJson(file.findings);
  return out;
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
  out["findings"] = findingsJson(disk.findings);
  Json files = Json::array();
  for (const FileReport& file : disk.files)
    files.push_back(fileJson(file));
  out["files"] = files;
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
    line += diskJson(report.disks[d]).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  line += "]}\n";
  writeRecord(out, line.data(), line.size());
}
