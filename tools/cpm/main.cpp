// d88cpm: the command line and the loop over the disks of the image. Block volumes have their own
// frame, simpler than the walk d88vol and d88fat share: one argument, no folder changes, and a
// folder per disk that the volume itself names.
#include <cstdio>

#include "blockvolume.h"
#include "console.h"
#include "d88image.h"
#include "hostfs.h"
#include "messages.h"

namespace {

constexpr char kUsage[] = "Usage: d88cpm image\n";

} // namespace

int main(int argc, char** argv) {
  prepareConsole();
  if (argc != 2) {
    putText(kUsage, stderr);
    return finishOutput(1);
  }
  // The reader lives in main: every return from it closes the image.
  D88Image image;
  if (!image.open(argv[1])) {
    reportError(kCannotOpenImage);
    return finishOutput(1);
  }
  bool allWritten = true;
  const int diskCount = image.diskCount();
  for (int i = 0; !image.readFailed() && i < diskCount; ++i) {
    (void)image.selectDisk(i); // an index below diskCount always selects
    if (image.readFailed()) break;
    useSectorRange(image, block::kSectorRange);
    const VolumeResult result = extractBlockDisk(image);
    if (result == VolumeResult::ReadFailed) break;
    if (result != VolumeResult::Continue) allWritten = false;
  }
  // A failed read of the image ends the run at once; a file that could not be written turns the
  // status once every disk has been visited.
  if (image.readFailed()) {
    reportError(kCannotReadImage);
    return finishOutput(1);
  }
  return finishOutput(allWritten ? 0 : 1);
}
