// Runs of a tool with the host failing on purpose, through the fault shim (faultshim.h).
//
// A test asks hostFaultsUnavailable first and skips itself when it says why the faults cannot be
// made: the tools run as Windows programs under a wrapper, or this build has no working shim
// (it is built on Linux alone). Every Linux build, CI's included, runs them.
#ifndef D88_TESTS_HOSTFAULTS_H
#define D88_TESTS_HOSTFAULTS_H

#include <cstdint>
#include <string>

#include "runtool.h"

struct HostFaults {
  // Reads of the image that would deliver a byte from badFrom up to badTo fail: a bad stretch
  // of the medium. A negative badFrom fails no read.
  std::int64_t badFrom = -1;
  std::int64_t badTo = INT64_MAX;
  // chdir("..") fails with EACCES.
  bool parentFails = false;
};

// Why runs with host faults cannot be made here, or "" when they can.
std::string hostFaultsUnavailable();

// `options` with the shim loaded into the run and told the faults; `image` is the path of the
// image file whose reads fail.
RunOptions withHostFaults(RunOptions options, const std::string& image, const HostFaults& faults);

#endif
