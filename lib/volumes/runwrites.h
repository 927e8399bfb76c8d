// What a run's files do to each other on the host: a file written to the path of an earlier
// one of the same run replaces it. The path is the folder the run gives the file (none with
// "-d") and the key under which the host files its name. For a report on the whole run: it
// holds every path written so far, so it is no part of an extraction, which leaves this to the
// host itself.
#ifndef D88_RUNWRITES_H
#define D88_RUNWRITES_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostnamerule.h"

class RunWrites {
public:
  static constexpr std::int64_t kNone = -1;

  explicit RunWrites(const HostNameRule& rule) : names(rule) {}

  // Notes that the file the caller knows as `id` is written as `hostName` into `folder`; yields
  // the id of the earlier file of that path, which it replaces, or kNone.
  std::int64_t write(const std::string& folder, const std::string& hostName, std::int64_t id);

private:
  HostNameRule names;
  std::unordered_map<std::string, std::int64_t> latest;
  std::vector<char> key;
  std::string path;
};

#endif
