// The command line of d88conv: `d88conv [OPTION]... INPUT... OUTPUT`.
#ifndef D88_CONV_CONVOPTIONS_H
#define D88_CONV_CONVOPTIONS_H

#include <cstdint>
#include <vector>

#include "disk.h"
#include "imageformat.h"

// The fill byte of a lossy conversion by default: what a freshly formatted sector holds on the
// disks these images come from, so a missing sector reads as blank (an empty CP/M directory
// entry, a deleted DOS one) rather than as data.
constexpr std::uint8_t kDefaultFill = 0xE5;

struct DiskRange {
  std::int32_t first;
  std::int32_t last;
};

struct ConvOptions {
  bool force = false;
  bool lossy = false;
  bool json = false;
  bool writeProtect = false;
  bool help = false;
  bool version = false;
  std::uint8_t fill = kDefaultFill;
  ImageFormat from = ImageFormat::Unknown;
  ImageFormat to = ImageFormat::Unknown;
  bool hasGeometry = false;
  Geometry geometry{};
  bool hasMedia = false;
  std::uint8_t media = 0;
  const char* name = nullptr;
  std::vector<DiskRange> disks; // empty: every disk
  std::vector<const char*> inputs;
  const char* output = nullptr;
};

// Reads the arguments into `options`. False, with what is wrong in `problem` (and the argument
// in `argument`, or ""), on a usage error.
bool parseConvOptions(int argc, char** argv, ConvOptions& options, const char*& problem,
                      const char*& argument);

// True when disk `index` is among those `--disk` picks.
bool diskPicked(const ConvOptions& options, std::int32_t index);

#endif
