#include "imagestream.h"

#include <cstring>

#include "hostfs.h"

ImageStream::ImageStream()
    : file(nullptr), position(0), anchor(-1), windowStart(-1), windowLength(0), hostFailed(false),
      window(ownWindow), windowSize(kOwnWindowSize),
      fillSize(kOwnWindowSize), mapped{nullptr, 0, nullptr, 0}, mappedStart(0), ownWindow() {}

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
  unmapFileBytes(mapped);
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  hostFailed = false;
  windowStart = -1;
  windowLength = 0;
}

bool ImageStream::seekTo(std::int64_t offset) {
  position = offset;
  anchor = offset;
  return offset >= 0;
}

void ImageStream::skip(std::int32_t length) { position += length; }

bool ImageStream::fillWindow() {
  // Windows start on half-window boundaries, at or before the last place sought (a track's first
  // record) while the read is still within a window's reach of it: a track of up to half a window
  // then stays in one window however often it is walked again.
  // A lent window larger than the fill size is filled whole only by readAhead: a walk that jumps
  // about the file reads no more than it would through the stream's own window.
  const std::int64_t step = fillSize / 2;
  std::int64_t start = position - position % step;
  const std::int64_t anchorStart = anchor - anchor % step;
  if (anchor >= 0 && anchor <= position && position < anchorStart + fillSize) {
    start = anchorStart;
  }
  if (file == nullptr || failed() || position < 0) {
    windowStart = -1;
    windowLength = 0;
    return false;
  }
  if (!load(start, fillSize)) return false;
  return position < windowStart + windowLength;
}

std::int32_t ImageStream::read(std::uint8_t* dest, std::int32_t length) {
  std::int32_t got = 0;
  while (got < length) {
    const std::uint8_t* view = mappedView(position, 1);
    if (view != nullptr) {
      const std::int64_t available = mappedStart + mapped.length - position;
      const std::int32_t chunk =
          available < length - got ? static_cast<std::int32_t>(available) : length - got;
      std::memcpy(dest + got, view, static_cast<std::size_t>(chunk));
      got += chunk;
      position += chunk;
      continue;
    }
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

std::int32_t ImageStream::readAt(std::int64_t offset, std::uint8_t* dest, std::int32_t length) {
  if (file == nullptr || failed() || offset < 0 || length <= 0) return 0;
  const std::uint8_t* view = mappedView(offset, length);
  if (view != nullptr) {
    std::memcpy(dest, view, static_cast<std::size_t>(length));
    return length;
  }
  if (windowStart >= 0 && offset >= windowStart && offset + length <= windowStart + windowLength) {
    std::memcpy(dest, window + (offset - windowStart), static_cast<std::size_t>(length));
    return length;
  }
  if (!seekFile(file, offset)) {
    hostFailed = true;
    return 0;
  }
  const std::size_t got = std::fread(dest, 1, static_cast<std::size_t>(length), file);
  if (std::ferror(file) != 0) {
    hostFailed = true;
    return 0;
  }
  return static_cast<std::int32_t>(got);
}

std::int64_t ImageStream::size() const { return file != nullptr ? fileSizeOf(file) : -1; }

void ImageStream::useWindow(std::uint8_t* buffer, std::int32_t bytes) {
  window = buffer;
  windowSize = bytes;
  windowStart = -1;
  windowLength = 0;
}

void ImageStream::readAhead(std::int64_t start, std::int64_t length) {
  if (file == nullptr || failed() || start < 0 || length <= 0) return;
  const std::int64_t wanted = length < windowSize ? length : windowSize;
  if (windowStart >= 0 && windowStart <= start && start + wanted <= windowStart + windowLength)
    return;
  (void)load(start, static_cast<std::int32_t>(wanted));
}

bool ImageStream::mapAhead(std::int64_t start, std::int64_t length) {
  // A mapping found short before it is let go leaves the stream failed.
  if (failed()) hostFailed = true;
  unmapFileBytes(mapped);
  if (file == nullptr || hostFailed) return false;
  if (!mapFileBytes(file, start, length, mapped)) return false;
  mappedStart = start;
  return true;
}

const std::uint8_t* ImageStream::mappedView(std::int64_t offset, std::int64_t length) const {
  if (mapped.bytes == nullptr || mappingLost() || offset < mappedStart || length < 0 ||
      offset - mappedStart > mapped.length - length)
    return nullptr;
  return mapped.bytes + (offset - mappedStart);
}

bool ImageStream::load(std::int64_t start, std::int32_t length) {
  // Bytes the window already holds from `start` on move to its front instead of being read
  // again: a walk that goes on forward reads each byte of the file once.
  const std::int64_t held = windowStart >= 0 ? windowStart + windowLength : -1;
  std::int32_t kept = 0;
  if (windowStart >= 0 && windowStart <= start && start < held) {
    kept = static_cast<std::int32_t>(held - start < length ? held - start : length);
    std::memmove(window, window + (start - windowStart), static_cast<std::size_t>(kept));
  }
  windowStart = -1;
  windowLength = 0;
  std::size_t got = 0;
  if (kept < length) {
    if (!seekFile(file, start + kept)) {
      hostFailed = true;
      return false;
    }
    got = std::fread(window + kept, 1, static_cast<std::size_t>(length - kept), file);
    if (std::ferror(file) != 0) {
      // Bytes that came before the failure are not trusted either: the read as a whole failed.
      hostFailed = true;
      return false;
    }
  }
  windowStart = start;
  windowLength = kept + static_cast<std::int32_t>(got);
  return true;
}
