// d88fat's run: every disk of the image in order is loaded as a FAT12 volume, whatever it holds
// (no signature, media byte or boot sector is looked at), into buffers that are never cleared:
// a sector a disk does not deliver keeps what an earlier disk left there, zero bytes where none
// did. Then each entry of the root directory is listed and, unless it is a volume label or a
// directory, written along its chain (fatchain.h). The first file the host cannot create ends the
// whole run with status 1; of the names, those the host refuses do so (predicted here from the
// name). Each disk writes into its own folder (diskfolder.h), or all into one with "-d".
//
// d88fat carries this out (tools/fat) and d88info reports it (tools/info): one model of the run,
// buffers, origins of their bytes and all. Reading only: nothing here writes or touches the host.
#ifndef D88_FATRUN_H
#define D88_FATRUN_H

#include <cstdint>

#include "d88image.h"
#include "dosentry.h"
#include "fatchain.h"
#include "hostnamerule.h"
#include "loadedfatdisk.h"

// One entry of the root directory as the run lists and writes it.
struct FatRunFile {
  int index; // 0 to 191
  DosDirEntry entry;
  char storedName[kDosNameBuffer];
  char hostName[kDosNameBuffer];
  bool written; // extractable: not a volume label or a directory
  bool endsRun; // written, but the host refuses the name: the run ends here with status 1
  bool stale;   // the entry lies in directory bytes this disk did not deliver
  // An earlier file of the run ended it (endsRun): this one is never reached. Only a report on
  // the whole run lists such files; an extraction has ended before them.
  bool afterRunEnd;
};

class FatRun {
public:
  static constexpr std::int32_t kNoDisk = -1;

  explicit FatRun(const HostNameRule& rule) : names(rule) {}

  // Starts a run afresh: zero buffers, no disk's bytes in them, the run not ended. A run starts
  // so; a report on several images starts each image's run again.
  void restart();

  // Loads the selected disk (sector range 1 to 8), disk `diskIndex` of the image, into the
  // buffers, and notes which disk each buffer sector now holds. Without `keepTrackBytes` the
  // disk buffer's bytes are not kept (a report needs where they come from, not what they are);
  // the same reads are made all the same.
  void loadDisk(D88Image& image, std::int32_t diskIndex, bool keepTrackBytes = true);

  // The next entry the run lists on the loaded disk; false once the directory is done.
  bool nextFile(FatRunFile& file);
  // The chain the run writes a non-empty file along.
  void followChain(const DosDirEntry& entry, FatChain& chain) const {
    followFatChain(disk, entry, chain);
  }

  // Whether what the run reads of this disk is a FAT12 volume's: the allocation table as the run
  // holds it has entry 1 as an end marker with entry 0's top nibble set (bytes 1 and 2 are 0xFF,
  // whatever media byte 0 says), and this disk delivered the first sector of the table or of
  // the directory, so that the volume is this disk's (a damaged one, where the other came from
  // an earlier disk). Elsewhere the run still lists and writes files, from bytes that are no
  // volume of this kind or that an earlier disk left.
  bool fitsFat() const;

  // Where the run ended: the disk and entry of the first file whose name ends it, or kNoDisk.
  std::int32_t endDisk() const { return endedDisk; }
  std::int32_t endEntry() const { return endedEntry; }

  const LoadedFatDisk& loaded() const { return disk; }
  const FatLoadLog& loadLog() const { return log; }
  // The disk whose load last brought sector `sector` (0 to 7) of buffer slot `slot` (track index
  // slot + 1), wholly or in part, before the loaded disk's own load (kNoDisk: zero bytes), and
  // whether the loaded disk delivered it whole.
  std::int32_t earlierOrigin(int slot, int sector) const { return before[slot][sector]; }
  bool deliveredWhole(int slot, int sector) const;

private:
  HostNameRule names;
  std::int32_t current = kNoDisk;
  int index = -1;
  LoadedFatDisk disk = {};
  std::uint8_t trackScratch[fat::kTrackSize] = {};
  FatLoadLog log = {};
  std::int16_t origin[fat::kBufferTracks][fat::kSectorsPerTrack] = {};
  std::int16_t before[fat::kBufferTracks][fat::kSectorsPerTrack] = {};
  bool originsSet = false;
  bool trackBytesKept = false; // a load wrote to the disk buffer since the last restart
  std::int32_t endedDisk = kNoDisk;
  std::int32_t endedEntry = -1;
};

#endif
