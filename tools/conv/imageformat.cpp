/*
 * Maps format names and file extensions to ImageFormat through lookup tables, and guesses a file's
 * format from its first 4096 bytes. guessContent runs the format tests in a fixed order and
 * returns at the first match, falling back to Raw with an empty description. The foreign
 * signatures are tested before FDI and D88, so such files are flagged as foreign rather than
 * mistaken for those formats.
 */
#include "imageformat.h"

#include <cstring>

#include "d88format.h"
#include "dimformat.h"
#include "fdiformat.h"
#include "hostfs.h"
#include "imdformat.h"
#include "nfdformat.h"

namespace {

struct FormatName {
  ImageFormat format;
  const char* name;
};
constexpr FormatName kFormatNames[] = {
    {ImageFormat::D88, "d88"}, {ImageFormat::Raw, "raw"}, {ImageFormat::Fdi, "fdi"},
    {ImageFormat::Dim, "dim"}, {ImageFormat::Nfd, "nfd"}, {ImageFormat::Imd, "imd"},
};

struct Extension {
  const char* extension;
  ImageFormat format;
};
constexpr Extension kExtensions[] = {
    {"d88", ImageFormat::D88}, {"d77", ImageFormat::D88}, {"d68", ImageFormat::D88},
    {"d98", ImageFormat::D88}, {"88d", ImageFormat::D88}, {"1dd", ImageFormat::D88},
    {"img", ImageFormat::Raw}, {"ima", ImageFormat::Raw}, {"hdm", ImageFormat::Raw},
    {"2hd", ImageFormat::Raw}, {"xdf", ImageFormat::Raw}, {"dsk", ImageFormat::Raw},
    {"hd5", ImageFormat::Raw}, {"hd4", ImageFormat::Raw}, {"hdb", ImageFormat::Raw},
    {"dd6", ImageFormat::Raw}, {"dd9", ImageFormat::Raw}, {"2d", ImageFormat::Raw},
    {"tfd", ImageFormat::Raw}, {"fdi", ImageFormat::Fdi}, {"dim", ImageFormat::Dim},
    {"nfd", ImageFormat::Nfd}, {"imd", ImageFormat::Imd},
};

// Signatures of formats that share an extension with ours but are not read here.
struct ForeignSignature {
  std::size_t offset;
  const char* bytes;
  std::size_t length;
  const char* description;
  ImageFormat onlyFor; // Unknown: whatever the extension
};
constexpr ForeignSignature kForeign[] = {
    {0, "MV - CPC", 8, "a CPC DSK image", ImageFormat::Unknown},
    {0, "EXTENDED CPC DSK", 16, "an extended CPC DSK image", ImageFormat::Unknown},
    {0, "Formatted Disk Image file", 25, "an FDI 2.0 image", ImageFormat::Unknown},
    {0, "\x01\x08\x00\x13\x41\x00\x01\x00", 8, "a DIP image", ImageFormat::Unknown},
    {0, "FDI", 3, "a Spectrum FDI image", ImageFormat::Fdi},
    {0, "\x42\x42", 2, "an Atari ST DIM image", ImageFormat::Dim},
};

constexpr std::size_t kHeadSize = 4096;

bool equalIgnoringCase(const char* a, const char* b) {
  // Only `a` is lowered, so `b` must be lowercase, as every table entry is: "D88" matches "d88",
  // but the reverse does not.
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char lower = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (lower != *b) return false;
  }
  return *a == *b;
}

} // namespace

const char* formatName(ImageFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  return "unknown";
}

ImageFormat formatByName(const char* name) {
  for (const FormatName& entry : kFormatNames) {
    if (equalIgnoringCase(name, entry.name)) return entry.format;
  }
  return ImageFormat::Unknown;
}

ImageFormat formatByExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  // A dot followed by a slash or backslash belongs to a directory, as in "dir.v2/disk". For
  // "game.d88.img" the last dot wins and the format is Raw.
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return ImageFormat::Unknown;
  for (const Extension& entry : kExtensions) {
    if (equalIgnoringCase(dot + 1, entry.extension)) return entry.format;
  }
  return ImageFormat::Unknown;
}

bool isWritable(ImageFormat format) {
  return format == ImageFormat::D88 || format == ImageFormat::Raw || format == ImageFormat::Fdi;
}

ContentGuess guessContent(std::FILE* file, std::int64_t fileSize, ImageFormat byExtension) {
  // It is static, so the 4096 bytes don't sit on the stack, and every call reuses it.
  static std::uint8_t head[kHeadSize];
  std::size_t length = 0;
  // If the seek fails, length stays 0 and each check sees no bytes.
  if (seekFile(file, 0)) length = std::fread(head, 1, sizeof head, file);
  // A revision of 1 or 2 names an NFD image; anything else goes on to the next test.
  switch (nfdRevision(head, length)) {
  case 1:
    return {ImageFormat::Nfd, "an NFD r0 image", false};
  case 2:
    return {ImageFormat::Nfd, "an NFD r1 image", false};
  default:
    break;
  }
  if (looksLikeImd(head, length)) return {ImageFormat::Imd, "an IMD image", false};
  if (looksLikeDim(head, length)) return {ImageFormat::Dim, "a DIM image", false};
  for (const ForeignSignature& foreign : kForeign) {
    // A signature with onlyFor set counts only with that extension, so a .img file starting "BB"
    // is not called an Atari ST DIM image. A foreign match returns Raw with foreign set.
    if ((foreign.onlyFor == ImageFormat::Unknown || foreign.onlyFor == byExtension) &&
        length >= foreign.offset + foreign.length &&
        std::memcmp(head + foreign.offset, foreign.bytes, foreign.length) == 0)
      return {ImageFormat::Raw, foreign.description, true};
  }
  // This needs fileSize because the header's sizes must add up to the whole file.
  if (looksLikeFdi(head, length, fileSize)) return {ImageFormat::Fdi, "an FDI image", false};
  if (looksLikeD88(file, fileSize)) return {ImageFormat::D88, "a D88 image", false};
  return {ImageFormat::Raw, "", false};
}
