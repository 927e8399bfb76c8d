// The end-to-end harness: every test that runs a built tool runs it in a ToolWorkspace and checks
// the output tree with expectTree or expectFile.
//
// A workspace is a fresh folder holding the image file "image.d88" and the folder "run" a tool
// starts in, so that whatever a run writes outside its starting folder shows up as a stray item.
// The tools are found by name through toolPath (runtool.h), so the same tests check the Windows
// programs under a wrapper.
#ifndef D88_TESTS_TOOLWORKSPACE_H
#define D88_TESTS_TOOLWORKSPACE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "d88builder.h"
#include "runtool.h"

// Stands for the image's path in the argument lists given to a workspace's runs.
constexpr char kImageArg[] = "<image>";

// A run and the output tree read at once after it, before anything else reads the files (reading
// them moves their access times).
struct ToolRun {
  RunResult result;
  std::map<std::string, TreeItem> tree;
};

struct ToolWorkspace {
  // The workspace lies below TMPDIR, or below `base` when one is given.
  explicit ToolWorkspace(const std::string& base = "");

  // Writes the disks, or the bytes, as the image file; false on failure.
  bool writeImage(const std::vector<D88Disk>& disks) const;
  bool writeImageBytes(const Bytes& bytes) const;

  // Runs the tool named `tool` (d88vol, d88fat, d88cpm) in the run folder, or in `folder` below
  // it; kImageArg among `args` stands for the image's path.
  RunResult run(const std::string& tool, const std::vector<std::string>& args,
                const RunOptions& options = {}) const;
  RunResult runIn(const std::string& folder, const std::string& tool,
                  const std::vector<std::string>& args, const RunOptions& options = {}) const;

  // Writes the disks as the image and runs the tool on it; extract reads the output tree too.
  RunResult runOn(const std::string& tool, const std::vector<D88Disk>& disks,
                  const std::vector<std::string>& args = {kImageArg},
                  const RunOptions& options = {}) const;
  ToolRun extract(const std::string& tool, const std::vector<D88Disk>& disks,
                  const std::vector<std::string>& args = {kImageArg},
                  const RunOptions& options = {}) const;

  // Everything below the run folder.
  std::map<std::string, TreeItem> outputTree() const { return readTree(work); }
  // Items beside the image and the run folder, one per line; empty when there are none.
  std::string strayItems() const;

  TempDir dir;
  std::string image;
  std::string work;
};

// An expected output tree: path -> the file's bytes, or kFolder for a folder.
using Tree = std::map<std::string, std::string>;
constexpr char kFolder[] = "<folder>";

// The paths of `actual` are those of `expected`, and each file holds its bytes; a file that
// differs is reported with its first differing bytes.
void expectTree(const std::map<std::string, TreeItem>& actual, const Tree& expected);

// The file `path` of `tree` holds `bytes`, and when `stamp` is given, both its times are that.
void expectFile(const std::map<std::string, TreeItem>& tree, const std::string& path,
                const Bytes& bytes, std::optional<std::int64_t> stamp);

// Where `got` first differs from `want`, with the bytes around it in hex.
std::string firstDifference(const std::string& path, const std::string& want,
                            const std::string& got);

#endif
