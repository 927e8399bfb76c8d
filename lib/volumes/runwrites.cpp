#include "runwrites.h"

#include <vector>

std::int64_t RunWrites::write(const std::string& folder, const std::string& hostName,
                              std::int64_t id) {
  std::vector<char> key(hostName.size() + 1);
  names.key(hostName.c_str(), key.data());
  std::string path = folder;
  path += '/';
  path += key.data();
  const auto [at, fresh] = latest.emplace(std::move(path), id);
  if (fresh) return kNone;
  const std::int64_t earlier = at->second;
  at->second = id;
  return earlier;
}
