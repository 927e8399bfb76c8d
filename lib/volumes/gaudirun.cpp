/*
 * Joins the GAUDI reader to the host name rule: readDisk reads the directory and restarts the slot
 * walk, nextFile adds each file's host name and flags, and readFile fills the run's data buffer.
 */
#include "gaudirun.h"

bool GaudiRun::readDisk(D88Image& image, RunLog* log) {
  delivered = readGaudiDirectory(image, directory, log);
  slot = 0;
  return isGaudiDirectory(directory);
}

bool GaudiRun::nextFile(GaudiRunFile& file) {
  if (!nextGaudiFile(directory, slot, file.file)) return false;
  names.fileName(file.file.storedName, file.hostName);
  file.written = isExtractable(file.file.entry.attr);
  file.refused = file.written && names.refuses(file.hostName);
  return true;
}

std::int32_t GaudiRun::readFile(D88Image& image, const GaudiRunFile& file, RunLog* log) {
  return readGaudiFile(image, file.file, data, log);
}
