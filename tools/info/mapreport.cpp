#include "mapreport.h"

#include <cinttypes>
#include <cstdlib>
#include <string>
#include <vector>

#include "d88image.h"
#include "hostfs.h"
#include "textreport.h"

namespace {

// Files get the letters A to Z, then a to z, in the order of the disk's files; the files after
// them all share one mark.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLetterCount = static_cast<int>(sizeof kLetters) - 1;
constexpr char kLaterFile = '&';
constexpr char kDirectory = '#';
constexpr char kTable = '=';
constexpr char kBootSector = '^';
constexpr char kNoVolume = ',';
constexpr char kUnused = '.';
constexpr char kMissing = '_';
constexpr char kBadStatus = '!';
constexpr char kDeletedData = '~';
constexpr char kDuplicateId = '*';
constexpr char kLengthMismatch = '%';
constexpr char kAliased = '@';

constexpr char kKey[] =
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

// What each mark's colour says.
enum class Shade : std::uint8_t {
  Plain,
  File,        // a file's bytes, of a file that is ok
  DamagedFile, // a file's bytes, of a damaged file
  Structure,   // a directory, a table, a boot sector
  Faint,       // read for no volume, or not at all
  Hurt,        // damage a tool reads, or a sector it lacks
  Harmless,    // damage no tool reads
};

const char* shadeCode(Shade shade) {
  switch (shade) {
  case Shade::Plain:
    return "";
  case Shade::File:
    return "\x1b[32m";
  case Shade::DamagedFile:
    return "\x1b[1;35m";
  case Shade::Structure:
    return "\x1b[36m";
  case Shade::Faint:
    return "\x1b[2m";
  case Shade::Hurt:
    return "\x1b[1;31m";
  case Shade::Harmless:
    return "\x1b[33m";
  }
  return "";
}

constexpr char kShadeEnd[] = "\x1b[0m";

// A line of marks, each run of one shade coloured once.
class MarkLine {
public:
  explicit MarkLine(bool colour) : coloured(colour) {}
  void add(char mark, Shade shade) {
    if (coloured && shade != current) {
      if (current != Shade::Plain) text += kShadeEnd;
      text += shadeCode(shade);
      current = shade;
    }
    text += mark;
  }
  void space() { add(' ', Shade::Plain); }
  std::string finish() {
    if (current != Shade::Plain) text += kShadeEnd;
    current = Shade::Plain;
    return text;
  }

private:
  bool coloured;
  Shade current = Shade::Plain;
  std::string text;
};

// What the reads of one record come to: the first file of the disk's files it brings bytes
// (by index), the volume structure it holds, and whether any tool reads it at all.
struct RecordUses {
  std::int32_t file = -1;
  char structure = 0;
  bool read = false;
};

void noteUse(const SectorUseRecord& use, RecordUses& uses) {
  uses.read = true;
  if (!use.volume) return;
  switch (use.use) {
  case SectorUse::FileBytes:
    if (!use.other && (uses.file < 0 || use.file < uses.file)) uses.file = use.file;
    break;
  case SectorUse::Directory:
    uses.structure = kDirectory;
    break;
  case SectorUse::Table:
    if (uses.structure != kDirectory) uses.structure = kTable;
    break;
  case SectorUse::BootSector:
    if (uses.structure == 0) uses.structure = kBootSector;
    break;
  }
}

// The mark of a record: what is wrong with it first, then what it is read for.
void markRecord(std::uint16_t flags, const RecordUses& uses, const std::vector<char>& letters,
                const DiskReport& disk, MarkLine& line) {
  const Shade damage = uses.read ? Shade::Hurt : Shade::Harmless;
  if ((flags & kRecordBadStatus) != 0) {
    line.add(kBadStatus, damage);
  } else if ((flags & kRecordDeletedData) != 0) {
    line.add(kDeletedData, damage);
  } else if ((flags & kRecordDuplicateId) != 0) {
    line.add(kDuplicateId, damage);
  } else if ((flags & kRecordLengthMismatch) != 0) {
    line.add(kLengthMismatch, damage);
  } else if ((flags & kRecordAliased) != 0) {
    line.add(kAliased, damage);
  } else if (uses.file >= 0) {
    const std::size_t file = static_cast<std::size_t>(uses.file);
    line.add(letters[file], isDamaged(disk.files[file]) ? Shade::DamagedFile : Shade::File);
  } else if (uses.structure != 0) {
    line.add(uses.structure, Shade::Structure);
  } else {
    line.add(uses.read ? kNoVolume : kUnused, Shade::Faint);
  }
}

void writeDiskMap(const DiskReport& disk, Charset charset, bool colour, std::FILE* out) {
  // Letters for the files whose bytes the disk's records hold, in the order of the files.
  std::vector<bool> holdsBytes(disk.files.size(), false);
  for (const SectorUseRecord& use : disk.uses) {
    if (use.use == SectorUse::FileBytes && use.volume && !use.other && use.record >= 0)
      holdsBytes[static_cast<std::size_t>(use.file)] = true;
  }
  std::vector<char> letters(disk.files.size(), 0);
  int given = 0;
  for (std::size_t f = 0; f < disk.files.size(); ++f) {
    if (!holdsBytes[f]) continue;
    letters[f] = given < kLetterCount ? kLetters[given] : kLaterFile;
    ++given;
  }

  // Each track's records' uses, and the sectors its volumes ask for that it lacks.
  std::vector<std::vector<RecordUses>> uses(D88Image::kTrackCount);
  std::vector<std::string> lacked(D88Image::kTrackCount);
  std::vector<const TrackRecords*> records(D88Image::kTrackCount, nullptr);
  for (const TrackRecords& track : disk.tracks) {
    records[static_cast<std::size_t>(track.track)] = &track;
    uses[static_cast<std::size_t>(track.track)].resize(track.flags.size());
  }
  for (const SectorUseRecord& use : disk.uses) {
    if (use.track < 0 || use.track >= D88Image::kTrackCount) continue;
    const std::size_t t = static_cast<std::size_t>(use.track);
    if (use.record < 0) {
      // A tool that finds no volume of its kind lacks sectors wherever the disk is of another
      // format: drawn, they would hide what a volume lacks.
      if (!use.volume) continue;
      const char sector = static_cast<char>(use.sector);
      if (lacked[t].find(sector) == std::string::npos) lacked[t] += sector;
    } else if (static_cast<std::size_t>(use.record) < uses[t].size()) {
      noteUse(use, uses[t][static_cast<std::size_t>(use.record)]);
    }
  }

  for (std::size_t t = 0; t < records.size(); ++t) {
    if (records[t] == nullptr && lacked[t].empty()) continue;
    MarkLine line(colour);
    if (records[t] != nullptr) {
      for (std::size_t k = 0; k < records[t]->flags.size(); ++k)
        markRecord(records[t]->flags[k], uses[t][k], letters, disk, line);
      if (!lacked[t].empty()) line.space();
    }
    for (std::size_t k = 0; k < lacked[t].size(); ++k)
      line.add(kMissing, Shade::Hurt);
    printText(out, "  track %3zu  %s%s\n", t, records[t] == nullptr ? "(absent) " : "",
              line.finish().c_str());
  }

  for (std::size_t f = 0; f < disk.files.size(); ++f) {
    if (letters[f] == 0) continue;
    const FileReport& file = disk.files[f];
    printText(out, "  %c  %s/%s (%s entry %d): %s\n", letters[f], file.folder.c_str(),
              displayName(file.hostName, charset).c_str(), toolOf(file.kind), file.entry,
              isDamaged(file) ? "DAMAGED" : "ok");
  }
}

} // namespace

bool mapInColour(std::FILE* out) {
  const char* noColour = std::getenv("NO_COLOR");
  return (noColour == nullptr || noColour[0] == '\0') && showsColour(out);
}

void writeMapReport(const ImageReport& report, Charset charset, std::FILE* out, bool colour) {
  const std::string path = displayPath(report.path, charset);
  if (!report.opened) {
    printText(out, "%s: cannot be opened\n", path.c_str());
    return;
  }
  printText(out, "%s: %d disk%s%s\n", path.c_str(), report.diskCount,
            report.diskCount == 1 ? "" : "s",
            report.readFailed ? " (reading failed: the map stops there)" : "");
  for (const DiskReport& disk : report.disks) {
    // A disk that repeats an earlier one's header is that disk again: one line, with no space
    // before it, so that a chain of them stays short.
    printText(out, "%sdisk %d at offset %" PRId64 ": \"%s\"", disk.repeatOf >= 0 ? "" : "\n",
              disk.index, disk.offset, displayName(disk.name, charset).c_str());
    if (disk.repeatOf >= 0) {
      printText(out, ": the same disk header as disk %d again\n", disk.repeatOf);
      continue;
    }
    printText(out, ": %s\n", isDamaged(disk) ? "DAMAGED" : "ok");
    writeDiskMap(disk, charset, colour, out);
  }
  printText(out, "\n%s\n%s: %s\n\n", kKey, path.c_str(),
            report.readFailed   ? "cannot be read"
            : isDamaged(report) ? "DAMAGED"
                                : "ok");
}
