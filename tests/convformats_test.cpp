// d88conv's readers on malformed images: each refuses with the reason, and a good image cut at
// every length is refused or read whole, never read past its end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convimages.h"
#include "dimformat.h"
#include "disk.h"
#include "fdiformat.h"
#include "imdformat.h"
#include "nfdformat.h"
#include "readproblem.h"

namespace {

// Two cylinders, two heads, four sectors of 256 bytes: 2 × 2 × 4 × 256 = 4096 bytes, the data size
// that the FDI refusal below names.
constexpr RawShape kSmall{2, 2, 4, 256};

// One disk, built on the first call and passed to every reader call in this file, so the thousands
// of cut reads below build none of their own; every read gets this same object.
Disk& sharedDisk() {
  static Disk* disk = new Disk; // some 8 MiB: made once
  return *disk;
}

using Reader = bool (*)(const std::uint8_t*, std::size_t, Disk&, ReadProblem&);

// Returns a copy of `bytes` with `values` written from offset `at` on; `at + values.size()` must
// not pass the end, as std::copy checks no bounds.
Bytes patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST(ConvFormatsTest, MalformedImagesAreRefusedWithTheReason) {
  const Bytes raw = noise(kSmall.bytes(), 1);
  const std::vector<ImageTrack> tracks = tracksOfRaw(raw, kSmall);
  const Bytes fdi = buildFdi(raw, kSmall, 0x90);
  // Four tracks of 26 sectors of 256 bytes, 26624 bytes of data, every track flagged in the map;
  // behind the 0x100-byte header, cutting 256 bytes off leaves the 26368 bytes that the fourth
  // case expects to fit neither layout.
  const Bytes dim = buildDim(0x11, noise(4 * 26 * 256, 2), RawShape{2, 2, 26, 256}, {0, 1, 2, 3});
  const Bytes r1 = buildNfdR1(tracks);
  const Bytes imd = buildImd(tracks, false);
  // Each of the four tracks is a 5-byte track header, a 4-byte map of sector numbers and four
  // sectors of one data-type byte and 256 data bytes: (5 + 4 + 4 × 257) × 4 = 4148 bytes from the
  // end; imdTracks + 9 is then the data-type byte of track 0's first sector.
  const std::size_t imdTracks = imd.size() - (5 + 4 + 4 * 257) * 4; // where the first record starts
  const struct {
    const char* what;
    Reader reader;
    Bytes bytes;
    std::string problem;
  } cases[] = {
      {"FDI cut inside its data", readFdiDisk, slice(fdi, 0, fdi.size() - 1),
       "the file ends before the 4096 bytes of data its FDI header states"},
      {"FDI of a sector size no floppy has", readFdiDisk, patched(fdi, 0x10, {0x00, 0x03}),
       "the FDI header states no floppy geometry"},
      {"DIM of an unknown media code", readDimDisk, patched(dim, 0, {0x05}),
       "unknown DIM media code 0x05"},
      {"DIM whose size fits neither layout", readDimDisk, slice(dim, 0, dim.size() - 256),
       "26368 bytes of tracks agree with neither layout of the 4 tracks the map flags"},
      {"NFD r1 with further information", readNfdDisk, patched(r1, 0x3B0, {0x10}),
       "NFD r1 with further information (offset 0x10), which no reader knows"},
      {"NFD r1 whose data are cut", readNfdDisk, slice(r1, 0, r1.size() - 1),
       "the file ends inside the data of track 3"},
      {"NFD r0 of a size code past 7", readNfdDisk, patched(buildNfdR0(tracks), 0x120 + 3, {0x08}),
       "track 0 entry 0 has size code 8"},
      {"IMD of an unknown mode", readImdDisk, patched(imd, imdTracks, {0x09}),
       "unknown recording mode 9"},
      {"IMD of an unknown data type", readImdDisk, patched(imd, imdTracks + 9, {0x09}),
       "unknown data type 9 on track 0"},
      {"IMD cut inside a record", readImdDisk, slice(imd, 0, imd.size() - 1),
       "the data of track 3 are cut off"},
      {"IMD with a track twice", readImdDisk,
       concat({imd, slice(imd, imdTracks, imd.size() - imdTracks)}),
       "track 0 (cylinder 0, head 0) is recorded twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Value-initialised for each case, so the text compared is only what this read wrote.
    ReadProblem problem{};
    EXPECT_FALSE(c.reader(c.bytes.data(), c.bytes.size(), sharedDisk(), problem));
    EXPECT_EQ(std::string(problem.text), c.problem);
  }
}

TEST(ConvFormatsTest, ImagesCutAtEveryLengthAreRefusedOrReadWhole) {
  const Bytes raw = noise(kSmall.bytes(), 3);
  const std::vector<ImageTrack> tracks = tracksOfRaw(raw, kSmall);
  const struct {
    const char* what;
    Reader reader;
    Bytes bytes;
  } cases[] = {
      {"FDI", readFdiDisk, buildFdi(raw, kSmall, 0x90)},
      {"DIM", readDimDisk,
       buildDim(0x11, noise(4 * 26 * 256, 4), RawShape{2, 2, 26, 256}, {0, 1, 2, 3})},
      {"NFD r1", readNfdDisk, buildNfdR1(tracks)},
      {"IMD", readImdDisk, buildImd(tracks, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every length below 1024 is tried, then every 97th: 0, 1, …, 1023, 1024, 1121, 1218 and so
    // on; the loop stops before the full size, so every length tried is a real cut.
    for (std::size_t length = 0; length < c.bytes.size(); length += (length < 1024 ? 1 : 97)) {
      // A copy of exactly `length` bytes, so that a read past its end is the sanitizer's to see.
      const Bytes cut = slice(c.bytes, 0, length);
      ReadProblem problem{};
      Disk& disk = sharedDisk();
      if (c.reader(cut.data(), cut.size(), disk, problem)) {
        // DIM and IMD state no number of tracks: cut at a track's end, either reads as a disk
        // of fewer tracks.
        EXPECT_TRUE(std::string(c.what) == "DIM" || std::string(c.what) == "IMD") << length;
      } else {
        // A refusal must always give a reason: an empty text fails here.
        EXPECT_NE(problem.text[0], '\0') << length;
      }
    }
  }
}

} // namespace
