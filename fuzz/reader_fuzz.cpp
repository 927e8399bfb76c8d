// Fuzzes the reader: the scan, selection, and every kind of read with arguments taken from the
// input's first bytes, on the rest of the input as the image file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

#include "d88image.h"
#include "fuzzimage.h"

namespace {

constexpr std::size_t kParameterBytes = 24;
constexpr int kDestSize = 65536;
constexpr int kGuard = 64;
std::uint8_t dest[kDestSize + kGuard];
// A second reader keeps the walks of the tracks it searches; every search must find with it what
// the first one's walk finds. Its store is small, so that some tracks do not fit.
constexpr int kStoredRecords = 96;
SectorRecordInfo store[kStoredRecords];
std::uint8_t storedDest[kDestSize];

// The same search on both readers: the same bytes and the same report.
void searchBoth(D88Image& image, D88Image& storing, int track, int c, int h, int r, int n,
                int maxLength) {
  SectorRead walked;
  SectorRead stored;
  const std::int32_t got = image.readSector(track, c, h, r, n, dest, maxLength, &walked);
  if (storing.readSector(track, c, h, r, n, storedDest, maxLength, &stored) != got)
    __builtin_trap();
  if (got > 0 && std::memcmp(dest, storedDest, static_cast<std::size_t>(got)) != 0)
    __builtin_trap();
  if (walked.found != stored.found || walked.got != stored.got) __builtin_trap();
  if (walked.found && (walked.record.offset != stored.record.offset ||
                       walked.record.position != stored.record.position))
    __builtin_trap();
}

void checkGuard() {
  for (int i = 0; i < kGuard; ++i) {
    if (dest[kDestSize + i] != 0xA5) __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kParameterBytes) return 0;
  FuzzedDataProvider parameters(data, kParameterBytes);
  const char* path = writeFuzzImage(data + kParameterBytes, size - kParameterBytes);
  std::memset(dest + kDestSize, 0xA5, kGuard);

  D88Image image;
  if (!image.open(path)) __builtin_trap();
  const int disks = image.diskCount();
  if (disks < 0 || disks > 64) __builtin_trap();
  image.setSectorRange(parameters.ConsumeIntegralInRange<int>(-2, 20),
                       parameters.ConsumeIntegralInRange<int>(-2, 20));
  const int track = parameters.ConsumeIntegralInRange<int>(-2, 166);
  const int c = parameters.ConsumeIntegralInRange<int>(-1, 256);
  const int h = parameters.ConsumeIntegralInRange<int>(-1, 2);
  const int r = parameters.ConsumeIntegralInRange<int>(-1, 256);
  const int n = parameters.ConsumeIntegralInRange<int>(-1, 25);
  const int total = parameters.ConsumeIntegralInRange<int>(-1, kDestSize);
  const int idLength = parameters.ConsumeIntegralInRange<int>(-1, 1024);

  D88Image storing;
  storing.useTrackStore(store, kStoredRecords);
  if (!storing.open(path)) __builtin_trap();
  for (int i = -1; i <= disks; ++i) {
    (void)storing.selectDisk(i);
    const bool selected = image.selectDisk(i);
    if (selected != (i >= 0 && i < disks)) __builtin_trap();
    if (std::strlen(image.diskName()) > 16) __builtin_trap();
    if (!selected) continue;
    if (image.readSectors(track, c, h, r, n, dest, total) > (total > 0 ? total : 0))
      __builtin_trap();
    if (image.readSector(track, c, h, r, n, dest, total) > (total > 0 ? total : 0))
      __builtin_trap();
    if (image.readSectorIds(track, dest, idLength) > (idLength > 0 ? idLength : 0))
      __builtin_trap();
    // Each track's records searched twice over, once to store the walk and once from the store.
    for (int pass = 0; pass < 2; ++pass) {
      searchBoth(image, storing, track, c, h, r, n, total > 0 ? total : 0);
      for (int t = 0; t < 164; ++t) {
        for (int s = 1; s <= 9; ++s)
          searchBoth(image, storing, t, t / 2, t % 2, s, 3, 1024);
      }
    }
    // Every track as the tools read them.
    for (int t = 0; t < 164; ++t) {
      (void)image.readSectors(t, t / 2, t % 2, 1, 3, dest, 8192);
      (void)image.readSectorIds(t, dest, 4 * 64);
    }
    checkGuard();
  }
  (void)image.open(nullptr);
  (void)storing.open(nullptr);
  return 0;
}
