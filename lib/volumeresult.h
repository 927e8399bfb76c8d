// What the volume code tells the loop over the disks once a disk is done.
#ifndef D88_VOLUMERESULT_H
#define D88_VOLUMERESULT_H

enum class VolumeResult {
  Continue,       // go on with the next disk
  ContinueFailed, // go on, but a file could not be written: the run ends with status 1
  EndRun,         // end the whole run now with status 1 (a write failure in d88fat)
  ReadFailed,     // the system failed to read the image: end the run now with status 1; nothing
                  // was written from the bytes that were being read
};

#endif
