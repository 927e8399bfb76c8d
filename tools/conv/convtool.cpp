/*
 * Runs d88conv in phases: parse the options and fix the target format; examine every input for its
 * format and disk count, numbering disks across all inputs; pick the disks and group them into
 * outputs by expanded output name; then load each disk and write it into a temporary file beside
 * its output. Any loss found stops all writing unless --lossy, and temporaries are renamed into
 * place only after every disk has converted, so a failure or refusal leaves no output. The input
 * buffer, output buffer, current Disk, RawPlan and D88 reader live at namespace scope and are
 * reused for each disk.
 */
#include "convtool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bytesink.h"
#include "convoptions.h"
#include "d88format.h"
#include "d88image.h"
#include "dimformat.h"
#include "disk.h"
#include "fdiformat.h"
#include "fitcheck.h"
#include "hostfs.h"
#include "imageformat.h"
#include "imdformat.h"
#include "jsontext.h"
#include "nfdformat.h"
#include "outputname.h"
#include "rawformat.h"
#include "readproblem.h"

namespace {

constexpr char kVersion[] = "d88conv 1.1.0\n";
constexpr char kUsage[] = "Usage: d88conv [OPTION]... INPUT... OUTPUT\n";
constexpr char kHelp[] =
    "Converts floppy disks between D88 files (several disks each) and raw sector images\n"
    "(.img .hdm ...) or FDI images; reads DIM, NFD and IMD images too. Nothing is lost\n"
    "silently: a disk that does not fit its target is not converted, and every loss is listed.\n"
    "\n"
    "  -f, --force           replace existing outputs\n"
    "      --lossy           convert what does not fit anyway, listing each loss (exit 2)\n"
    "      --fill BYTE       what a lossy conversion writes for missing data (default 0xE5)\n"
    "      --from FORMAT     read the inputs as FORMAT: d88, raw, fdi, dim, nfd, imd\n"
    "      --to FORMAT       write OUTPUT as FORMAT: d88, raw, fdi\n"
    "      --geometry C,H,S,SIZE  cylinders, heads, sectors per track and sector size of a\n"
    "                        raw input, and of a raw or FDI output\n"
    "      --disk LIST       convert only these disks (0, 0,2, 1-3), counted over the inputs\n"
    "      --media TYPE      media type of a D88 output: 2D, 2DD, 2HD, 1D, 1DD\n"
    "      --name NAME       disk name of a D88 output\n"
    "      --write-protect   mark a D88 output write-protected\n"
    "      --json            one JSON object per output on standard output\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Formats are taken from the extensions. For several disks into formats of one disk,\n"
    "OUTPUT holds %d (or %02d), replaced by each disk's index.\n"
    "\n"
    "Exit status: 0 when everything was converted whole; 2 when --lossy converted with\n"
    "losses; 1 on a usage error, a refused conversion, or a file that could not be read or\n"
    "written (nothing is written then).\n";

// A single-disk input is read whole: larger than any floppy image with its header.
constexpr std::size_t kMaxInputBytes = 16u << 20;
constexpr std::size_t kLossTextSize = 160;
constexpr std::size_t kOutputBufferSize = 2u << 20;

// 16 MB and 2 MB are kept at namespace scope rather than on the stack; inputBytes is overwritten
// by each single-disk input read.
std::uint8_t inputBytes[kMaxInputBytes];
// The bytes a writer makes for a disk (headers, filler) are gathered here and written in one go
// with the sector data, which are written from where they lie: some 1.3 MB at most for the
// largest common disk, a few large writes where a writer's record-sized pieces would each be one.
std::uint8_t outputBuffer[kOutputBufferSize];
// disk is overwritten by each loadDisk; plan is filled only for raw and FDI targets; image holds
// at most one open D88 input, as recorded in Run::openInput.
Disk disk;
RawPlan plan;
D88Image image;

struct Input {
  const char* path;
  ImageFormat format;
  std::int32_t diskCount;
  // E.g. inputs of 3 disks and 1 disk get firstIndex 0 and 3; these indices are what --disk and %d
  // in OUTPUT refer to.
  std::int32_t firstIndex; // index of its first disk among the disks of every input
};

// What one disk became, for the JSON output.
struct DiskReport {
  std::size_t input;
  std::int32_t diskInInput;
  std::int32_t index;
  bool hasGeometry;
  Geometry geometry;
  std::uint8_t media;
  // lossBegin..lossEnd is the range of run.losses found for this disk.
  std::size_t lossBegin;
  std::size_t lossEnd;
};

struct Output {
  std::string path;
  std::string temp; // the file being written beside it; empty until created
  std::vector<DiskReport> disks;
};

struct Run {
  ConvOptions options;
  ImageFormat target = ImageFormat::Unknown;
  std::vector<Input> inputs;
  std::vector<Output> outputs;
  std::vector<Loss> losses;
  OutputFile* open = nullptr; // the temporary file being written, at most one
  // The largest size_t stands for "none", so the first D88 disk always opens its file.
  std::size_t openInput = static_cast<std::size_t>(-1); // the D88 input the reader holds
};

int usageError(const char* what, const char* argument) {
  printText(stderr, "d88conv: %s%s\n", what, argument);
  putText(kUsage, stderr);
  putText("Try 'd88conv --help' for more information.\n", stderr);
  return 1;
}

// Removes every temporary file and reports the run failed.
int abandon(Run& run) {
  // The close result is ignored: the temporaries are removed next anyway.
  if (run.open != nullptr) (void)closeFile(run.open);
  run.open = nullptr;
  for (Output& output : run.outputs) {
    // Outputs already renamed into place have an empty temp, so they are kept.
    if (!output.temp.empty()) removeFile(output.temp.c_str());
  }
  return 1;
}

// Says what failed, on one line after "d88conv: ", and abandons the run.
#if defined(__GNUC__)
__attribute__((format(D88_PRINTF, 2, 3)))
#endif
int failRun(Run& run, const char* format, ...) {
  // Flushing standard output first puts JSON lines already printed ahead of the error when both
  // streams go to the same place.
  std::fflush(stdout);
  putText("d88conv: ", stderr);
  va_list arguments;
  va_start(arguments, format);
  printTextList(stderr, format, arguments);
  va_end(arguments);
  putText("\n", stderr);
  return abandon(run);
}

// The input's name without folder and extension, as a disk name.
void nameFromPath(const char* path, Disk& target) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    // base follows the last '/', '\\' or ':': "A:\\GAMES\\DISK1.D88" gives "DISK1". A dot at the
    // start, as in ".hidden", keeps the whole name; longer names are cut to kNameLength, and the
    // rest stays zero.
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  }
  char name[Disk::kNameLength + 1] = {};
  const char* dot = std::strrchr(base, '.');
  const std::size_t length =
      dot != nullptr && dot != base ? static_cast<std::size_t>(dot - base) : std::strlen(base);
  for (std::size_t i = 0; i < length && i < Disk::kNameLength; ++i)
    name[i] = base[i];
  setDiskName(target, name);
}

// Finds the format of an input and counts its disks. 0 when it is fine, else the exit status.
int examineInput(Run& run, const char* path) {
  std::FILE* file = openForReading(path);
  if (file == nullptr) return failRun(run, "cannot open %s", path);
  const std::int64_t size = fileSizeOf(file);
  const ImageFormat byExtension = formatByExtension(path);
  const ContentGuess guess = guessContent(file, size, byExtension);
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed || size < 0) return failRun(run, "cannot read %s", path);

  // --from wins over both the extension and the content.
  ImageFormat format = run.options.from;
  if (format == ImageFormat::Unknown) {
    if (guess.foreign)
      return failRun(run, "%s looks like %s, which d88conv does not read", path, guess.description);
    // Content that plainly says a format wins over no extension and loses to a different one:
    // a file whose name and bytes disagree is asked about rather than guessed at.
    const bool plain = guess.description[0] == '\0';
    // E.g. "game" with D88 content reads as D88, "game" with nothing recognizable is refused,
    // "game.img" whose bytes say D88 is refused, and "game.img" with nothing recognizable reads as
    // raw.
    if (byExtension == ImageFormat::Unknown) {
      if (plain) return failRun(run, "cannot tell the format of %s; name it with --from", path);
      format = guess.format;
    } else if (!plain && guess.format != byExtension) {
      return failRun(run, "%s looks like %s, not a %s image; give --from to read it so", path,
                     guess.description, formatName(byExtension));
    } else {
      format = byExtension;
    }
  }
  std::int32_t disks = 1;
  // Only a D88 input can hold several disks; its reader is closed at once and reopened by loadDisk
  // when the disk is read.
  if (format == ImageFormat::D88) {
    if (!image.open(path)) return failRun(run, "cannot open %s", path);
    disks = image.diskCount();
    if (image.readFailed()) return failRun(run, "cannot read %s", path);
    (void)image.open(nullptr); // closes it; a null path always succeeds
    if (disks == 0) return failRun(run, "%s holds no D88 disk", path);
  }
  // A running total: each input's first index follows the previous input's disks.
  const std::int32_t first =
      run.inputs.empty() ? 0 : run.inputs.back().firstIndex + run.inputs.back().diskCount;
  run.inputs.push_back(Input{path, format, disks, first});
  return 0;
}

// Reads a single-disk input whole into inputBytes; the bytes read, or -1 with a message given.
std::int64_t readWholeInput(const char* path, ReadProblem& problem) {
  std::FILE* file = openForReading(path);
  if (file == nullptr) {
    fail(problem, "cannot open it");
    return -1;
  }
  const std::int64_t size = fileSizeOf(file);
  std::size_t got = 0;
  // A file over kMaxInputBytes is not read, so got stays 0, differs from size and is reported as
  // too large; an empty file returns 0 for the format reader to judge.
  if (size >= 0 && static_cast<std::uint64_t>(size) <= kMaxInputBytes)
    got = std::fread(inputBytes, 1, static_cast<std::size_t>(size), file);
  const bool failed = std::ferror(file) != 0 || size < 0;
  std::fclose(file);
  if (failed || static_cast<std::int64_t>(got) != size) {
    if (!failed && static_cast<std::uint64_t>(size) > kMaxInputBytes)
      fail(problem, "%lld bytes, too large for an image of one floppy disk",
           static_cast<long long>(size));
    else
      fail(problem, "cannot read it");
    return -1;
  }
  return size;
}

// Reads disk `diskInInput` of input `which` into `disk`, with the options applied.
bool loadDisk(Run& run, std::size_t which, std::int32_t diskInInput, ReadProblem& problem) {
  const Input& input = run.inputs[which];
  bool read = false;
  if (input.format == ImageFormat::D88) {
    // Reopens only when the input changes, so consecutive disks of one D88 file share one open.
    if (run.openInput != which) {
      run.openInput = which;
      if (!image.open(input.path)) return fail(problem, "cannot open it");
    }
    read = readD88Disk(image, diskInInput, disk, problem);
  } else {
    const std::int64_t size = readWholeInput(input.path, problem);
    if (size < 0) return false;
    const std::size_t length = static_cast<std::size_t>(size);
    switch (input.format) {
    case ImageFormat::Raw: {
      Geometry geometry{};
      // --geometry wins for a raw input; without it the geometry is derived from the file size.
      read = (run.options.hasGeometry ? (geometry = run.options.geometry, true)
                                      : rawGeometryForSize(size, geometry, problem)) &&
             readRawDisk(inputBytes, length, geometry, disk, problem);
      break;
    }
    case ImageFormat::Fdi:
      read = readFdiDisk(inputBytes, length, disk, problem);
      break;
    case ImageFormat::Dim:
      read = readDimDisk(inputBytes, length, disk, problem);
      break;
    case ImageFormat::Nfd:
      read = readNfdDisk(inputBytes, length, disk, problem);
      break;
    case ImageFormat::Imd:
      read = readImdDisk(inputBytes, length, disk, problem);
      break;
    default:
      break;
    }
    // A single-disk image is named after its file here, and --name below replaces that name when
    // given.
    if (read) nameFromPath(input.path, disk);
  }
  if (!read) return false;
  if (run.options.name != nullptr) setDiskName(disk, run.options.name);
  // --media is applied after reading and fails when the disk's tracks cannot be held by that media
  // type.
  if (run.options.hasMedia && !setDiskMedia(disk, run.options.media))
    return fail(problem, "disk %d has tracks that %s media cannot hold", diskInInput,
                mediaTypeName(run.options.media));
  if (run.options.writeProtect) disk.writeProtected = true;
  return true;
}

// Opens a fresh temporary file beside `output`.
bool createTemp(Run& run, Output& output) {
  // Tries "OUT.d88conv~", then "OUT.d88conv1~" up to "OUT.d88conv99~", passing over names that
  // exist, and gives up after 100.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = output.path + ".d88conv";
    if (attempt > 0) temp += std::to_string(attempt);
    temp += "~";
    if (pathExists(temp.c_str())) continue;
    run.open = createFile(temp.c_str());
    if (run.open == nullptr) return false;
    output.temp = temp;
    return true;
  }
  return false;
}

void printLosses(const Run& run, std::size_t begin) {
  for (std::size_t i = begin; i < run.losses.size(); ++i) {
    char text[kLossTextSize];
    describeLoss(run.losses[i], text, sizeof text);
    printText(stderr, "d88conv: %s\n", text);
  }
}

void writeJson(const Run& run, const Output& output, bool written) {
  std::FILE* out = stdout;
  std::fputs("{\"target\":", out);
  writeJsonString(out, output.path.c_str());
  std::fprintf(out, ",\"format\":\"%s\",\"written\":%s,\"disks\":[", formatName(run.target),
               written ? "true" : "false");
  for (std::size_t d = 0; d < output.disks.size(); ++d) {
    const DiskReport& report = output.disks[d];
    const Input& input = run.inputs[report.input];
    // A comma goes before every disk entry but the first, and before every loss but the first
    // below.
    std::fputs(d > 0 ? ",{\"source\":" : "{\"source\":", out);
    writeJsonString(out, input.path);
    std::fprintf(out, ",\"sourceFormat\":\"%s\",\"sourceDisk\":%d,\"disk\":%d,\"media\":\"%s\"",
                 formatName(input.format), report.diskInInput, report.index,
                 mediaTypeName(report.media));
    if (report.hasGeometry)
      std::fprintf(out,
                   ",\"geometry\":{\"cylinders\":%d,\"heads\":%d,\"sectors\":%d,"
                   "\"sectorSize\":%d}",
                   report.geometry.cylinders, report.geometry.heads, report.geometry.sectors,
                   report.geometry.sectorSize);
    else
      std::fputs(",\"geometry\":null", out);
    std::fputs(",\"losses\":[", out);
    for (std::size_t i = report.lossBegin; i < report.lossEnd; ++i) {
      const Loss& loss = run.losses[i];
      char text[kLossTextSize];
      describeLoss(loss, text, sizeof text);
      std::fprintf(out,
                   "%s{\"disk\":%d,\"track\":%d,\"c\":%d,\"h\":%d,\"r\":%d,\"kind\":\"%s\","
                   "\"text\":",
                   i > report.lossBegin ? "," : "", loss.disk, loss.track, loss.c, loss.h, loss.r,
                   lossCode(loss.kind));
      writeJsonString(out, text);
      std::fputc('}', out);
    }
    std::fputs("]}", out);
  }
  std::fputs("]}\n", out);
}

// Names the outputs and gives each its disks. 0 when fine, else the exit status.
int planOutputs(Run& run, const std::vector<DiskReport>& picked) {
  const char* pattern = run.options.output;
  const bool perDisk = hasIndexField(pattern);
  // Without a %d field, several disks may share one output only when it is a D88 file, which holds
  // several disks.
  if (!perDisk && picked.size() > 1 && run.target != ImageFormat::D88) {
    printText(stderr,
              "d88conv: %zu disks cannot go into one %s image; put %%d in OUTPUT for each "
              "disk's index\n",
              picked.size(), formatName(run.target));
    return 1;
  }
  for (const DiskReport& report : picked) {
    std::string name;
    if (!expandOutputName(pattern, report.index, name)) {
      printText(stderr, "d88conv: a %% in %s is neither %%d, %%0Nd nor %%%%\n", pattern);
      return 1;
    }
    // picked is in index order, so disks with the same name join the output just before; a name
    // met again after a different one is refused, since outputs are written one after another.
    if (run.outputs.empty() || run.outputs.back().path != name) {
      for (const Output& output : run.outputs) {
        if (output.path == name) {
          printText(stderr, "d88conv: two disks would both be written to %s\n", name.c_str());
          return 1;
        }
      }
      run.outputs.push_back(Output{name, "", {}});
    }
    run.outputs.back().disks.push_back(report);
  }
  // Existence is checked only after every name is known and before anything is written.
  for (const Output& output : run.outputs) {
    if (!run.options.force && pathExists(output.path.c_str())) {
      printText(stderr, "d88conv: %s exists; give -f to replace it\n", output.path.c_str());
      return 1;
    }
  }
  return 0;
}

// Converts one disk into its output. 0 when fine (losses may have been found), else the exit
// status after a failure.
int convertDisk(Run& run, Output& output, DiskReport& report) {
  ReadProblem problem;
  if (!loadDisk(run, report.input, report.diskInInput, problem))
    return failRun(run, "%s: %s", run.inputs[report.input].path, problem.text);
  // The reader keeps read errors apart from readD88Disk's result, so they are checked here too.
  if (image.readFailed()) return failRun(run, "cannot read %s", run.inputs[report.input].path);
  report.media = disk.media;
  report.lossBegin = run.losses.size();
  // Raw and FDI targets need one geometry for the whole disk; for a D88 target the dominant
  // geometry serves only the JSON report.
  const bool rawTarget = run.target != ImageFormat::D88;
  if (run.options.hasGeometry && rawTarget) {
    report.geometry = run.options.geometry;
    report.hasGeometry = true;
  } else {
    report.hasGeometry = dominantGeometry(disk, report.geometry);
  }
  if (rawTarget) {
    char shown[48];
    formatGeometry(report.geometry, shown, sizeof shown);
    if (!report.hasGeometry)
      return failRun(run, "disk %d has no sector to tell its geometry by; give --geometry",
                     report.index);
    if (!isRawGeometry(report.geometry))
      return failRun(run, "%s is no geometry of a raw image", shown);
    // planRawImage maps the disk's sectors onto the geometry, appending a Loss for each that does
    // not fit it.
    planRawImage(disk, report.geometry, report.index, plan, run.losses);
  }
  report.lossEnd = run.losses.size();
  // Losses are printed as each disk is checked, so every one is listed even when the run ends up
  // refused.
  printLosses(run, report.lossBegin);
  // Once a loss is found without --lossy nothing will be written: the rest is only checked.
  if (!run.options.lossy && !run.losses.empty()) return 0;

  // The temporary file is made for an output's first written disk; later disks of the same D88
  // output append to it.
  if (run.open == nullptr && !createTemp(run, output))
    return failRun(run, "cannot create a file beside %s", output.path.c_str());
  // The sink is made and flushed within this call, so pieces pointing into disk or inputBytes are
  // written before the next loadDisk overwrites them.
  ByteSink sink(run.open, outputBuffer, sizeof outputBuffer);
  bool written = true;
  switch (run.target) {
  case ImageFormat::D88:
    written = writeD88Disk(sink, disk);
    break;
  case ImageFormat::Fdi:
    written = writeFdiImage(sink, disk, plan, disk.media, run.options.fill);
    break;
  // Raw is the only other writable target left, as isWritable allows d88, raw and fdi.
  default:
    written = writeRawSectors(sink, disk, plan, run.options.fill);
    break;
  }
  // flush is called first, so held bytes are written out even when the writer reported failure.
  if (!sink.flush() || !written) return failRun(run, "cannot write %s", output.path.c_str());
  // A D88 input mapped in place could have been cut short while its bytes were written.
  if (image.readFailed()) return failRun(run, "cannot read %s", run.inputs[report.input].path);
  return 0;
}

} // namespace

int runConv(int argc, char** argv) {
  prepareConsoleStreams();
  Run run;
  const char* problem = "";
  const char* argument = "";
  if (!parseConvOptions(argc, argv, run.options, problem, argument))
    return usageError(problem, argument);
  if (run.options.help || run.options.version) {
    putText(run.options.help ? kUsage : kVersion, stdout);
    if (run.options.help) putText(kHelp, stdout);
    // Both the flush result and the stream's error state count, so help written to a full device
    // still ends with exit status 1.
    if (std::fflush(stdout) != 0 || textFailed(stdout)) {
      putText("d88conv: cannot write standard output\n", stderr);
      return 1;
    }
    return 0;
  }
  // --to wins over the output's extension.
  run.target = run.options.to != ImageFormat::Unknown ? run.options.to
                                                      : formatByExtension(run.options.output);
  if (run.target == ImageFormat::Unknown)
    return usageError("cannot tell the output's format by its extension; name it with --to: ",
                      run.options.output);
  // DIM, NFD and IMD are read but never written.
  if (!isWritable(run.target))
    return usageError("d88conv writes d88, raw and fdi images, not ", formatName(run.target));

  // All inputs are examined before anything is written, so a bad input ends the run without
  // output.
  for (const char* path : run.options.inputs) {
    if (examineInput(run, path) != 0) return 1;
  }
  std::vector<DiskReport> picked;
  std::int32_t total = 0;
  for (std::size_t i = 0; i < run.inputs.size(); ++i) {
    // total counts disks across all inputs, giving the index that --disk and %d use.
    for (std::int32_t d = 0; d < run.inputs[i].diskCount; ++d, ++total) {
      if (diskPicked(run.options, total))
        picked.push_back(DiskReport{i, d, total, false, Geometry{}, 0, 0, 0});
    }
  }
  for (const DiskRange& range : run.options.disks) {
    // A range reaching past the last disk is refused even when part of it exists: "2-5" over 3
    // disks fails.
    if (range.last >= total) {
      printText(stderr, "d88conv: there is no disk %d: the inputs hold %d disks (0 to %d)\n",
                range.last, total, total - 1);
      return 1;
    }
  }
  if (planOutputs(run, picked) != 0) return 1;

  for (Output& output : run.outputs) {
    for (DiskReport& report : output.disks) {
      if (convertDisk(run, output, report) != 0) return 1;
    }
    // Each output's file is closed after its last disk, and a failed close counts as a failed
    // write.
    if (run.open != nullptr) {
      const bool closed = closeFile(run.open);
      run.open = nullptr;
      if (!closed) return failRun(run, "cannot write %s", output.path.c_str());
    }
  }
  (void)image.open(nullptr); // closes the last D88 input

  const bool refused = !run.options.lossy && !run.losses.empty();
  // Refused: every temporary is removed, but --json still reports each planned output with
  // "written" false.
  if (refused) {
    (void)abandon(run);
    if (run.options.json) {
      for (const Output& output : run.outputs)
        writeJson(run, output, false);
    }
    std::fflush(stdout);
    printText(stderr, "d88conv: nothing written: %zu %s (listed above); --lossy converts anyway\n",
              run.losses.size(), run.losses.size() == 1 ? "loss" : "losses");
    return 1;
  }
  // Renaming starts only after every disk converted; if one rename fails, outputs already placed
  // stay and the remaining temporaries are removed.
  for (Output& output : run.outputs) {
    if (!replaceFile(output.temp.c_str(), output.path.c_str()))
      return failRun(run, "cannot put %s in place", output.path.c_str());
    output.temp.clear();
  }
  if (run.options.json) {
    for (const Output& output : run.outputs)
      writeJson(run, output, true);
  }
  if (std::fflush(stdout) != 0 || textFailed(stdout)) {
    putText("d88conv: cannot write standard output\n", stderr);
    return 1;
  }
  // Exit 2 is reachable only with --lossy, since losses without it were refused above.
  return run.losses.empty() ? 0 : 2;
}
