/*
 * Runs d88info: reads the options into one output format, a verbose flag and a strict flag, then
 * examines each named image into the one shared report and writes that report before going on to
 * the next image. The reader gets its static window and track store once, before the loop, and
 * reuses them for every path. Each image either fails (it cannot be opened or read, or memory runs
 * out) or may be damaged. The exit status ranks failure above damage, and a failed write to
 * standard output makes it 1.
 */
#include "infotool.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "d88image.h"
#include "examineimage.h"
#include "hostfs.h"
#include "imagereport.h"
#include "jsonreport.h"
#include "mapreport.h"
#include "nametext.h"
#include "textreport.h"

namespace {

constexpr char kVersion[] = "d88info 1.1.0\n";
constexpr char kUsage[] = "Usage: d88info [OPTION]... IMAGE...\n";
constexpr char kHelp[] =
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

// Buffers lent to the reader, sized by the header's constants; they have static storage, not stack
// storage.
std::uint8_t window[kInfoWindowSize];
SectorRecordInfo trackStore[kInfoTrackStoreSize];

D88Image image;
// Held from image to image and never destroyed: freeing the last image's report piece by piece
// would only delay the end of the run.
ImageReport& report = *new ImageReport;

enum class Format { Text, Summary, Json, Map };

// Every format reads the one file-scope report; only the text report takes `verbose`, and the map
// decides on colour from stdout itself.
void writeReport(Format format, Charset charset, bool verbose) {
  switch (format) {
  case Format::Text:
    writeTextReport(report, charset, stdout, verbose);
    break;
  case Format::Summary:
    writeSummary(report, charset, stdout);
    break;
  case Format::Json:
    writeJsonReport(report, stdout);
    break;
  case Format::Map:
    writeMapReport(report, charset, stdout, mapInColour(stdout));
    break;
  }
}

// The message is `what` followed directly by `argument`, so any space goes in `what`: "unknown
// option " and "-x" give "d88info: unknown option -x". Always yields 1.
int usageError(const char* what, const char* argument) {
  printText(stderr, "d88info: %s%s\n", what, argument);
  putText(kUsage, stderr);
  putText("Try 'd88info --help' for more information.\n", stderr);
  return 1;
}

// Used by help and version. A failed flush, or a write that failed earlier, turns the given status
// into 1.
int finishOutput(int status) {
  if (std::fflush(stdout) != 0 || textFailed(stdout)) {
    putText("d88info: cannot write standard output\n", stderr);
    return 1;
  }
  return status;
}

} // namespace

int runInfo(int argc, char** argv) {
  prepareConsoleStreams();
  Format format = Format::Text;
  bool verbose = false;
  bool strict = false;
  const char* formatOption = nullptr; // the option that chose the format, for a clash
  // Options may stand anywhere among the images, as with most commands; after "--" every
  // argument is an image.
  std::vector<const char*> images;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // A lone "-" counts as an image, like any argument that does not start with '-'; argument[1]
    // is only read once argument[0] is '-'.
    if (optionsEnd || argument[0] != '-' || argument[1] == '\0') {
      images.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      optionsEnd = true;
    } else if (std::strcmp(argument, "--json") == 0 || std::strcmp(argument, "-s") == 0 ||
               std::strcmp(argument, "--summary") == 0 || std::strcmp(argument, "--map") == 0) {
      // Only the four format options reach here, so anything that is neither --json nor --map is
      // -s or --summary.
      const Format chosen = std::strcmp(argument, "--json") == 0  ? Format::Json
                            : std::strcmp(argument, "--map") == 0 ? Format::Map
                                                                  : Format::Summary;
      // Repeating a format is allowed, but a different one is an error naming the latest format
      // option: "--json --map" gives "--json contradicts --map".
      if (formatOption != nullptr && chosen != format)
        return usageError(formatOption, (std::string(" contradicts ") + argument).c_str());
      format = chosen;
      formatOption = argument;
    } else if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argument, "--strict") == 0) {
      strict = true;
    } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
      // Help ends the run at once, and any arguments after it are never looked at.
      putText(kUsage, stdout);
      putText(kHelp, stdout);
      return finishOutput(0);
    } else if (std::strcmp(argument, "--version") == 0) {
      putText(kVersion, stdout);
      return finishOutput(0);
    } else {
      return usageError("unknown option ", argument);
    }
  }
  // Checked only after every option is read, so "d88info --strict" alone is a usage error.
  if (images.empty()) return usageError("no image given", "");

  const Charset charset = terminalCharset();
  // JSON always needs UTF-8 text, whatever the terminal uses; any UTF-8 output needs the Shift-JIS
  // decoder ready before an image is read.
  if (format == Format::Json || charset == Charset::Utf8) useUtf8Text();
  if ((format == Format::Json || charset == Charset::Utf8) && !readyShiftJisDecoder()) {
    putText("d88info: cannot decode Shift-JIS names: the host has no CP932 converter\n", stderr);
    return 1;
  }
  image.useWindow(window, kInfoWindowSize);
  image.useTrackStore(trackStore, kInfoTrackStoreSize);
  bool failed = false;
  bool damaged = false;
  for (const char* path : images) {
    // The report is held in memory whole; should the host refuse it the memory, this image's
    // report is lost, said so, and the next image goes on.
    try {
      examineImage(image, path, report, strict);
      writeReport(format, charset, verbose);
    } catch (const std::bad_alloc&) {
      // Empties the report, so the next image starts from a fresh one. Standard output is flushed
      // first so the message follows what was already written.
      report = ImageReport();
      (void)image.open(nullptr);
      std::fflush(stdout);
      printText(stderr, "d88info: out of memory for %s\n", path);
      failed = true;
      continue;
    }
    // The report has already been written by this point; an image that could not be opened or read
    // counts as a failure, never as damage.
    if (!report.opened || report.readFailed) {
      std::fflush(stdout);
      printText(stderr, "d88info: cannot %s %s\n", report.opened ? "read" : "open", path);
      failed = true;
    } else if (isDamaged(report)) {
      damaged = true;
    }
  }
  if (std::fflush(stdout) != 0 || textFailed(stdout)) {
    putText("d88info: cannot write standard output\n", stderr);
    return 1;
  }
  // Failure outranks damage: one unreadable image plus one damaged image give 1.
  return failed ? 1 : damaged ? 2 : 0;
}
