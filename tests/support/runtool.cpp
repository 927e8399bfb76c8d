/*
 * Runs a tool as a child process with an environment built from scratch, and captures its standard
 * output and error in files that are read back as strings. TempDir makes a unique folder and
 * deletes it, contents and all, when it is destroyed; runProgram keeps its capture files in one.
 * readTree, treeListing and hexDump turn what a tool wrote into text a test can compare. toolPath,
 * typedProgramName and nameOnDisk change what a test expects when D88_TOOL_WRAPPER is set.
 */
#include "runtool.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void removeAll(const std::string& path) {
  struct stat info;
  // lstat is used so that a symbolic link is unlinked, never followed. Any failure here and below
  // is ignored.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    ::chmod(path.c_str(), 0700); // tests make folders read-only
    if (DIR* dir = ::opendir(path.c_str())) {
      while (dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") removeAll(path + "/" + name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

void collect(const std::string& root, const std::string& relative,
             std::map<std::string, TreeItem>& tree) {
  // An empty relative path means the root itself.
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    // Keys are relative to the root and joined with '/', so a file in a subfolder shows up as
    // "F/NAME".
    const std::string path = relative.empty() ? name : relative + "/" + name;
    const std::string full = root + "/" + path;
    struct stat info;
    // An entry that vanished, or whose status cannot be read, is skipped rather than failing the
    // walk.
    if (::lstat(full.c_str(), &info) != 0) continue;
    TreeItem entry;
    entry.directory = S_ISDIR(info.st_mode);
    entry.mtime = static_cast<std::int64_t>(info.st_mtime);
    entry.atime = static_cast<std::int64_t>(info.st_atime);
    // Folders carry no bytes, only their flag and times.
    if (!entry.directory) entry.bytes = readWholeFile(full);
    tree[path] = entry;
    // A folder is recorded before its contents are collected.
    if (entry.directory) collect(root, path, tree);
  }
  ::closedir(dir);
}

// Quotes for a POSIX shell: each single quote closes the quoting, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

} // namespace

TempDir::TempDir(const std::string& base) {
  std::string folder = base;
  // With no base given, TMPDIR is used when set and non-empty, otherwise /tmp.
  if (folder.empty()) {
    const char* fromEnvironment = std::getenv("TMPDIR");
    folder = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
  }
  std::string pattern = folder + "/d88test.XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer. If it
  // fails, root stays empty and the destructor deletes nothing.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) != nullptr) root = buffer.data();
}

TempDir::~TempDir() {
  if (!root.empty()) removeAll(root);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDirectory, const RunOptions& options) {
  RunResult result;
  // The capture files live in their own temporary folder, which is removed when runProgram
  // returns.
  TempDir capture;
  const std::string outPath = capture / "stdout";
  const std::string errPath = capture / "stderr";

  // The child sees only these variables plus any added below. Slot 2 holds LC_ALL; it is replaced
  // for wrapped runs and read back when the command text is built.
  std::vector<std::string> environment = {"TZ=" + options.tz, "PATH=/usr/bin:/bin",
                                          "LC_ALL=" + options.locale};
  const char* wrapper = std::getenv("D88_TOOL_WRAPPER");
  // hostProgram makes a run go straight to the program even when a wrapper is set.
  const bool wrapped = wrapper != nullptr && *wrapper != '\0' && !options.hostProgram;
  if (wrapped) {
    // What the wrapper needs to find its prefix; its own chatter is turned off.
    // D88_TOOL_LOCALE (with LOCPATH where the locale was made) gives the Windows side its code
    // page: ja_JP.UTF-8 makes it a Japanese system, code page 932.
    const char* locale = std::getenv("D88_TOOL_LOCALE");
    if (locale != nullptr && *locale != '\0') environment[2] = std::string("LC_ALL=") + locale;
    for (const char* name : {"HOME", "WINEPREFIX", "WINEDLLOVERRIDES", "DISPLAY", "LOCPATH"}) {
      if (const char* value = std::getenv(name))
        environment.push_back(std::string(name) + "=" + value);
    }
    environment.push_back("WINEDEBUG=-all");
  }
  // The caller's variables come last, after the fixed and wrapper ones.
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  // These pointers point into environment's strings, so that vector must not change after this.
  std::vector<char*> envp;
  for (std::string& item : environment)
    envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings = {program};
  // The wrapper becomes argv[0] and the program its first argument, so execve starts the wrapper.
  if (wrapped) argvStrings.insert(argvStrings.begin(), wrapper);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  // Builds a shell line that repeats the run; it is only stored and never executed. PATH and the
  // copied wrapper variables are left out of it.
  result.command = "cd " + quoted(workingDirectory) + " && TZ=" + quoted(options.tz) +
                   " LC_ALL=" + quoted(environment[2].substr(std::strlen("LC_ALL=")));
  for (const std::string& variable : options.environment) {
    const std::size_t equals = variable.find('=');
    // A variable without '=' gives npos + 1, which wraps to 0, so the whole variable is quoted.
    result.command += " " + variable.substr(0, equals + 1) + quoted(variable.substr(equals + 1));
  }
  for (const std::string& arg : argvStrings)
    result.command += " " + quoted(arg);
  if (!options.outputPath.empty()) result.command += " > " + quoted(options.outputPath);
  std::vector<char*> argv;
  for (std::string& item : argvStrings)
    argv.push_back(item.data());
  argv.push_back(nullptr);

  // Flushing before fork keeps output buffered in this process from being written twice, once by
  // each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // With an output path, standard output goes to that file and result.out stays empty.
    const std::string& outTarget = options.outputPath.empty() ? outPath : options.outputPath;
    const int out = ::open(outTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = options.mergeOutput && options.outputPath.empty()
                        ? out
                        : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 125 means the child failed before exec and 127 means execve itself failed, so neither
    // comes from the tool. The alarm below survives execve, so a tool that runs past
    // timeoutSeconds dies by SIGALRM.
    if (out < 0 || err < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(125);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::alarm(static_cast<unsigned>(options.timeoutSeconds));
    ::execve(argvStrings.front().c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  // The wait is retried when a signal interrupts it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.killed = true;
    // The status follows the shell's convention: 128 plus the signal number.
    result.status = 128 + WTERMSIG(status);
  }
  if (options.outputPath.empty()) result.out = readWholeFile(outPath);
  // Standard error is read unless it was merged into the captured standard output.
  if (!options.mergeOutput || !options.outputPath.empty()) result.err = readWholeFile(errPath);
  return result;
}

std::map<std::string, TreeItem> readTree(const std::string& root) {
  std::map<std::string, TreeItem> tree;
  collect(root, "", tree);
  return tree;
}

// Paths come out in the map's byte order, and folders are marked with a trailing slash.
std::string treeListing(const std::map<std::string, TreeItem>& tree) {
  std::string out;
  for (const auto& [path, item] : tree)
    out += path + (item.directory ? "/\n" : "\n");
  return out;
}

// Prints 16 bytes to a line, with the last line ended early: the bytes 0x00 0x41 give "00 41\n".
// Empty input gives "".
std::string hexDump(const std::string& bytes) {
  std::string out;
  char cell[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02x", static_cast<unsigned char>(bytes[i]));
    out += cell;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

std::int64_t localStamp(const std::string& tz, int year, int month, int day, int hour, int minute,
                        int second) {
  const char* previous = std::getenv("TZ");
  // The old value is copied, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous != nullptr ? previous : "";
  ::setenv("TZ", tz.c_str(), 1);
  ::tzset();
  std::tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A value of -1 lets mktime decide whether daylight saving applies on that date in tz.
  local.tm_isdst = -1;
  const std::int64_t stamp = static_cast<std::int64_t>(std::mktime(&local));
  if (previous != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  return stamp;
}

// D88_TOOL_DIR takes precedence over the paths built in. An unknown tool name is returned
// unchanged.
std::string toolPath(const std::string& tool) {
  // The Windows programs, run through a wrapper such as wine: D88_TOOL_DIR names their folder.
  const char* folder = std::getenv("D88_TOOL_DIR");
  if (folder != nullptr && *folder != '\0') {
    const char* suffix = std::getenv("D88_TOOL_SUFFIX");
    return std::string(folder) + "/" + tool + (suffix != nullptr ? suffix : "");
  }
  if (tool == "d88vol") return D88VOL_PATH;
  if (tool == "d88fat") return D88FAT_PATH;
  if (tool == "d88cpm") return D88CPM_PATH;
  if (tool == "d88info") return D88INFO_PATH;
  if (tool == "d88conv") return D88CONV_PATH;
  return tool;
}

bool toolsRunWrapped() {
  const char* wrapper = std::getenv("D88_TOOL_WRAPPER");
  return wrapper != nullptr && *wrapper != '\0';
}

std::string typedProgramName(const std::string& program) {
  if (!toolsRunWrapped()) return program;
  // For example, "/a/b/d88vol" becomes "Z:\a\b\d88vol".
  std::string windows = "Z:" + program;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string nameOnDisk(const std::string& stored) {
  if (!toolsRunWrapped()) return stored;
  // When the tools run wrapped, a stored CP932 name is converted to UTF-8. Any failure to open the
  // converter or to convert returns the name unchanged.
  iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return stored;
  std::string in = stored;
  // Four bytes of output per input byte, plus four more, leaves the converter ample room.
  std::string out(stored.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size();
  std::size_t room = out.size();
  const bool converted =
      ::iconv(converter, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  if (!converted) return stored;
  // Trims the room that the conversion did not use.
  out.resize(out.size() - room);
  return out;
}
