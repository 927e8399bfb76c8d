// ByteSink: the bytes a writer makes, handed to the output file in a few large writes rather
// than record by record.
//
// Bytes made on the way (record headers, filler) are gathered in a buffer. Bytes that stay
// where they are until the next flush (a disk's sector data in memory, or read in place from the
// input) can be given by address instead: they are written from where they lie, beside the
// gathered ones, in one call into the system for many pieces, so that a disk's data reach the
// file without being copied on the way. A run that follows on from the last piece joins it.
#ifndef D88_CONV_BYTESINK_H
#define D88_CONV_BYTESINK_H

#include <cstddef>
#include <cstdint>

#include "hostfs.h"

class ByteSink {
public:
  // Writes to `file` (kept by the caller) through `buffer` of `capacity` bytes.
  ByteSink(OutputFile* file, std::uint8_t* buffer, std::size_t capacity)
      : out(file), data(buffer), size(capacity), used(0), failed(false), pieceCount(0), pieces() {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Appends `length` bytes (copied at once), or `length` copies of `byte`. False once a write
  // has failed.
  bool put(const std::uint8_t* bytes, std::size_t length);
  bool fill(std::uint8_t byte, std::size_t length);
  // Appends `length` bytes that stay unchanged until the next flush.
  bool putLasting(const std::uint8_t* bytes, std::size_t length);
  // Writes out what is held; false when this or an earlier write failed.
  bool flush();

private:
  static constexpr std::size_t kMaxPieces = 1024;
  // Room for at least one byte in the buffer and one more piece, writing out what is held when
  // there is none; false when a write fails.
  bool makeRoom();
  // Appends a piece, joining it to the last one where it follows on from it.
  void addPiece(const std::uint8_t* bytes, std::size_t length);

  OutputFile* out;
  std::uint8_t* data;
  std::size_t size;
  std::size_t used;
  bool failed;
  std::size_t pieceCount;
  BytePiece pieces[kMaxPieces]; // what is held, in order: runs of the buffer and lasting runs
};

#endif
