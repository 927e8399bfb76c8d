// d88vol's volume handler: the listing and the extracted files of a GAUDI volume. It carries
// out d88vol's run model (gaudirun.h).
#ifndef D88_GAUDIVOLUME_H
#define D88_GAUDIVOLUME_H

#include "d88image.h"
#include "volumeresult.h"

// Lists the selected disk's directory on standard output and extracts its files into the
// current directory with their stored times. A disk without the signature prints nothing. Yields
// ReadFailed as soon as the system fails to read the image (the file being read is not created),
// ContinueFailed when a file could not be written, else Continue: d88vol ends a run early only
// when the image cannot be read.
VolumeResult extractGaudiVolume(D88Image& image);

#endif
