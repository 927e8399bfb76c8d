// d88cpm's run: for each disk in order, its directory (cleared before each read) and the volume
// test; a disk that passes writes each entry of records into its folder "DISKnn", which it names
// itself, so that disks may share one. Each file is read block by block into a data buffer that
// is never cleared: a sector that cannot be read keeps what an earlier file, of this disk or an
// earlier one, left at that offset. A later file of the same folder and name replaces an earlier
// one; a name the host refuses is reported and the run goes on (status 1 at its end).
//
// d88cpm carries this out (tools/cpm) and d88info reports it (tools/info): one model of the run.
// Reading only: nothing here writes or touches the host.
#ifndef D88_BLOCKRUN_H
#define D88_BLOCKRUN_H

#include <cstdint>

#include "blockdirectory.h"
#include "d88image.h"
#include "hostnamerule.h"
#include "sectorlog.h"

// One entry as the run writes it.
struct BlockRunFile {
  BlockFile file;
  char hostName[kCpmNameSize];
  char path[kOutputPathSize]; // "folder/name"
  bool refused;               // the host refuses the name: nothing is made
};

class BlockRun {
public:
  static constexpr int kDataBufferSize = 65536;
  // 1024-byte parts of the data buffer a file can reach: 16 blocks of two sectors.
  static constexpr int kParts = block::kMaxBlocks * block::kSectorsPerBlock;

  explicit BlockRun(const HostNameRule& rule) : names(rule) {}

  // Starts a run afresh: the data buffer zero, no file's bytes in it. A run starts so; a report
  // on several images starts each image's run again.
  void restart();

  // The file whose bytes a part of the data buffer holds: the disk it is on (as given to
  // readDisk) and its directory entry; kNone for both where no file has been there yet.
  struct PartSource {
    static constexpr std::int32_t kNone = -1;
    std::int32_t disk = kNone;
    std::int32_t entry = kNone;
  };

  // Reads the selected disk's directory (sector range 1 to 5). True when it passes the volume
  // test; its folder and files then follow. `diskIndex` names the disk in what the parts of the
  // data buffer hold (a report's concern).
  bool readDisk(D88Image& image, RunLog* log = nullptr, std::int32_t diskIndex = PartSource::kNone);
  std::int32_t directoryBytes() const { return delivered; }
  const char* folder() const { return folderName; }

  // The next entry the run writes; false once the directory is done.
  bool nextFile(BlockRunFile& file);

  // Reads the file's blocks into the data buffer, block position k at k * 2048. With `logs`
  // (a report, which reads every file so), only how the reads go is kept, not their bytes:
  // logs[k] tells how block position k's sectors went, and filledBefore what stood in each part
  // of the data buffer before.
  void readFile(D88Image& image, const BlockRunFile& file, RunLog* logs = nullptr);
  const std::uint8_t* data() const { return buffer; }
  // Whether part p (0 to kParts - 1) of the data buffer held bytes of an earlier file before the
  // last readFile with logs (what stands where that read did not reach), and which file's.
  bool filledBefore(int part) const { return filledEarlier[part].entry != PartSource::kNone; }
  PartSource sourceBefore(int part) const { return filledEarlier[part]; }

private:
  HostNameRule names;
  std::int32_t delivered = 0;
  int index = -1;
  std::int32_t diskNumber = PartSource::kNone;
  char folderName[kFolderNameSize] = {};
  std::uint8_t directory[block::kDirectorySize] = {};
  std::uint8_t buffer[kDataBufferSize] = {};
  PartSource filled[kParts] = {};
  // A report's reads of the disk's blocks, by block number (a run's log lists a block's two
  // sectors at most: it stops at the first short one).
  struct BlockRead {
    bool known;
    std::int32_t count;
    SectorRead sectors[block::kSectorsPerBlock];
  };
  static constexpr int kBlockNumbers = 256;
  BlockRead blockReads[kBlockNumbers] = {};
  std::uint8_t blockScratch[block::kBlockSize] = {};
  PartSource filledEarlier[kParts] = {};
};

#endif
