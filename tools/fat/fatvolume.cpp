#include "fatvolume.h"

#include <cstdio>

#include "console.h"
#include "fatrun.h"
#include "hostfs.h"

namespace {

constexpr char kListingLine[] = "%-12s %8d %04d/%02d/%02d %02d:%02d:%02d ";
constexpr char kLetterGap[] = "   ";
// ファイルを書き込めません. \n
constexpr char kCannotWrite[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1. \n";
// \nクラスタが破損しています.\n
constexpr char kBrokenChain[] =
    "\n\x83N\x83\x89\x83X\x83^\x82\xaa\x94j\x91\xb9\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n";

// Zero at start and never cleared: a sector a disk does not deliver keeps what an earlier disk
// left there.
FatRun run({hostFileName, hostRefusesName, hostNameKey});
FatChain chain;

// The run ends with this message; the file stays as far as it was written.
VolumeResult failWrite(OutputFile* file) {
  reportError(kCannotWrite);
  if (file != nullptr) (void)closeFile(file);
  return VolumeResult::EndRun;
}

} // namespace

VolumeResult extractFatFile(const DosDirEntry& entry, const char* name, std::time_t stamp) {
  OutputFile* file = createFile(name);
  if (file == nullptr) return failWrite(nullptr);
  if (entry.size == 0) {
    // An empty file keeps the time it was created at.
    const bool closed = closeFile(file);
    putText("\n", stdout);
    return closed ? VolumeResult::Continue : failWrite(nullptr);
  }

  run.followChain(entry, chain);
  const LoadedFatDisk& loaded = run.loaded();
  for (int k = 0; k < chain.wholeCount; ++k) {
    if (!writeBytes(file, clusterData(loaded, chain.whole[k]), fat::kClusterSize))
      return failWrite(file);
  }
  if (chain.end != FatChain::End::Marker) reportError(kBrokenChain);
  putText("\n", stdout);
  if (chain.tailLength > 0 &&
      !writeBytes(file, loaded.disk + chain.tailOffset, static_cast<std::size_t>(chain.tailLength)))
    return failWrite(file);
  if (!closeFile(file)) return failWrite(nullptr);
  stampFile(name, stamp);
  return VolumeResult::Continue;
}

void restartFatVolumes() { run.restart(); }

VolumeResult extractFatVolume(D88Image& image) {
  run.loadDisk(image, image.currentDisk());
  // The whole disk is loaded before its first file is written: a failed read writes nothing.
  if (image.readFailed()) return VolumeResult::ReadFailed;

  FatRunFile listed;
  while (run.nextFile(listed)) {
    const DosDirEntry& entry = listed.entry;
    const DosDateTime when = decodeDosDateTime(entry);
    const std::time_t stamp = fileStamp(when);
    printText(stdout, kListingLine, listed.storedName, static_cast<std::int32_t>(entry.size),
              when.year, when.month, when.day, when.hour, when.minute, when.second);
    printAttributeLetters(entry.attr);
    putText(kLetterGap, stdout);

    if (!listed.written) {
      putText("\n", stdout);
      continue;
    }
    // A name the host refuses (listed.endsRun) fails to be created there, and ends the run.
    if (extractFatFile(entry, listed.hostName, stamp) == VolumeResult::EndRun)
      return VolumeResult::EndRun;
  }
  return VolumeResult::Continue;
}
