#include "gaudivolume.h"

#include <cstdio>

#include "console.h"
#include "dosentry.h"
#include "gaudirun.h"
#include "hostfs.h"
#include "messages.h"

namespace {

// Disk %c を認識しました.\n
constexpr char kRecognised[] = "Disk %c \x82\xf0\x94"
                               "F\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
constexpr char kListingLine[] = "%-12s trk=%3d sec=%d size=%04x %04d/%02d/%02d %02d:%02d:%02d ";

// The run's directory and file buffers, made once.
GaudiRun run({hostFileName, hostRefusesName, hostNameKey});

} // namespace

VolumeResult extractGaudiVolume(D88Image& image) {
  const bool recognised = run.readDisk(image);
  if (image.readFailed()) return VolumeResult::ReadFailed;
  if (!recognised) return VolumeResult::Continue;
  printText(stdout, kRecognised, run.diskLetter());

  VolumeResult result = VolumeResult::Continue;
  GaudiRunFile listed;
  while (run.nextFile(listed)) {
    const GaudiFile& file = listed.file;
    const DosDateTime when = decodeDosDateTime(file.entry);
    const std::time_t stamp = fileStamp(when);
    printText(stdout, kListingLine, file.storedName, file.track, file.sector,
              static_cast<unsigned>(file.size), when.year, when.month, when.day, when.hour,
              when.minute, when.second);
    printAttributeLetters(file.entry.attr);
    putText("\n", stdout);

    if (!listed.written) continue;
    // Bytes the disk does not deliver are written as zero bytes; nothing is made of bytes the
    // system failed to read: the file is not created then.
    (void)run.readFile(image, listed);
    if (image.readFailed()) return VolumeResult::ReadFailed;
    if (writeWholeFile(listed.hostName, run.fileBytes(), file.size)) {
      stampFile(listed.hostName, stamp);
    } else {
      reportError(kCannotWriteFile, listed.hostName);
      result = VolumeResult::ContinueFailed;
    }
  }
  return result;
}
