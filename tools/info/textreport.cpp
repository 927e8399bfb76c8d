#include "textreport.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <iterator>
#include <string>

#include "hostfs.h"
#include "reporttext.h"

namespace {

const char* const kLetters[] = {"A", "D", "V", "S", "H", "R"};
constexpr std::uint8_t kLetterBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

std::string attributes(std::uint8_t attr) {
  std::string out;
  for (std::size_t i = 0; i < sizeof kLetterBits; ++i) {
    if ((attr & kLetterBits[i]) == 0) continue;
    if (!out.empty()) out += ' ';
    out += kLetters[i];
  }
  return out;
}

// The path as one word of a shell command the user can copy: as it is when every byte is plain,
// otherwise in single quotes (a quote inside written as '\'').
std::string shellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::strchr("._/+-,:=@%", c) != nullptr;
  });
  if (plain) return path;
  std::string word = "'";
  for (char c : path)
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

const char* severityWord(Code code) {
  return severityOf(code) == Severity::Damage ? "damage" : "note";
}

// The numbers in the order given, each rising run of consecutive numbers as "first-last":
// "10-33,40,36-38" for a chain that runs on 10 to 33, then 40, then 36 to 38 (a run breaks
// where the chain goes elsewhere, so the order stays the chain's).
template <typename Number>
void appendNumberRuns(std::string& out, const std::vector<Number>& numbers) {
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
      ++j;
    if (i > 0) out += ',';
    appendNumber(out, numbers[i]);
    if (j > i) {
      out += '-';
      appendNumber(out, numbers[j]);
    }
    i = j + 1;
  }
}

template <typename Number> std::string numberRuns(const std::vector<Number>& numbers) {
  std::string out;
  appendNumberRuns(out, numbers);
  return out;
}

// The codes an image's report has used so far: their meanings follow the report, once each.
bool codeUsed[kCodeCount];

// Text gathered before it is written: the report of a disk of many files is a great many short
// pieces, which appended here and written at once cost far less than a formatted write each.
class Text {
public:
  Text& operator<<(const char* piece) {
    buffer += piece;
    return *this;
  }
  Text& operator<<(const std::string& piece) {
    buffer += piece;
    return *this;
  }
  Text& operator<<(char piece) {
    buffer += piece;
    return *this;
  }
  // `value` in decimal, zero-padded to `width` digits.
  Text& number(long long value, int width = 0) {
    appendNumber(buffer, value, width);
    return *this;
  }
  // A name from the disk, as the terminal shows it.
  Text& name(const std::string& raw, Charset charset) {
    appendDisplayName(buffer, raw, charset);
    return *this;
  }
  // The numbers in the order given, each rising run of consecutive numbers as "first-last".
  template <typename Number> Text& numberRuns(const std::vector<Number>& numbers) {
    appendNumberRuns(buffer, numbers);
    return *this;
  }
  void writeTo(std::FILE* out) {
    writeText(out, buffer.data(), buffer.size());
    buffer.clear();
  }

private:
  std::string buffer;
};

// " at track T sector R (record K)", as much of it as applies.
void writeWhere(const Finding& finding, Text& text) {
  if (finding.track >= 0) {
    text << " at track ";
    text.number(finding.track);
  }
  if (finding.sector >= 0) {
    text << " sector ";
    text.number(finding.sector);
  }
  if (finding.record >= 0) {
    text << " (record ";
    text.number(finding.record) << ')';
  }
}

// The finding on one line: severity, code, place, records, details, then `after`.
void writeFinding(const Finding& finding, const char* indent, Text& text, const char* after = "") {
  codeUsed[static_cast<int>(finding.code)] = true;
  char said[160];
  findingDetails(finding, said, static_cast<int>(sizeof said));
  text << indent << severityWord(finding.code) << ' ' << codeName(finding.code);
  writeWhere(finding, text);
  if (finding.count > 1) {
    text << " (";
    text.number(finding.count) << " records)";
  }
  if (said[0] != '\0') text << ": " << said;
  text << after << '\n';
}

void writeFinding(const Finding& finding, const char* indent, std::FILE* out) {
  Text text;
  writeFinding(finding, indent, text);
  text.writeTo(out);
}

void writeMeanings(std::FILE* out) {
  bool any = false;
  for (int c = 0; c < kCodeCount; ++c) {
    if (!codeUsed[c]) continue;
    // Codes of one name (a finding on the disk and on a file) have one meaning: said once.
    bool said = false;
    for (int earlier = 0; earlier < c && !said; ++earlier)
      said = codeUsed[earlier] &&
             std::strcmp(codeName(static_cast<Code>(earlier)), codeName(static_cast<Code>(c))) == 0;
    if (said) continue;
    if (!any) putText("\nfindings:\n", out);
    any = true;
    const Code code = static_cast<Code>(c);
    printText(out, "  %s (%s): %s\n", codeName(code), severityWord(code), codeMeaning(code));
  }
}

// Where the file's bytes stand on the disk.
void writePlacement(const FileReport& file, Text& text) {
  switch (file.kind) {
  case VolumeKind::Gaudi:
    text << "track ";
    text.number(file.track) << " sector ";
    text.number(file.sector);
    return;
  case VolumeKind::Fat:
    if (file.clusters.empty()) {
      text << "no clusters";
    } else {
      text << "clusters ";
      text.numberRuns(file.clusters);
    }
    return;
  case VolumeKind::Block:
    text << "blocks ";
    text.numberRuns(file.blocks);
    return;
  case VolumeKind::FatBoot:
    break;
  }
}

const char* stateWord(const FileReport& file) {
  if (!file.fits) return "no volume";
  if (isDamaged(file)) return "DAMAGED";
  return file.findings.empty() ? "ok" : "ok, see notes";
}

// One line per range of the file's bytes that the tool does not write as the disk holds them:
// "bytes 2048-4095: left by disk 1's file X".
void writeRanges(const FileReport& file, Charset charset, Text& text) {
  for (const ByteRange& range : file.ranges) {
    text << "      bytes ";
    text.number(range.offset) << '-';
    text.number(range.offset + range.length - 1)
        << ": " << rangeWords(range, displayName(range.sourceName, charset)) << '\n';
  }
}

void writeFile(const FileReport& file, Charset charset, Text& text) {
  // A file is shown where the tool writes it; an entry it only lists, by its stored name.
  if (file.extracted) {
    text << "    " << file.folder << '/';
    text.name(file.hostName, charset) << "  ";
    text.number(file.size) << " bytes";
    if (file.hostName != file.storedName) {
      text << " (stored as ";
      text.name(file.storedName, charset) << ')';
    }
  } else {
    text << "    ";
    text.name(file.storedName, charset) << "  ";
    text.number(file.size) << " bytes";
  }
  if (file.dated) {
    text << "  ";
    text.number(file.when.year, 4) << '/';
    text.number(file.when.month, 2) << '/';
    text.number(file.when.day, 2) << ' ';
    text.number(file.when.hour, 2) << ':';
    text.number(file.when.minute, 2) << ':';
    text.number(file.when.second, 2);
    const std::string letters = attributes(file.attr);
    if (!letters.empty()) text << "  " << letters;
  }
  text << "  entry ";
  text.number(file.entry) << ", ";
  writePlacement(file, text);
  text << ": " << stateWord(file) << '\n';
  for (const Finding& finding : file.findings)
    writeFinding(finding, "      ", text);
  writeRanges(file, charset, text);
}

void writeFiles(const DiskReport& disk, VolumeKind kind, Charset charset, Text& text) {
  bool any = false;
  for (const FileReport& file : disk.files) {
    if (file.kind != kind) continue;
    if (!any) text << "  " << kindName(kind) << " files, as " << toolOf(kind) << " writes them:\n";
    any = true;
    writeFile(file, charset, text);
  }
}

// What a volume of each kind is called in the line on files from bytes that are none.
const char* volumeWords(VolumeKind kind) {
  switch (kind) {
  case VolumeKind::Gaudi:
    return "no GAUDI volume";
  case VolumeKind::Block:
    return "no block volume";
  case VolumeKind::Fat:
  case VolumeKind::FatBoot:
    break;
  }
  return "no FAT volume";
}

// The files a tool writes on a disk that is no volume of its kind: one line, and with `verbose`
// each file below it.
void writeOtherFiles(const DiskReport& disk, VolumeKind kind, Charset charset, bool verbose,
                     std::FILE* out) {
  long long written = 0;
  bool any = false;
  const FileReport* ending = nullptr; // the file whose name ends d88fat's run, if one does here
  for (const FileReport& file : disk.otherFiles) {
    if (file.kind != kind) continue;
    any = true;
    written += isWritten(file) ? 1 : 0;
    for (const Finding& finding : file.findings) {
      if (kind == VolumeKind::Fat && finding.code == Code::NameRefused && ending == nullptr)
        ending = &file;
    }
  }
  if (!any || (written == 0 && ending == nullptr && !verbose)) return;
  Text text;
  text << "  " << toolOf(kind) << " would also write ";
  text.number(written) << (written == 1 ? " file" : " files") << " here from bytes that are "
                       << volumeWords(kind);
  std::string tools;
  if (disk.gaudi) tools += "d88vol";
  if (disk.block) tools += std::string(tools.empty() ? "" : " or ") + "d88cpm";
  if (!tools.empty()) text << " (use " << tools << ')';
  if (ending != nullptr) {
    text << ", and end its run at entry ";
    text.number(ending->entry) << ", a name the host refuses";
  }
  text << '\n';
  if (verbose) {
    for (const FileReport& file : disk.otherFiles) {
      if (file.kind == kind) writeFile(file, charset, text);
    }
  }
  text.writeTo(out);
}

int damagedFiles(const DiskReport& disk) {
  int count = 0;
  for (const FileReport& file : disk.files)
    count += isDamaged(file) ? 1 : 0;
  return count;
}

// Entries a volume lists and no tool writes: volume labels and directories.
int listedOnly(const DiskReport& disk) {
  return static_cast<int>(
      std::count_if(disk.files.begin(), disk.files.end(), [](const FileReport& file) {
        return std::any_of(file.findings.begin(), file.findings.end(),
                           [](const Finding& f) { return f.code == Code::NotExtracted; });
      }));
}

// The disk's files in one line that ends with the disk's verdict, then the damaged files with
// their findings. An intact file is only counted: on an archive of many disks, listing each one
// would bury the few that are hurt. With `verbose`, every file of each volume follows instead,
// in directory order.
void writeFilesLine(const DiskReport& disk, Charset charset, bool verbose, Text& text) {
  const int listed = listedOnly(disk);
  const int files = static_cast<int>(disk.files.size()) - listed;
  const int damaged = damagedFiles(disk);
  text << "  ";
  text.number(files) << (files == 1 ? " file" : " files");
  if (listed > 0) {
    text << " and ";
    text.number(listed) << (listed == 1 ? " label or directory" : " labels or directories");
  }
  if (damaged > 0) {
    text << ", ";
    text.number(damaged) << " damaged";
  } else if (!disk.files.empty()) {
    text << (disk.files.size() == 1 ? ", intact" : ", all intact");
  }
  text << ": disk " << (isDamaged(disk) ? "DAMAGED" : "ok") << '\n';
  if (verbose) {
    for (const VolumeKind kind : {VolumeKind::Gaudi, VolumeKind::Block, VolumeKind::Fat})
      writeFiles(disk, kind, charset, text);
    return;
  }
  for (const FileReport& file : disk.files) {
    if (isDamaged(file)) writeFile(file, charset, text);
  }
}

// One place of a grouped finding: its track, and the first record's R and how many records.
void writePlace(const Finding& finding, Text& text) {
  text.number(finding.track);
  if (finding.sector < 0 && finding.count == 1) return;
  text << " (";
  if (finding.sector >= 0) {
    text << "R ";
    text.number(finding.sector);
    if (finding.count > 1) text << ", ";
  }
  if (finding.count > 1) text.number(finding.count) << " records";
  text << ')';
}

// The places a grouped finding's line names before it counts the rest.
constexpr std::size_t kPlacesShown = 3;
constexpr char kOnUnreadSector[] = "; on sectors no tool reads";

// The findings of one code on several tracks, in one line: how many records (or whole tracks),
// the first few places and how many more; with `verbose`, the count alone and each finding on a
// line of its own below it. Those on sectors no tool reads are counted apart: they hurt no file.
void writeGroup(const DiskReport& disk, const std::vector<const Finding*>& group, bool verbose,
                Text& text) {
  const Code code = group.front()->code;
  long long records = 0;
  long long unread = 0;
  bool onRecords = false;
  for (const Finding* member : group) {
    records += member->count;
    unread += onUnreadSector(disk, *member) ? member->count : 0;
    onRecords = onRecords || member->sector >= 0;
  }
  codeUsed[static_cast<int>(code)] = true;
  text << "  " << severityWord(code) << ' ' << codeName(code) << ": ";
  text.number(records) << (onRecords ? " records" : " tracks");
  if (!verbose) {
    text << (onRecords ? ", tracks " : ": ");
    const std::size_t shown = std::min(group.size(), kPlacesShown);
    for (std::size_t k = 0; k < shown; ++k) {
      if (k > 0) text << ", ";
      writePlace(*group[k], text);
    }
    if (group.size() > shown) {
      text << " and ";
      text.number(static_cast<long long>(group.size() - shown)) << " more";
    }
  }
  if (unread > 0) {
    text << "; ";
    text.number(unread) << " on sectors no tool reads";
  }
  if (!verbose) {
    text << '\n';
    return;
  }
  text << ":\n";
  for (const Finding* member : group)
    writeFinding(*member, "    ", text, onUnreadSector(disk, *member) ? kOnUnreadSector : "");
}

// The disk's own findings, one line per code in the order the codes first stand: a code found
// on one track, or on none, as the finding itself; one found on several tracks as a group.
void writeDiskFindings(const DiskReport& disk, bool verbose, Text& text) {
  // The findings with a track, by code; those with none stand alone.
  std::vector<const Finding*> byCode[kCodeCount];
  for (const Finding& finding : disk.findings) {
    if (finding.track >= 0) byCode[static_cast<int>(finding.code)].push_back(&finding);
  }
  for (const Finding& finding : disk.findings) {
    std::vector<const Finding*> group;
    if (finding.track >= 0) {
      // Told with its code's first; the code's list is then spent.
      group.swap(byCode[static_cast<int>(finding.code)]);
      if (group.empty()) continue;
    }
    if (group.size() > 1) {
      writeGroup(disk, group, verbose, text);
    } else {
      writeFinding(finding, "  ", text, onUnreadSector(disk, finding) ? kOnUnreadSector : "");
    }
  }
}

// Before the disks, the ones that hurt: how many damaged files each disk holds, and the disks
// that are damaged with no file hurt. Nothing where no disk is damaged, nor for one disk, whose
// report follows at once.
void writeOpening(const ImageReport& report, Text& text) {
  if (report.disks.size() < 2) return;
  std::string files;
  std::vector<std::int32_t> others;
  for (const DiskReport& disk : report.disks) {
    const int damaged = damagedFiles(disk);
    if (damaged > 0) {
      files += (files.empty() ? "" : ", ") + std::to_string(damaged) + " on disk " +
               std::to_string(disk.index);
    } else if (isDamaged(disk)) {
      others.push_back(disk.index);
    }
  }
  if (!files.empty()) text << "  damaged files: " << files << '\n';
  if (!others.empty())
    text << "  damaged with no file hurt: disk" << (others.size() == 1 ? " " : "s ")
         << numberRuns(others) << '\n';
}

// A disk that repeats an earlier one's header (a size of 0 sends the chain back to it) holds
// that disk again: it is told in one line, a run of them together. One hurt where the disk it
// repeats is not (a damaged file, a finding of damage of another code) is told in full.
bool toldAsRepeat(const ImageReport& report, const DiskReport& disk) {
  if (disk.repeatOf < 0 || static_cast<std::size_t>(disk.repeatOf) >= report.disks.size())
    return false;
  if (damagedFiles(disk) > 0) return false;
  const std::vector<Finding>& first =
      report.disks[static_cast<std::size_t>(disk.repeatOf)].findings;
  return std::all_of(disk.findings.begin(), disk.findings.end(), [&first](const Finding& finding) {
    return severityOf(finding.code) != Severity::Damage ||
           std::any_of(first.begin(), first.end(),
                       [&finding](const Finding& other) { return other.code == finding.code; });
  });
}

std::string fits(const DiskReport& disk) {
  std::string out;
  auto add = [&out](const char* kind) { out += out.empty() ? kind : std::string(",") + kind; };
  if (disk.gaudi) add("gaudi");
  if (disk.block) add("block");
  if (disk.fat) add("fat");
  if (disk.fatBoot) add("fat-boot");
  return out.empty() ? "none" : out;
}

} // namespace

const char* mediaName(std::uint8_t media) {
  switch (media) {
  case 0x00:
    return "2D";
  case 0x10:
    return "2DD";
  case 0x20:
    return "2HD";
  case 0x30:
    return "1D";
  case 0x40:
    return "1DD";
  default:
    return nullptr;
  }
}

const char* toolOf(VolumeKind kind) {
  switch (kind) {
  case VolumeKind::Gaudi:
    return "d88vol";
  case VolumeKind::Block:
    return "d88cpm";
  case VolumeKind::Fat:
    return "d88fat";
  case VolumeKind::FatBoot:
    return nullptr;
  }
  return nullptr;
}

namespace {

// One disk in full: its header, folders and fits, then its files and findings.
void writeDisk(const DiskReport& disk, const std::string& path, Charset charset, bool verbose,
               std::FILE* out) {
  printText(out, "\ndisk %d at offset %" PRId64 ": \"%s\"", disk.index, disk.offset,
            displayName(disk.name, charset).c_str());
  const char* media = mediaName(disk.mediaType);
  if (media != nullptr) {
    printText(out, ", %s", media);
  } else {
    printText(out, ", media 0x%02X", disk.mediaType);
  }
  printText(out, ", %s, %u bytes, %d tracks",
            disk.writeProtect != 0 ? "write-protected" : "not write-protected",
            static_cast<unsigned>(disk.storedSize), disk.tracksPresent);
  for (int n = 0; n < 8; ++n) {
    if (disk.sectorsBySize[n] != 0)
      printText(out, ", %d sectors of %d", disk.sectorsBySize[n], 128 << n);
  }
  if (disk.sectorsOtherSize != 0)
    printText(out, ", %d sectors of size code 8 or more", disk.sectorsOtherSize);
  printText(out, "\n");
  if (disk.repeatOf >= 0)
    printText(out, "  the same disk header as disk %d again\n", disk.repeatOf);
  printText(out, "  folders: %03d (d88vol, d88fat)", disk.index);
  if (disk.block) printText(out, ", %s (d88cpm)", disk.blockFolder.c_str());
  printText(out, "\n");
  if (disk.gaudi)
    printText(out, "  fits gaudi: d88vol reads it (disk letter %s)\n",
              displayName(std::string(1, static_cast<char>(disk.gaudiLetter)), charset).c_str());
  if (disk.block)
    printText(out, "  fits block: d88cpm reads it into %s\n", disk.blockFolder.c_str());
  if (disk.fat) printText(out, "  fits fat: d88fat reads it\n");
  if (disk.fatBoot)
    printText(out,
              "  fits fat-boot: a standard FAT12 volume with a boot sector; d88fat reads "
              "a different layout and would list garbage; mtools reads it: d88conv "
              "--disk %d %s disk%03d.hdm, then mcopy -s -m -i disk%03d.hdm ::* .\n",
              disk.index, shellWord(path).c_str(), disk.index, disk.index);
  if (!disk.gaudi && !disk.block && !disk.fat)
    printText(out, "  fits none of the tools: none of them will extract anything sensible\n");
  // What hurts first: the damaged files, then the disk's own damage.
  Text text;
  writeFilesLine(disk, charset, verbose, text);
  writeDiskFindings(disk, verbose, text);
  text.writeTo(out);
  writeOtherFiles(disk, VolumeKind::Gaudi, charset, verbose, out);
  writeOtherFiles(disk, VolumeKind::Block, charset, verbose, out);
  writeOtherFiles(disk, VolumeKind::Fat, charset, verbose, out);
}

} // namespace

void writeTextReport(const ImageReport& report, Charset charset, std::FILE* out, bool verbose) {
  std::fill(std::begin(codeUsed), std::end(codeUsed), false);
  const std::string path = displayPath(report.path, charset);
  if (!report.opened) {
    printText(out, "%s: cannot be opened\n", path.c_str());
    return;
  }
  if (report.size >= 0) {
    printText(out, "%s: %" PRId64 " bytes, %d disk%s%s\n", path.c_str(), report.size,
              report.diskCount, report.diskCount == 1 ? "" : "s",
              report.readFailed ? " (reading failed: the report stops there)" : "");
  } else {
    printText(out, "%s: %d disk%s%s\n", path.c_str(), report.diskCount,
              report.diskCount == 1 ? "" : "s",
              report.readFailed ? " (reading failed: the report stops there)" : "");
  }
  for (const Finding& finding : report.findings)
    writeFinding(finding, "  ", out);

  {
    Text text;
    writeOpening(report, text);
    text.writeTo(out);
  }
  std::size_t d = 0;
  while (d < report.disks.size()) {
    const DiskReport& disk = report.disks[d];
    if (!toldAsRepeat(report, disk)) {
      writeDisk(disk, path, charset, verbose, out);
      ++d;
      continue;
    }
    std::size_t end = d + 1;
    while (end < report.disks.size() && toldAsRepeat(report, report.disks[end]) &&
           report.disks[end].repeatOf == disk.repeatOf)
      ++end;
    if (end == d + 1) {
      printText(out, "\ndisk %d repeats disk %d's header\n", disk.index, disk.repeatOf);
    } else {
      printText(out, "\ndisks %d-%d repeat disk %d's header\n", disk.index,
                report.disks[end - 1].index, disk.repeatOf);
    }
    d = end;
  }
  writeMeanings(out);
  printText(out, "\n%s: %s\n\n", path.c_str(),
            report.readFailed   ? "cannot be read"
            : isDamaged(report) ? "DAMAGED"
                                : "ok");
}

void writeSummary(const ImageReport& report, Charset charset, std::FILE* out) {
  const std::string path = displayPath(report.path, charset);
  if (!report.opened) {
    printText(out, "%s: cannot be opened\n", path.c_str());
    return;
  }
  if (report.readFailed) printText(out, "%s: cannot be read\n", path.c_str());
  // The image's own findings (disks after the 64th, no disk at all...) on a line of their own.
  if (!report.findings.empty()) {
    bool damage = false;
    std::string codes;
    for (const Finding& finding : report.findings) {
      damage = damage || severityOf(finding.code) == Severity::Damage;
      codes += (codes.empty() ? "" : ",") + std::string(codeName(finding.code));
    }
    printText(out, "%s: %s %s\n", path.c_str(), damage ? "DAMAGED" : "ok", codes.c_str());
  }
  for (const DiskReport& disk : report.disks) {
    // Volume labels and directories are listed apart: no tool writes them.
    const int listed = listedOnly(disk);
    char listedText[32] = "";
    if (listed > 0) std::snprintf(listedText, sizeof listedText, " listed=%d", listed);
    printText(out, "%s:%d %s %s files=%zu%s damaged=%d \"%s\"\n", path.c_str(), disk.index,
              isDamaged(disk) ? "DAMAGED" : "ok", fits(disk).c_str(),
              disk.files.size() - static_cast<std::size_t>(listed), listedText, damagedFiles(disk),
              displayName(disk.name, charset).c_str());
  }
}
