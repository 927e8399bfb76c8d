/*
 * Builds the exact byte strings that the tests compare tool output against. Lines that never
 * change are plain char arrays. Lines that carry a name, a number or listing columns are functions
 * that splice the value between fixed byte pieces. Two file-local pieces, kCannotWrite and kDisk,
 * are shared by several of those functions. The listing columns are formatted with snprintf into
 * fixed buffers.
 */
#include "expectedtexts.h"

#include <cstdio>

namespace {

// ファイルを書き込めません
const std::string kCannotWrite = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d\x9e"
                                 "\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
// ディスク
const std::string kDisk = "\x83\x66\x83\x42\x83\x58\x83\x4e";

} // namespace

// ファイルをオープンできません\n
const char kCannotOpenLine[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76"
                               "\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x0a";

// ファイルを読み込めません\n
const char kCannotReadLine[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xc7\x82\xdd\x8d\x9e"
                               "\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x0a";

// 標準出力に書き込めません\n
const char kCannotWriteOutputLine[] = "\x95\x57\x8f\x80\x8f\x6f\x97\xcd\x82\xc9\x8f\x91\x82"
                                      "\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x0a";

std::string diskHeader(const std::string& diskName, const std::string& folder) {
  // The leading newline puts a blank line before every header: diskHeader("A", "B") gives "\n[A]
  // -> B\n".
  return "\n[" + diskName + "] -> " + folder + "\n";
}

std::string cannotEnterLine(const std::string& folder) {
  // フォルダ %s に移動できません.
  return "\x83\x74\x83\x48\x83\x8b\x83\x5f " + folder +
         " \x82\xc9\x88\xda\x93\xae\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x2e\n";
}

// フォルダ .. に移動できません.\n
const char kCannotLeaveLine[] = "\x83\x74\x83\x48\x83\x8b\x83\x5f\x20\x2e\x2e\x20\x82\xc9\x88"
                                "\xda\x93\xae\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x2e\x0a";

// Both volUsage and fatUsage append this line, so changing it changes both usage texts.
const char kNoFoldersLine[] = "       -d : not make sub directory\n";

std::string volUsage(const std::string& program) {
  // This differs from fatUsage only in how the argument placeholder is spelled.
  return "Usage: " + program + " [d88file]\n" + kNoFoldersLine;
}

std::string fatUsage(const std::string& program) {
  return "Usage: " + program + " [D88 file]\n" + kNoFoldersLine;
}

// The name follows a colon and a blank. The d88fat form, kFatCannotWriteLine, ends in ". " and
// carries no name.
std::string cannotWriteLine(const std::string& name) { return kCannotWrite + ": " + name + "\n"; }

std::string recognisedLine(char letter) {
  // Disk %c を認識しました.
  return std::string("Disk ") + letter +
         " \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x2e\n";
}

std::string gaudiListingLine(const std::string& name, int track, int sector, unsigned size,
                             const ListedTime& when, const std::string& letters) {
  // The format pads the name to at least 12 columns without cutting it, and snprintf cuts the
  // whole line at 127 characters.
  char line[128];
  // For example, name "GAME", track 3, sector 1 and size 0x1a0 give "GAME         trk=  3 sec=1
  // size=01a0 ", with the date and time following.
  std::snprintf(line, sizeof line, "%-12s trk=%3d sec=%d size=%04x %04d/%02d/%02d %02d:%02d:%02d ",
                name.c_str(), track, sector, size, when.year, when.month, when.day, when.hour,
                when.minute, when.second);
  // The buffer's text already ends in a blank, so the attribute letters follow it directly.
  return line + letters + "\n";
}

// ファイルを書き込めません. \n
const char kFatCannotWriteLine[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d"
                                   "\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x2e\x20\x0a";

// \nクラスタが破損しています.\n
const char kBrokenChainLine[] = "\x0a\x83\x4e\x83\x89\x83\x58\x83\x5e\x82\xaa\x94\x6a\x91\xb9\x82"
                                "\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x2e\x0a";

std::string fatListingColumns(const std::string& name, std::int32_t size, const ListedTime& when,
                              const std::string& letters) {
  char text[96];
  // The size is right-aligned in 8 columns, so 1024 prints as "    1024". It is cast to int to
  // match %d.
  std::snprintf(text, sizeof text, "%-12s %8d %04d/%02d/%02d %02d:%02d:%02d ", name.c_str(),
                static_cast<int>(size), when.year, when.month, when.day, when.hour, when.minute,
                when.second);
  // No newline is added here, because the test appends what follows these columns.
  return text + letters + "   ";
}

// Unlike volUsage and fatUsage, this text names no program.
const char kCpmUsage[] = "Usage: d88cpm image\n";

// The disk number is plain decimal with no padding: disk 2 gives kDisk, then " 2 ", then the fixed
// text.
std::string cpmExtractingLine(int disk) {
  // ディスク %d 枚目からファイルを抽出します.
  return kDisk + " " + std::to_string(disk) +
         " \x96\x87\x96\xda\x82\xa9\x82\xe7\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x92\x8a\x8f"
         "\x6f\x82\xb5\x82\xdc\x82\xb7\x2e\n";
}

// This has the same shape as cpmExtractingLine, with only the text after the number differing.
std::string cpmNotBlockVolumeLine(int disk) {
  // ディスク %d 枚目はミッドガルツまたはガウディのディスクではないようです.
  return kDisk + " " + std::to_string(disk) +
         " \x96\x87\x96\xda\x82\xcd\x83\x7e\x83\x62\x83\x68\x83\x4b\x83\x8b\x83\x63\x82\xdc\x82"
         "\xbd\x82\xcd\x83\x4b\x83\x45\x83\x66\x83\x42\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82"
         "\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x2e\n";
}
