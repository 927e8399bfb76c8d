#include "runwrites.h"

#include <vector>

std::int64_t RunWrites::write(const std::string& folder, const std::string& hostName,
                              std::int64_t id) {
  // The buffers are kept from one file to the next: a run writes a great many.
  key.resize(hostName.size() + 1);
  names.key(hostName.c_str(), key.data());
  path = folder;
  path += '/';
  path += key.data();
  const auto [at, fresh] = latest.try_emplace(path, id);
  if (fresh) return kNone;
  const std::int64_t earlier = at->second;
  at->second = id;
  return earlier;
}
