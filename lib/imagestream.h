// ImageStream: the image file as the reader walks it, through a read-ahead window.
//
// Walking a track goes forward from its first record, and every search walks the track again
// from there. The stream reads the file in windows of 64 KiB that start on a 32 KiB boundary at
// or before the last place sought, so a track of up to 32 KiB stays in one window however often
// it is walked again, and the walk costs no call to the system. A caller may lend a larger
// window and load a stretch of the file into it at once (readAhead). Seeking and skipping only move
// the position; a read past the end of the file comes back short.
//
// The end of the file and a failure of the host are told apart: a read or seek of the file that
// the system refuses (an I/O error of the medium, say) sets a lasting error state, and from then
// on every read comes back empty, so that nothing is made of bytes that were never read.
//
// A stretch of the file may be mapped instead (mapAhead): reads there copy from the mapping and
// views of it can be handed out, with no copy at all. The mapping covers no more than the file
// held when it was made. Should the file shrink while mapped, the bytes lost read as zeros and
// the stream counts as failed, as for any read the system refuses.
#ifndef D88_IMAGESTREAM_H
#define D88_IMAGESTREAM_H

#include <cstdint>
#include <cstdio>

#include "hostfs.h"

class ImageStream {
public:
  ImageStream();
  // Closes the file if one is open.
  ~ImageStream();
  ImageStream(const ImageStream&) = delete;
  ImageStream& operator=(const ImageStream&) = delete;

  // Opens `path` read-only in binary mode, closing a file that was open; false when it cannot be
  // opened (no file is open then).
  bool open(const char* path);
  void close();
  bool isOpen() const { return file != nullptr; }
  // True once a read or seek of the open file has failed; cleared when the file is closed.
  bool failed() const { return hostFailed || (mapped.bytes != nullptr && mappingLost()); }

  // Moves to `offset` bytes from the start of the file; the next read starts there. False for
  // a negative position, which no read can start at.
  bool seekTo(std::int64_t offset);
  // Moves `length` bytes forward. Past the end of the file the next read comes back short.
  void skip(std::int32_t length);
  // Copies up to `length` bytes from the position on into dest and moves past them. Yields the
  // number of bytes copied: `length`, or fewer where the file ends.
  std::int32_t read(std::uint8_t* dest, std::int32_t length);
  // Copies up to `length` bytes from `offset` on into dest without moving the window: from the
  // window where it holds them, else straight from the file. For reads far apart, such as the
  // disk headers of a scan, that would each load a window to use a few bytes of it. Yields the
  // bytes copied.
  std::int32_t readAt(std::int64_t offset, std::uint8_t* dest, std::int32_t length);
  // Where the next read starts.
  std::int64_t tell() const { return position; }
  // Size of the open file in bytes; -1 when none is open or the host cannot tell.
  std::int64_t size() const;

  // Reads ahead through `buffer` of `bytes` bytes (at least 64 KiB, kept by the caller) instead
  // of the stream's own window.
  void useWindow(std::uint8_t* buffer, std::int32_t bytes);
  // How much of the file a read outside the window loads: 64 KiB, or less (at least 4 KiB, a
  // power of two) for a walk that only peeks here and there, such as one track of each disk.
  void setFillSize(std::int32_t bytes) { fillSize = bytes; }
  // Loads the window with the file from `start` on, as much of `length` bytes as it holds, so
  // that reads there need no call to the system. What the window already holds of them is kept
  // rather than read again.
  void readAhead(std::int64_t start, std::int64_t length);
  // Maps the file from `start` on, as much of `length` bytes as it holds, in place of the stretch
  // mapped before; reads there are served from the mapping. False, with nothing mapped, where the
  // host cannot map it: reads then go through the window as before.
  bool mapAhead(std::int64_t start, std::int64_t length);
  // The `length` bytes from `offset` on where the mapping holds them all, else null. The view
  // lasts until the next mapAhead or close.
  const std::uint8_t* mappedView(std::int64_t offset, std::int64_t length) const;

private:
  // Loads the window that holds the position; false when the position lies at or past the end
  // of the file.
  bool fillWindow();
  // Makes the window hold up to `length` bytes of the file from `start` on; false when the
  // system fails to seek or read.
  bool load(std::int64_t start, std::int32_t length);

  static constexpr std::int32_t kOwnWindowSize = 65536;
  std::FILE* file;
  std::int64_t position;     // where the next read starts
  std::int64_t anchor;       // the last position sought; -1 before the first seek
  std::int64_t windowStart;  // file offset of window[0]; -1 when it holds nothing
  std::int32_t windowLength; // bytes of the file in the window
  bool hostFailed;
  std::uint8_t* window;
  std::int32_t windowSize;
  std::int32_t fillSize;
  MappedBytes mapped;
  std::int64_t mappedStart; // file offset of mapped.bytes[0]
  std::uint8_t ownWindow[kOwnWindowSize];
};

#endif
