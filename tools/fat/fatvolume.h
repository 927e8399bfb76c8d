// d88fat's volume handler: the listing and the extracted files of a FAT12 volume. It carries out
// d88fat's run model (fatrun.h): how each disk is loaded and each chain followed.
#ifndef D88_FATVOLUME_H
#define D88_FATVOLUME_H

#include <ctime>

#include "d88image.h"
#include "dosentry.h"
#include "fatrun.h"
#include "volumeresult.h"

// Loads the selected disk, decodes its table, lists the root directory on standard output and
// extracts its files into the current directory. Yields ReadFailed, before anything of the disk
// is listed or written, when the system fails to read the image; EndRun when a file could not be
// created, written or closed; else Continue.
VolumeResult extractFatVolume(D88Image& image);

// Starts d88fat's run afresh, its buffers zero as at the start of the process: for a process
// that carries out more than one run (the fuzz targets).
void restartFatVolumes();

// Writes one file of the loaded disk along its cluster chain under the host name `name`, and
// sets its times to `stamp` unless it is empty. Ends the entry's listing line with "\n" once the
// whole clusters are written, before the tail. Yields EndRun when the file cannot be created,
// written or closed; the message then ends the output of the run.
VolumeResult extractFatFile(const DosDirEntry& entry, const char* name, std::time_t stamp);

#endif
