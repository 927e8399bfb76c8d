#include "blockvolume.h"

#include <cstdio>

#include "console.h"
#include "hostfs.h"
#include "messages.h"

namespace {

// ディスク %d 枚目はミッドガルツまたはガウディのディスクではないようです.\n
constexpr char kNotBlockVolume[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N %d \x96\x87\x96\xda\x82\xcd\x83~\x83"
    "b\x83h\x83K\x83\x8b\x83"
    "c\x82\xdc\x82\xbd\x82\xcd\x83K\x83"
    "E\x83"
    "f\x83"
    "B\x82\xcc\x83"
    "f\x83"
    "B\x83X\x83N\x82"
    "\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82\xa4\x82\xc5\x82\xb7.\n";
// ディスク %d 枚目からファイルを抽出します.\n
constexpr char kExtracting[] = "\x83"
                               "f\x83"
                               "B\x83X\x83N %d \x96\x87\x96\xda\x82\xa9\x82\xe7\x83t\x83@\x83"
                               "C\x83\x8b\x82"
                               "\xf0\x92\x8a\x8fo\x82\xb5\x82\xdc\x82\xb7.\n";

// Zero at start; the directory is cleared before each read, the data buffer never: a block that
// cannot be read leaves there what an earlier file put at that offset.
BlockRun run({hostFileName, hostRefusesName, hostNameKey});

// Extracts every file of the recognised disk into its folder. ContinueFailed when a file could not
// be written (the walk goes on with the next entry all the same); ReadFailed, at once and with
// the file being read not created, when the system fails to read the image.
VolumeResult extractEntries(D88Image& image) {
  VolumeResult result = VolumeResult::Continue;
  BlockRunFile file;
  while (run.nextFile(file)) {
    run.readFile(image, file);
    if (image.readFailed()) return VolumeResult::ReadFailed;
    if (!writeWholeFile(file.path, run.data(), static_cast<std::size_t>(file.file.size))) {
      reportError(kCannotWriteFile, file.path);
      result = VolumeResult::ContinueFailed;
    }
  }
  return result;
}

} // namespace

void restartBlockDisks() { run.restart(); }

VolumeResult extractBlockDisk(D88Image& image) {
  const int number = image.currentDisk() + 1; // the messages count disks from 1
  const bool recognised = run.readDisk(image);
  if (image.readFailed()) return VolumeResult::ReadFailed;
  if (!recognised) {
    reportError(kNotBlockVolume, number);
    return VolumeResult::Continue;
  }
  printText(stdout, kExtracting, number);
  makeFolder(run.folder()); // an existing folder is used as it is
  return extractEntries(image);
}
