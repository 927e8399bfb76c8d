// d88vol's run: for each disk in order, its GAUDI directory (a disk without the signature writes
// nothing), then each entry in use in slot order, listed, and written unless it is a volume label
// or a directory, from its sectors with zero bytes for what the disk does not deliver. Nothing is
// carried from disk to disk: the directory is cleared past what a read delivers and so is the
// file buffer. A name the host refuses is reported and the run goes on (status 1 at its end).
// Each disk writes into its own folder (diskfolder.h), or all into one with "-d".
//
// d88vol carries this out (tools/vol) and d88info reports it (tools/info): one model of the run.
// Reading only: nothing here writes or touches the host.
#ifndef D88_GAUDIRUN_H
#define D88_GAUDIRUN_H

#include <cstdint>

#include "d88image.h"
#include "gaudidirectory.h"
#include "hostnamerule.h"
#include "sectorlog.h"

// One entry of the directory as the run lists and writes it.
struct GaudiRunFile {
  GaudiFile file;
  char hostName[kDosNameBuffer]; // the name the file is created under
  bool written;                  // extractable: not a volume label or a directory
  bool refused;                  // written, but the host refuses the name: nothing is made
};

class GaudiRun {
public:
  explicit GaudiRun(const HostNameRule& rule) : names(rule) {}

  // Reads the selected disk's directory (sector range 1 to 8). True when it is a GAUDI volume;
  // its files then follow from nextFile. Yields the bytes the read delivered in `delivered`.
  bool readDisk(D88Image& image, RunLog* log = nullptr);
  std::int32_t directoryBytes() const { return delivered; }
  std::uint8_t diskLetter() const { return gaudiDiskLetter(directory); }

  // The next entry the run lists; false once the directory is done.
  bool nextFile(GaudiRunFile& file);

  // Reads the file's bytes into the run's buffer (fileBytes), zero bytes for what the disk does
  // not deliver. Yields the bytes delivered; `log` tells how each sector went.
  std::int32_t readFile(D88Image& image, const GaudiRunFile& file, RunLog* log = nullptr);
  const std::uint8_t* fileBytes() const { return data; }

private:
  HostNameRule names;
  std::int32_t delivered = 0;
  int slot = 0;
  std::uint8_t directory[gaudi::kDirectorySize] = {};
  std::uint8_t data[gaudi::kMaxFileSize] = {};
};

#endif
