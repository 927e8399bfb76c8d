/*
 * Puts a GAUDI directory on a FlatDisk. Construction clears the four directory sectors and writes
 * the signature slot. addFile writes a DOS entry into a 32-byte slot and copies the data from
 * logical sector start + kGaudiStartBias.
 */
#include "gaudidisk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

GaudiDisk::GaudiDisk(char diskLetter, int tracks)
    : FlatDisk(kGaudiSectorsPerTrack, tracks), letter(diskLetter) {
  clearDirectory();
}

void GaudiDisk::clearDirectory() {
  put(kGaudiDirectorySector, Bytes(kGaudiDirectorySectors * kSectorBytes, 0));
  setSlot(0, gaudiSignature(letter));
}

Bytes gaudiSignature(char letter) {
  return {'G', 'A', 'U', 'D', 'I', static_cast<std::uint8_t>(letter)};
}

void GaudiDisk::setSlot(int index, const Bytes& entry) {
  put(kGaudiDirectorySector, entry, static_cast<std::size_t>(index) * kDosEntryBytes);
}

void GaudiDisk::addFile(int index, const std::string& name, const std::string& ext,
                        std::uint16_t start, const Bytes& data, std::uint8_t attr,
                        std::uint16_t time, std::uint16_t date) {
  // Start 3 gives (3 + 9) × 1024 = 12288 plus the size. The check comes first, so an oversized
  // file aborts before anything is written.
  const std::size_t end =
      static_cast<std::size_t>(start + kGaudiStartBias) * kSectorBytes + data.size();
  if (end > bytes.size()) {
    std::fprintf(stderr, "GaudiDisk: file %s needs %zu bytes, the disk has %zu\n", name.c_str(),
                 end, bytes.size());
    std::abort();
  }
  setSlot(index,
          dosEntry(name, ext, attr, time, date, start, static_cast<std::uint32_t>(data.size())));
  put(start + kGaudiStartBias, data);
}
