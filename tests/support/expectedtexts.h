// What the tools print, as the tests expect it: every message and listing line, as Shift-JIS
// (code page 932) bytes with the Japanese text in a comment beside each.
//
// The bytes are spelled here on their own, as full \xNN escapes, and never taken from the tools'
// or the library's message constants: a wrong production string fails the tests that print it.
#ifndef D88_TESTS_EXPECTEDTEXTS_H
#define D88_TESTS_EXPECTEDTEXTS_H

#include <cstdint>
#include <string>

// ---- Every tool ----

// ファイルをオープンできません\n
extern const char kCannotOpenLine[];
// ファイルを読み込めません\n (the system failed to read or seek the image; the run ends)
extern const char kCannotReadLine[];
// 標準出力に書き込めません\n (standard output could not be written out; the status is 1)
extern const char kCannotWriteOutputLine[];

// ---- d88vol and d88fat: the walker's lines ----

// "\n[%s] -> %s\n": the disk's name and its folder, before each disk when folders are made.
std::string diskHeader(const std::string& diskName, const std::string& folder);
// フォルダ %s に移動できません.\n
std::string cannotEnterLine(const std::string& folder);
// フォルダ .. に移動できません.\n (the step back after a disk failed; the run ends)
extern const char kCannotLeaveLine[];
// The usage text of d88vol and of d88fat, naming the program as typed.
std::string volUsage(const std::string& program);
std::string fatUsage(const std::string& program);
// The line after either tool's usage line.
extern const char kNoFoldersLine[];

// ---- d88vol, and d88cpm with the path DISKnn/NAME ----

// ファイルを書き込めません: %s\n
std::string cannotWriteLine(const std::string& name);

// ---- d88vol ----

// Date and time as a listing line shows them.
struct ListedTime {
  int year, month, day, hour, minute, second;
};

// Disk %c を認識しました.\n
std::string recognisedLine(char letter);
// One listing line: name, track index, sector number, size, date and time, the attribute
// letters as printed, and the line end.
std::string gaudiListingLine(const std::string& name, int track, int sector, unsigned size,
                             const ListedTime& when, const std::string& letters);

// ---- d88fat ----

// ファイルを書き込めません. \n (no name: the run ends there)
extern const char kFatCannotWriteLine[];
// \nクラスタが破損しています.\n
extern const char kBrokenChainLine[];
// A listing line up to the three blanks after the attribute letters; its newline follows once
// the whole clusters are written, so a message about the chain stands before it.
std::string fatListingColumns(const std::string& name, std::int32_t size, const ListedTime& when,
                              const std::string& letters);

// ---- d88cpm ----

extern const char kCpmUsage[];
// ディスク %d 枚目からファイルを抽出します.\n
std::string cpmExtractingLine(int disk);
// ディスク %d 枚目はミッドガルツまたはガウディのディスクではないようです.\n
std::string cpmNotBlockVolumeLine(int disk);

#endif
