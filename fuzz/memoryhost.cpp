// The host calls of hostfs.h and hostcalls.h that hostfs_posix.cpp makes, made on a table in
// memory instead: the output files of hostfs.cpp write through these descriptors.
#include "memoryhost.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostcalls.h"
#include "hostfs.h"

namespace {

MemoryHost host;
// A descriptor is its index here and is never reused within a run; the pointer aims at a value of
// host.files, which std::map keeps in place while other paths are added.
std::vector<std::string*> descriptors; // by descriptor; null once closed

std::string below(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

} // namespace

MemoryHost& memoryHost() {
  // Numbering starts again at 0 for each run, while the table itself is left for the caller to
  // reset.
  descriptors.clear();
  return host;
}

// Each slash becomes an underscore so that a stored name never reaches into a subfolder: "A/B"
// gives "A_B".
void hostFileName(const char* stored, char* name) {
  for (; *stored != '\0'; ++stored, ++name)
    *name = *stored == '/' ? '_' : *stored;
  *name = '\0';
}

bool hostRefusesName(const char* name) {
  return std::strcmp(name, "") == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The key is the name unchanged, so names differing only in case stay apart.
void hostNameKey(const char* name, char* key) { std::memcpy(key, name, std::strlen(name) + 1); }

void prepareConsoleStreams() {}
void writeText(std::FILE* stream, const char* text, std::size_t size) {
  (void)std::fwrite(text, 1, size, stream);
}
void printTextList(std::FILE* stream, const char* format, std::va_list arguments) {
  (void)std::vfprintf(stream, format, arguments);
}
void writeRecord(std::FILE* stream, const char* text, std::size_t size) {
  writeText(stream, text, size);
}
void useUtf8Text() {}
bool textFailed(std::FILE* stream) { return std::ferror(stream) != 0; }
bool writesToConsole(std::FILE*) { return false; }

void makeFolder(const char* name) {
  const std::string path = below(host.current, name);
  // A path already held by a file, or a refused name, makes no folder; an existing folder stays as
  // it was.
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
  // At the top the current folder stays empty and the call still succeeds.
  host.current = slash == std::string::npos ? std::string() : host.current.substr(0, slash);
  return true;
}

void setFileTimes(const char*, std::time_t) {}

// Fails on a refused name, on a path that is a folder, or when the parent folder is absent; an
// existing file is emptied. With current "" the path "000/NAME" needs folder "000".
int createDescriptor(const char* path) {
  const std::string full = below(host.current, path);
  const std::size_t slash = full.rfind('/');
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
  if (hostRefusesName(name.c_str()) || host.folders.count(full) != 0) return -1;
  if (!folder.empty() && host.folders.count(folder) == 0) return -1;
  std::string& bytes = host.files[full];
  bytes.clear();
  descriptors.push_back(&bytes);
  return static_cast<int>(descriptors.size() - 1);
}

std::size_t suggestedBufferSize(int, std::size_t limit) { return limit < 4096 ? limit : 4096; }

bool writeDescriptor(int descriptor, const std::uint8_t* data, std::size_t size) {
  descriptors.at(static_cast<std::size_t>(descriptor))
      ->append(reinterpret_cast<const char*>(data), size);
  return true;
}

bool writeDescriptorPieces(int descriptor, const BytePiece* pieces, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    (void)writeDescriptor(descriptor, pieces[i].bytes, pieces[i].length);
  return true;
}

bool closeDescriptor(int descriptor) {
  descriptors.at(static_cast<std::size_t>(descriptor)) = nullptr;
  return true;
}

bool pathExists(const char* path) {
  const std::string full = below(host.current, path);
  return host.files.count(full) != 0 || host.folders.count(full) != 0;
}

bool replaceFile(const char* from, const char* to) {
  const auto at = host.files.find(below(host.current, from));
  if (at == host.files.end()) return false;
  // Any file already at the new path is overwritten before the old entry goes.
  host.files[below(host.current, to)] = at->second;
  host.files.erase(at);
  return true;
}

void removeFile(const char* path) { host.files.erase(below(host.current, path)); }
