#include "hostfaults.h"

#include <dlfcn.h>

#include "faultshim.h"

namespace {

#ifdef D88_FAULT_SHIM_PATH
constexpr char kShimPath[] = D88_FAULT_SHIM_PATH;
#else
constexpr char kShimPath[] = "";
#endif

// Loads the shim into this process once, without letting it stand in for anything here (its
// names stay local to it), to learn whether a tool could preload it.
bool shimLoads() {
  static const bool loads = [] {
    void* shim = ::dlopen(kShimPath, RTLD_NOW | RTLD_LOCAL);
    if (shim == nullptr) return false;
    ::dlclose(shim);
    return true;
  }();
  return loads;
}

} // namespace

std::string hostFaultsUnavailable() {
  if (toolsRunWrapped()) return "the tools run as Windows programs: no fault shim for them";
  if (kShimPath[0] == '\0') return "this build has no fault shim (it is built on Linux alone)";
  if (!shimLoads()) return std::string("the fault shim does not load: ") + kShimPath;
  return "";
}

RunOptions withHostFaults(RunOptions options, const std::string& image, const HostFaults& faults) {
  options.environment.push_back(std::string("LD_PRELOAD=") + kShimPath);
  // A sanitizer runtime linked as a shared library insists on coming first among the libraries
  // a process loads; the preloaded shim comes before it. Without a sanitizer this is unread.
  options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  options.environment.push_back(std::string(kFaultImageVariable) + "=" + image);
  if (faults.badFrom >= 0) {
    options.environment.push_back(std::string(kFaultBadFromVariable) + "=" +
                                  std::to_string(faults.badFrom));
    options.environment.push_back(std::string(kFaultBadToVariable) + "=" +
                                  std::to_string(faults.badTo));
  }
  if (faults.parentFails) options.environment.push_back(std::string(kFaultParentVariable) + "=1");
  return options;
}
