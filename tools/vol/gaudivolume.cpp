#include "gaudivolume.h"

#include <cstdio>

#include "console.h"
#include "dosentry.h"
#include "gaudidirectory.h"
#include "hostfs.h"
#include "messages.h"

namespace {

constexpr int kTracksPerDisk = 154;

// Disk %c を認識しました.\n
constexpr char kRecognised[] = "Disk %c \x82\xf0\x94"
                               "F\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
constexpr char kListingLine[] = "%-12s trk=%3d sec=%d size=%04x %04d/%02d/%02d %02d:%02d:%02d ";

std::uint8_t directoryBuffer[gaudi::kDirectorySize];
// Room for a whole disk of 154 tracks of eight 1024-byte sectors; a file uses at most 65535.
std::uint8_t fileBuffer[kTracksPerDisk * gaudi::kSectorsPerTrack * gaudi::kSectorSize];

} // namespace

VolumeResult extractGaudiVolume(D88Image& image) {
  (void)readGaudiDirectory(image, directoryBuffer);
  if (image.readFailed()) return VolumeResult::ReadFailed;
  if (!isGaudiDirectory(directoryBuffer)) return VolumeResult::Continue;
  printText(stdout, kRecognised, gaudiDiskLetter(directoryBuffer));

  VolumeResult result = VolumeResult::Continue;
  GaudiFile file;
  for (int slot = 0; nextGaudiFile(directoryBuffer, slot, file);) {
    const DosDateTime when = decodeDosDateTime(file.entry);
    const std::time_t stamp = fileStamp(when);
    printText(stdout, kListingLine, file.storedName, file.track, file.sector,
              static_cast<unsigned>(file.size), when.year, when.month, when.day, when.hour,
              when.minute, when.second);
    printAttributeLetters(file.entry.attr);
    putText("\n", stdout);

    if (!isExtractable(file.entry.attr)) continue;
    char name[kDosNameBuffer];
    hostFileName(file.storedName, name);
    // Bytes the disk does not deliver are written as zero bytes; nothing is made of bytes the
    // system failed to read: the file is not created then.
    (void)readGaudiFile(image, file, fileBuffer);
    if (image.readFailed()) return VolumeResult::ReadFailed;
    if (writeWholeFile(name, fileBuffer, file.size)) {
      stampFile(name, stamp);
    } else {
      reportError(kCannotWriteFile, name);
      result = VolumeResult::ContinueFailed;
    }
  }
  return result;
}
