/*
 * Builds the end-to-end harness on runProgram and readTree: a workspace owns a TempDir that holds
 * the image path and a run folder, writes a D88 image there, runs a tool with the image
 * placeholder swapped for the real path, and reads back what the run left. The check helpers
 * compare a read tree with an expected one and report a file that differs through firstDifference,
 * which shows the hex rows around the first differing byte. extract reads the tree straight after
 * the run, so no later read can move access times first.
 */
#include "toolworkspace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The list is taken by value, so the caller's list stays as it was; each argument equal to
// kImageArg becomes the image path, and every other argument passes unchanged.
std::vector<std::string> withImage(std::vector<std::string> args, const std::string& image) {
  for (std::string& arg : args) {
    if (arg == kImageArg) arg = image;
  }
  return args;
}

} // namespace

// Members are initialized in declaration order, so dir is made before image and work are derived
// from its path.
ToolWorkspace::ToolWorkspace(const std::string& base)
    : dir(base), image(dir / "image.d88"), work(dir / "run") {
  ::mkdir(work.c_str(), 0777);
}

bool ToolWorkspace::writeImage(const std::vector<D88Disk>& disks) const {
  return writeImageBytes(buildD88(disks));
}

bool ToolWorkspace::writeImageBytes(const Bytes& bytes) const {
  return writeBytesToFile(image, bytes);
}

RunResult ToolWorkspace::run(const std::string& tool, const std::vector<std::string>& args,
                             const RunOptions& options) const {
  return runProgram(toolPath(tool), withImage(args, image), work, options);
}

RunResult ToolWorkspace::runIn(const std::string& folder, const std::string& tool,
                               const std::vector<std::string>& args,
                               const RunOptions& options) const {
  // The folder below work is not created here: the test must make it before calling runIn.
  return runProgram(toolPath(tool), withImage(args, image), work + "/" + folder, options);
}

RunResult ToolWorkspace::runOn(const std::string& tool, const std::vector<D88Disk>& disks,
                               const std::vector<std::string>& args,
                               const RunOptions& options) const {
  // EXPECT rather than ASSERT: a failed write is recorded, but the tool still runs on whatever
  // image file is there.
  EXPECT_TRUE(writeImage(disks)) << image;
  return run(tool, args, options);
}

ToolRun ToolWorkspace::extract(const std::string& tool, const std::vector<D88Disk>& disks,
                               const std::vector<std::string>& args,
                               const RunOptions& options) const {
  ToolRun made;
  made.result = runOn(tool, disks, args, options);
  made.tree = outputTree();
  return made;
}

std::string ToolWorkspace::strayItems() const {
  std::string stray;
  // rfind(prefix, 0) == 0 is a prefix test, so "run/x" is skipped while "runx" or "image.d88.bak"
  // is reported as stray.
  for (const auto& [path, item] : readTree(dir.path())) {
    if (path != "image.d88" && path != "run" && path.rfind("run/", 0) != 0)
      stray += path + (item.directory ? "/\n" : "\n");
  }
  return stray;
}

void expectTree(const std::map<std::string, TreeItem>& actual, const Tree& expected) {
  std::string expectedNames;
  // Builds the expected names in the form treeListing gives, and both maps are sorted, so one
  // string comparison reports missing, extra and file-versus-folder mismatches together.
  for (const auto& [path, bytes] : expected)
    expectedNames += path + (bytes == kFolder ? "/\n" : "\n");
  EXPECT_EQ(treeListing(actual), expectedNames);
  for (const auto& [path, bytes] : expected) {
    const auto found = actual.find(path);
    // Missing paths and expected folders already show in the listing mismatch, so only expected
    // files that are present get their bytes checked.
    if (found == actual.end() || bytes == kFolder) continue; // reported by the listing
    if (found->second.directory || found->second.bytes != bytes)
      ADD_FAILURE() << firstDifference(path, bytes, found->second.bytes);
  }
}

void expectFile(const std::map<std::string, TreeItem>& tree, const std::string& path,
                const Bytes& bytes, std::optional<std::int64_t> stamp) {
  SCOPED_TRACE(path);
  const auto item = tree.find(path);
  // ASSERT returns from this function at once, so the checks below never dereference end().
  ASSERT_NE(item, tree.end()) << path << " is missing from\n" << treeListing(tree);
  EXPECT_FALSE(item->second.directory);
  const std::string expected = toString(bytes);
  EXPECT_EQ(item->second.bytes.size(), expected.size());
  if (item->second.bytes != expected)
    ADD_FAILURE() << firstDifference(path, expected, item->second.bytes);
  // Both times are compared with the one stamp: the tool is expected to set access and
  // modification time alike.
  if (stamp) {
    EXPECT_EQ(item->second.mtime, *stamp);
    EXPECT_EQ(item->second.atime, *stamp);
  }
}

std::string firstDifference(const std::string& path, const std::string& want,
                            const std::string& got) {
  std::size_t at = 0;
  // at ends at the first differing byte, or at the shorter length when one string starts the
  // other: "ABCD" against "ABXD" gives 2.
  while (at < want.size() && at < got.size() && want[at] == got[at])
    ++at;
  // Rounds down to a 16-byte row: at 37 gives 32, so the dump starts on a row boundary and shows
  // up to three rows.
  const std::size_t from = at / 16 * 16;
  auto window = [from](const std::string& bytes) {
    // "(end)" appears when a string ends exactly at that row, e.g. want of 32 bytes and got of 40
    // with the same first 32: at = from = 32.
    return from < bytes.size() ? hexDump(bytes.substr(from, 48)) : std::string("(end)\n");
  };
  return path + ": " + std::to_string(got.size()) + " bytes, expected " +
         std::to_string(want.size()) + "; first difference at byte " + std::to_string(at) +
         "\nexpected from " + std::to_string(from) + ":\n" + window(want) + "got:\n" + window(got);
}
