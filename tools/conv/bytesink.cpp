#include "bytesink.h"

#include <cstring>

bool ByteSink::copyIn(const std::uint8_t* bytes, std::size_t length) {
  while (length > 0 && !failed) {
    if (used == size && !flushBuffer()) break;
    const std::size_t chunk = length < size - used ? length : size - used;
    std::memcpy(data + used, bytes, chunk);
    used += chunk;
    bytes += chunk;
    length -= chunk;
  }
  return !failed;
}

bool ByteSink::settleSpan() {
  if (span == nullptr) return !failed;
  const std::uint8_t* bytes = span;
  const std::size_t length = spanLength;
  span = nullptr;
  spanLength = 0;
  if (length < kDirectRun) return copyIn(bytes, length);
  if (!flushBuffer()) return false;
  if (!writeBytes(out, bytes, length)) failed = true;
  return !failed;
}

bool ByteSink::flushBuffer() {
  if (!failed && used > 0 && !writeBytes(out, data, used)) failed = true;
  used = 0;
  return !failed;
}

bool ByteSink::put(const std::uint8_t* bytes, std::size_t length) {
  return settleSpan() && copyIn(bytes, length);
}

bool ByteSink::putLasting(const std::uint8_t* bytes, std::size_t length) {
  if (span != nullptr && bytes == span + spanLength) {
    spanLength += length;
    return !failed;
  }
  if (!settleSpan()) return false;
  span = bytes;
  spanLength = length;
  return true;
}

bool ByteSink::fill(std::uint8_t byte, std::size_t length) {
  if (!settleSpan()) return false;
  while (length > 0 && !failed) {
    if (used == size && !flushBuffer()) break;
    const std::size_t chunk = length < size - used ? length : size - used;
    std::memset(data + used, byte, chunk);
    used += chunk;
    length -= chunk;
  }
  return !failed;
}

bool ByteSink::flush() { return settleSpan() && flushBuffer(); }
