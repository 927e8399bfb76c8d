// d88info's reading of one image file into an ImageReport: the image's chain of disks, each
// disk's container and every volume it holds, and which files a later one replaces.
#ifndef D88_INFO_EXAMINEIMAGE_H
#define D88_INFO_EXAMINEIMAGE_H

#include "d88image.h"
#include "imagereport.h"

// Opens `path` with `image` (closing whatever it had open), examines it whole and closes it.
// The report says whether the image could be opened, and whether the system failed to read it
// or to tell its size (the report then holds what was read before). With `strict`, container
// damage on sector records no tool reads makes its disk damaged too.
void examineImage(D88Image& image, const char* path, ImageReport& report, bool strict = false);

#endif
