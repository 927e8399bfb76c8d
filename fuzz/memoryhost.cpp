#include "memoryhost.h"

#include <cstring>

#include "dosentry.h"
#include "hostfs.h"

// The host layer's output file, made here in its place: a program links one of the two, never
// both.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct OutputFile {
  std::string* bytes;
};

namespace {

MemoryHost host;
OutputFile output;
bool outputOpen = false;

std::string below(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

} // namespace

MemoryHost& memoryHost() { return host; }

void hostFileName(const char* stored, char* name) {
  for (; *stored != '\0'; ++stored, ++name)
    *name = *stored == '/' ? '_' : *stored;
  *name = '\0';
}

bool hostRefusesName(const char* name) {
  return std::strcmp(name, "") == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void hostNameKey(const char* name, char* key) { std::memcpy(key, name, std::strlen(name) + 1); }

void prepareConsoleStreams() {}

void makeFolder(const char* name) {
  const std::string path = below(host.current, name);
  if (host.files.count(path) == 0 && !hostRefusesName(name)) host.folders.insert(path);
}

bool enterFolder(const char* name) {
  const std::string path = below(host.current, name);
  if (host.folders.count(path) == 0) return false;
  host.current = path;
  return true;
}

bool leaveFolder() {
  const std::size_t slash = host.current.rfind('/');
  host.current = slash == std::string::npos ? std::string() : host.current.substr(0, slash);
  return true;
}

OutputFile* createFile(const char* path) {
  if (outputOpen) return nullptr;
  const std::string full = below(host.current, path);
  const std::size_t slash = full.rfind('/');
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
  if (hostRefusesName(name.c_str()) || host.folders.count(full) != 0) return nullptr;
  if (!folder.empty() && host.folders.count(folder) == 0) return nullptr;
  output.bytes = &host.files[full];
  output.bytes->clear();
  outputOpen = true;
  return &output;
}

bool writeBytes(OutputFile* file, const std::uint8_t* data, std::size_t size) {
  file->bytes->append(reinterpret_cast<const char*>(data), size);
  return true;
}

bool closeFile(OutputFile*) {
  outputOpen = false;
  return true;
}

bool writeWholeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  OutputFile* file = createFile(path);
  if (file == nullptr) return false;
  (void)writeBytes(file, data, size);
  return closeFile(file);
}

void setFileTimes(const char*, std::time_t) {}
void stampFile(const char*, std::time_t) {}
