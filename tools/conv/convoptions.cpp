/*
 * Parses d88conv's command line in one pass: a lone "-", anything not starting with '-', and
 * everything after "--" collect as files, the last of which becomes the output. Options set fields
 * of ConvOptions, and options with a value take either "--name=VALUE" or the next argument.
 * Numbers go through parseNumber, which also backs the geometry and disk-list parsers. diskPicked
 * later answers, for each disk index counted over all inputs, whether --disk asked for it.
 */
#include "convoptions.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kMaxDiskIndex = 9999;

// A whole decimal (or 0x-prefixed hex) number in 0..max; false for anything else.
bool parseNumber(const char* text, long max, long& value) {
  // Signs are refused before strtol, which would accept them; base 0 also reads "0x1F" as hex and
  // a leading 0 as octal, so "010" gives 8.
  if (*text == '\0' || *text == '-' || *text == '+') return false;
  char* end = nullptr;
  value = std::strtol(text, &end, 0);
  // The whole text must be used; an overflowing number comes back from strtol as LONG_MAX, which
  // is above every max used here, so it is refused.
  return *end == '\0' && value >= 0 && value <= max;
}

bool parseGeometry(const char* text, Geometry& geometry) {
  long values[4];
  const char* at = text;
  // Exactly four comma-separated fields, each of 1 to 15 characters and 0..65535: "80,2,16,256"
  // parses, while "80,2,16" fails at the third field, which is not followed by a comma, and
  // "80,2,16,256,1" fails at the fourth.
  for (int i = 0; i < 4; ++i) {
    char part[16];
    const std::size_t length = std::strcspn(at, ",");
    if (length == 0 || length >= sizeof part || (i < 3 && at[length] != ',') ||
        (i == 3 && at[length] != '\0'))
      return false;
    std::memcpy(part, at, length);
    part[length] = '\0';
    if (!parseNumber(part, 65535, values[i])) return false;
    at += length + (i < 3 ? 1 : 0);
  }
  // geometry is assigned only after all four fields have parsed, so a failed parse leaves it as it
  // was.
  geometry = Geometry{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                      static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  return true;
}

// "0", "0,2", "1-3", "0,4-6".
bool parseDiskList(const char* text, std::vector<DiskRange>& ranges) {
  const char* at = text;
  // Each part is N or N-M with N <= M, both 0..9999: "0,4-6" adds {0,0} and {4,6}. An empty part
  // ("1,,2", "1,"), "5-" or "-3" fails. Ranges are appended, so repeated --disk options add up.
  for (;;) {
    char part[32];
    const std::size_t length = std::strcspn(at, ",");
    if (length == 0 || length >= sizeof part) return false;
    std::memcpy(part, at, length);
    part[length] = '\0';
    char* dash = std::strchr(part, '-');
    long first = 0, last = 0;
    if (dash != nullptr) {
      *dash = '\0';
      if (!parseNumber(part, kMaxDiskIndex, first) || !parseNumber(dash + 1, kMaxDiskIndex, last) ||
          last < first)
        return false;
    } else {
      if (!parseNumber(part, kMaxDiskIndex, first)) return false;
      last = first;
    }
    ranges.push_back(DiskRange{static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)});
    if (at[length] == '\0') return true;
    at += length + 1;
  }
}

} // namespace

bool parseConvOptions(int argc, char** argv, ConvOptions& options, const char*& problem,
                      const char*& argument) {
  std::vector<const char*> files;
  bool optionsEnd = false;
  argument = "";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // arg[1] == '\0' makes a lone "-" a file name rather than an option.
    if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
      files.push_back(arg);
      continue;
    }
    // "--name=VALUE" and "--name VALUE" alike.
    const char* equals = std::strncmp(arg, "--", 2) == 0 ? std::strchr(arg, '=') : nullptr;
    char key[32];
    const std::size_t keyLength =
        equals != nullptr ? static_cast<std::size_t>(equals - arg) : std::strlen(arg);
    if (keyLength >= sizeof key) {
      problem = "unknown option ";
      argument = arg;
      return false;
    }
    std::memcpy(key, arg, keyLength);
    key[keyLength] = '\0';
    // A flag given "=VALUE" never matches, so "--json=1" falls through to "unknown option".
    auto flag = [&](const char* name) { return equals == nullptr && std::strcmp(key, name) == 0; };
    const char* value = nullptr;
    // The next argument is taken even when it looks like an option: "--name --json" sets the name
    // to "--json". value stays null when the option is the last argument, and each caller reports
    // that case.
    auto withValue = [&](const char* name) {
      if (std::strcmp(key, name) != 0) return false;
      if (equals != nullptr) {
        value = equals + 1;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        value = nullptr;
      }
      return true;
    };
    auto bad = [&](const char* what) {
      problem = what;
      argument = value != nullptr ? value : key;
      return false;
    };
    if (flag("--")) {
      optionsEnd = true;
    } else if (flag("-f") || flag("--force")) {
      options.force = true;
    } else if (flag("--lossy")) {
      options.lossy = true;
    } else if (flag("--json")) {
      options.json = true;
    } else if (flag("--write-protect")) {
      options.writeProtect = true;
    } else if (flag("-h") || flag("--help")) {
      options.help = true;
    } else if (flag("--version")) {
      options.version = true;
    } else if (withValue("--fill")) {
      long fill = 0;
      if (value == nullptr || !parseNumber(value, 255, fill))
        return bad("--fill wants a byte, 0 to 255: ");
      options.fill = static_cast<std::uint8_t>(fill);
    } else if (withValue("--from") || withValue("--to")) {
      const ImageFormat format = value != nullptr ? formatByName(value) : ImageFormat::Unknown;
      if (format == ImageFormat::Unknown)
        return bad("unknown format (d88, raw, fdi, dim, nfd, imd): ");
      (std::strcmp(key, "--from") == 0 ? options.from : options.to) = format;
    } else if (withValue("--geometry")) {
      if (value == nullptr || !parseGeometry(value, options.geometry))
        return bad("--geometry wants CYLINDERS,HEADS,SECTORS,SIZE: ");
      options.hasGeometry = true;
    } else if (withValue("--disk")) {
      if (value == nullptr || !parseDiskList(value, options.disks))
        return bad("--disk wants a list such as 0,2 or 1-3: ");
    } else if (withValue("--media")) {
      if (value == nullptr || !parseMediaName(value, options.media))
        return bad("--media wants 2D, 2DD, 2HD, 1D or 1DD: ");
      options.hasMedia = true;
    } else if (withValue("--name")) {
      if (value == nullptr) return bad("--name wants a name: ");
      options.name = value;
    } else {
      problem = "unknown option ";
      argument = arg;
      return false;
    }
  }
  // Help and version need no files, so the count of files is not checked for them.
  if (options.help || options.version) return true;
  if (files.size() < 2) {
    problem = files.empty() ? "no input and no output given" : "no output given";
    return false;
  }
  // The last file is the output; all the others are inputs, kept in the order given.
  options.output = files.back();
  files.pop_back();
  options.inputs = files;
  return true;
}

bool diskPicked(const ConvOptions& options, std::int32_t index) {
  // An empty list picks every disk; overlapping ranges simply match twice.
  if (options.disks.empty()) return true;
  for (const DiskRange& range : options.disks) {
    if (index >= range.first && index <= range.last) return true;
  }
  return false;
}
