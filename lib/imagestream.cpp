#include "imagestream.h"

#include <cstring>

#include "hostfs.h"

ImageStream::ImageStream()
    : file(nullptr), position(0), anchor(-1), windowStart(-1), windowLength(0), hostFailed(false),
      window(ownWindow), windowSize(kOwnWindowSize), ownWindow() {}

ImageStream::~ImageStream() { close(); }

bool ImageStream::open(const char* path) {
  close();
  file = openForReading(path);
  if (file == nullptr) return false;
  // The window is the buffer: the file stream reads straight into it.
  (void)std::setvbuf(file, nullptr, _IONBF, 0);
  position = 0;
  anchor = -1;
  return true;
}

void ImageStream::close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  hostFailed = false;
  windowStart = -1;
  windowLength = 0;
}

bool ImageStream::seekTo(std::int64_t where) {
  position = where;
  anchor = where;
  return where >= 0;
}

void ImageStream::skip(std::int32_t length) { position += length; }

bool ImageStream::fillWindow() {
  // Windows start on half-window boundaries, at or before the last place sought (a track's first
  // record) while the read is still within a window's reach of it: a track of up to half a window
  // then stays in one window however often it is walked again.
  const std::int64_t step = windowSize / 2;
  std::int64_t start = position - position % step;
  const std::int64_t anchorStart = anchor - anchor % step;
  if (anchor >= 0 && anchor <= position && position < anchorStart + windowSize) {
    start = anchorStart;
  }
  windowStart = -1;
  windowLength = 0;
  if (file == nullptr || hostFailed || position < 0) return false;
  if (!seekFile(file, start)) {
    hostFailed = true;
    return false;
  }
  const std::size_t got = std::fread(window, 1, static_cast<std::size_t>(windowSize), file);
  if (std::ferror(file) != 0) {
    // Bytes that came before the failure are not trusted either: the read as a whole failed.
    hostFailed = true;
    return false;
  }
  windowLength = static_cast<std::int32_t>(got);
  windowStart = start;
  return position < windowStart + windowLength;
}

std::int32_t ImageStream::read(std::uint8_t* dest, std::int32_t length) {
  std::int32_t got = 0;
  while (got < length) {
    const bool inWindow =
        windowStart >= 0 && position >= windowStart && position < windowStart + windowLength;
    if (!inWindow && !fillWindow()) break; // the end of the file
    const std::int64_t available = windowStart + windowLength - position;
    const std::int32_t chunk =
        available < length - got ? static_cast<std::int32_t>(available) : length - got;
    std::memcpy(dest + got, window + (position - windowStart), static_cast<std::size_t>(chunk));
    got += chunk;
    position += chunk;
  }
  return got;
}

std::int64_t ImageStream::size() const { return file != nullptr ? fileSizeOf(file) : -1; }

void ImageStream::useWindow(std::uint8_t* buffer, std::int32_t bytes) {
  window = buffer;
  windowSize = bytes;
  windowStart = -1;
  windowLength = 0;
}
