// d88cpm's per-disk work: the extraction line and the extracted files of a block volume. It carries
// out d88cpm's run model (blockrun.h).
#ifndef D88_BLOCKVOLUME_H
#define D88_BLOCKVOLUME_H

#include "blockrun.h"
#include "d88image.h"
#include "volumeresult.h"

// One disk of the image, already selected on `image` with the sector range 1 to 5: reads its
// directory, and when it is a block volume prints the extraction line, makes its folder
// "DISK%02d" and writes its files there; otherwise reports it as not recognised. Disks are
// numbered in the messages from 1, after image.currentDisk(). Yields ReadFailed as soon as the
// system fails to read the image (the file being read is not created), ContinueFailed when a
// file could not be written, else Continue.
VolumeResult extractBlockDisk(D88Image& image);

// Starts d88cpm's run afresh, its data buffer zero as at the start of the process: for a process
// that carries out more than one run (the fuzz targets).
void restartBlockDisks();

#endif
