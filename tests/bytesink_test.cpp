#include "bytesink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bytes.h"
#include "hostfs.h"
#include "runtool.h"

namespace {

Bytes fileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Made bytes, filler and lasting runs in many pieces (more than one gathered write holds, and
// more than the buffer holds) reach the file in order; lasting runs that follow on join.
TEST(ByteSinkTest, PiecesOfEveryKindReachTheFileInOrder) {
  TempDir dir;
  const std::string path = dir / "out";
  const Bytes lasting = noise(300000, 4);
  Bytes expected;
  OutputFile* file = createFile(path.c_str());
  ASSERT_NE(file, nullptr);
  std::uint8_t buffer[4096];
  ByteSink sink(file, buffer, sizeof buffer);
  std::size_t next = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::uint8_t made[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                  0x5A};
    ASSERT_TRUE(sink.put(made, sizeof made));
    expected.insert(expected.end(), made, made + sizeof made);
    const std::size_t run = static_cast<std::size_t>(i % 7) * 13;
    ASSERT_TRUE(sink.putLasting(lasting.data() + next, run));
    ASSERT_TRUE(sink.putLasting(lasting.data() + next + run, 5)); // joins the run before
    expected.insert(expected.end(), lasting.begin() + static_cast<std::ptrdiff_t>(next),
                    lasting.begin() + static_cast<std::ptrdiff_t>(next + run + 5));
    next += run + 5 + 1;
    if (i % 100 == 0) {
      ASSERT_TRUE(sink.fill(0xE5, 5000)); // more than the buffer
      expected.insert(expected.end(), 5000, 0xE5);
    }
  }
  ASSERT_TRUE(sink.putLasting(lasting.data(), lasting.size()));
  expected.insert(expected.end(), lasting.begin(), lasting.end());
  ASSERT_TRUE(sink.flush());
  ASSERT_TRUE(closeFile(file));
  EXPECT_EQ(fileContents(path), expected);
}

} // namespace
