/*
 * Keeps output as an ordered list of pieces, each pointing either into the caller's buffer or at
 * bytes the caller keeps, and hands the whole list to writePieces when the buffer or the piece
 * table is full, or on flush. Once a write fails, failed stays set and every later call returns
 * false.
 */
#include "bytesink.h"

#include <cstring>

// Needs one free buffer byte and one free piece slot; otherwise everything held is written and
// both counts reset to zero.
bool ByteSink::makeRoom() {
  if (used < size && pieceCount < kMaxPieces) return !failed;
  return flush();
}

void ByteSink::addPiece(const std::uint8_t* bytes, std::size_t length) {
  if (pieceCount > 0) {
    BytePiece& last = pieces[pieceCount - 1];
    // Successive copies land in adjacent buffer bytes, so they merge into one piece instead of
    // taking a slot each.
    if (last.bytes + last.length == bytes) {
      last.length += length;
      return;
    }
  }
  pieces[pieceCount++] = BytePiece{bytes, length};
}

bool ByteSink::put(const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    if (!makeRoom()) return false;
    const std::size_t chunk = length < size - used ? length : size - used;
    std::memcpy(data + used, bytes, chunk);
    addPiece(data + used, chunk);
    used += chunk;
    bytes += chunk;
    length -= chunk;
  }
  return !failed;
}

bool ByteSink::fill(std::uint8_t byte, std::size_t length) {
  while (length > 0) {
    if (!makeRoom()) return false;
    const std::size_t chunk = length < size - used ? length : size - used;
    std::memset(data + used, byte, chunk);
    addPiece(data + used, chunk);
    used += chunk;
    length -= chunk;
  }
  return !failed;
}

// Only the address is kept, so the bytes must stay valid and unchanged until the next flush.
bool ByteSink::putLasting(const std::uint8_t* bytes, std::size_t length) {
  if (length == 0) return !failed;
  if (!makeRoom()) return false;
  addPiece(bytes, length);
  return true;
}

bool ByteSink::flush() {
  if (!failed && pieceCount > 0 && !writePieces(out, pieces, pieceCount)) failed = true;
  pieceCount = 0;
  used = 0;
  return !failed;
}
