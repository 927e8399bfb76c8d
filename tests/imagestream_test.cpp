#include "imagestream.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bytes.h"
#include "d88builder.h"
#include "d88image.h"
#include "runtool.h"

namespace {

// The descriptor this process holds open on `path`, or -1: the stream keeps its own.
int descriptorOf(const std::string& path) {
  char wanted[PATH_MAX];
  if (::realpath(path.c_str(), wanted) == nullptr) return -1;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int found = -1;
  while (dirent* item = ::readdir(folder)) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + item->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == wanted)
      found = std::atoi(item->d_name);
  }
  ::closedir(folder);
  return found;
}

Bytes readBytes(ImageStream& stream, std::int64_t from, std::int32_t length) {
  Bytes out(static_cast<std::size_t>(length));
  EXPECT_TRUE(stream.seekTo(from));
  out.resize(static_cast<std::size_t>(stream.read(out.data(), length)));
  return out;
}

TEST(ImageStreamTest, TheEndOfTheFileIsNoFailure) {
  TempDir dir;
  const Bytes file = noise(70000, 1); // more than one window
  ASSERT_TRUE(writeBytesToFile(dir / "image", file));
  ImageStream stream;
  ASSERT_TRUE(stream.open((dir / "image").c_str()));
  // A read across the window's end and the file's end comes back short.
  EXPECT_EQ(readBytes(stream, 60000, 20000), slice(file, 60000, 10000));
  EXPECT_EQ(readBytes(stream, 70000, 16), Bytes());
  EXPECT_EQ(readBytes(stream, 1000000, 16), Bytes());
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(readBytes(stream, 0, 16), slice(file, 0, 16));
}

TEST(ImageStreamTest, AFolderFailsAtItsFirstReadUntilClosed) {
  TempDir dir;
  ImageStream stream;
  ASSERT_TRUE(stream.open(dir.path().c_str())); // a POSIX host opens a folder for reading
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(readBytes(stream, 0, 16), Bytes());
  EXPECT_TRUE(stream.failed());
  stream.close();
  EXPECT_FALSE(stream.failed());
  EXPECT_FALSE(stream.isOpen());
}

TEST(ImageStreamTest, AfterAFailureEveryReadComesBackEmpty) {
  TempDir dir;
  const std::string path = dir / "image";
  const Bytes file = noise(200000, 2);
  ASSERT_TRUE(writeBytesToFile(path, file));
  ImageStream stream;
  ASSERT_TRUE(stream.open(path.c_str()));
  EXPECT_EQ(readBytes(stream, 0, 16), slice(file, 0, 16)); // the window from byte 0

  // A folder stands under the stream's descriptor for one read beyond the window, then the file
  // comes back: only the stream's own state can keep the later reads empty.
  const int descriptor = descriptorOf(path);
  ASSERT_GE(descriptor, 0);
  const int saved = ::dup(descriptor);
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  const bool ready = saved >= 0 && folder >= 0;
  const bool swapped = ready && ::dup2(folder, descriptor) == descriptor;
  const Bytes during = swapped ? readBytes(stream, 100000, 16) : Bytes(1, 0);
  const bool restored = !swapped || ::dup2(saved, descriptor) == descriptor;
  if (folder >= 0) ::close(folder);
  if (saved >= 0) ::close(saved);
  ASSERT_TRUE(ready && swapped && restored) << "the descriptors could not be swapped";
  EXPECT_EQ(during, Bytes());
  EXPECT_TRUE(stream.failed());

  EXPECT_EQ(readBytes(stream, 0, 16), Bytes()); // the window held these bytes before
  EXPECT_EQ(readBytes(stream, 100000, 16), Bytes());
  EXPECT_TRUE(stream.failed());

  ASSERT_TRUE(stream.open(path.c_str()));
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(readBytes(stream, 100000, 16), slice(file, 100000, 16));
}

TEST(ImageStreamTest, AMappedStretchReadsAsTheFileAndEndsWhereTheFileDid) {
  TempDir dir;
  const std::string path = dir / "image";
  const Bytes file = noise(200000, 3);
  ASSERT_TRUE(writeBytesToFile(path, file));
  ImageStream stream;
  ASSERT_TRUE(stream.open(path.c_str()));
  EXPECT_FALSE(stream.mapAhead(200000, 16));  // nothing of the file there
  ASSERT_TRUE(stream.mapAhead(5000, 100000)); // from inside a page
  const std::uint8_t* view = stream.mappedView(5000, 100000);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Bytes(view, view + 100000), slice(file, 5000, 100000));
  EXPECT_EQ(stream.mappedView(4999, 1), nullptr);
  EXPECT_EQ(stream.mappedView(5000, 100001), nullptr);
  // Reads across either end of the mapping go on through the window.
  EXPECT_EQ(readBytes(stream, 4000, 2000), slice(file, 4000, 2000));
  EXPECT_EQ(readBytes(stream, 104000, 2000), slice(file, 104000, 2000));
  std::uint8_t at[16] = {};
  EXPECT_EQ(stream.readAt(90000, at, 16), 16);
  EXPECT_EQ(Bytes(at, at + 16), slice(file, 90000, 16));

  // No more is mapped than the file holds.
  ASSERT_TRUE(stream.mapAhead(150000, 100000));
  EXPECT_NE(stream.mappedView(150000, 50000), nullptr);
  EXPECT_EQ(stream.mappedView(150000, 50001), nullptr);
  EXPECT_EQ(stream.mappedView(5000, 16), nullptr); // the stretch before is let go
  EXPECT_FALSE(stream.failed());

  // A file cut short while mapped: its lost bytes cannot end the program, and the stream fails.
  ASSERT_TRUE(stream.mapAhead(0, 200000));
  ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
  const std::uint8_t* lost = stream.mappedView(100000, 16);
  ASSERT_NE(lost, nullptr);
  volatile std::uint8_t byte = lost[0]; // a bus error, answered by the host layer
  (void)byte;
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(stream.mappedView(0, 16), nullptr);
  EXPECT_EQ(readBytes(stream, 0, 16), Bytes());
  EXPECT_FALSE(stream.mapAhead(0, 1000)); // the failure lasts until the file is closed
  EXPECT_TRUE(stream.failed());
  ASSERT_TRUE(stream.open(path.c_str()));
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(readBytes(stream, 0, 16), slice(file, 0, 16));
}

TEST(ImageStreamTest, TheReaderTellsTheFailureOfItsStream) {
  TempDir dir;
  const std::string path = dir / "image.d88";
  D88Disk disk;
  disk.name = "DISK";
  ASSERT_TRUE(writeBytesToFile(path, buildD88({disk})));
  D88Image image;
  ASSERT_TRUE(image.open(dir.path().c_str())); // the scan's first read fails
  EXPECT_TRUE(image.readFailed());
  EXPECT_EQ(image.diskCount(), 0);
  ASSERT_TRUE(image.open(path.c_str()));
  EXPECT_FALSE(image.readFailed());
  EXPECT_EQ(image.diskCount(), 1);
  ASSERT_TRUE(image.open(dir.path().c_str()));
  EXPECT_TRUE(image.readFailed());
  ASSERT_TRUE(image.open(nullptr)); // closing clears it
  EXPECT_FALSE(image.readFailed());
}

} // namespace
