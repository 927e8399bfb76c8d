// The image formats d88conv knows, their names and extensions, and what a file's content says
// it is.
//
// A file's content is tested in this order, the first match winning: NFD signature, IMD text,
// DIFC signature (DIM), the signatures of formats d88conv does not read (CPC DSK, Spectrum FDI,
// FDI 2.0, DIP, Atari ST DIM), an FDI header whose sizes agree with the file, a D88 chain that
// ends at the file's end. A file that matches none is taken as raw sectors.
#ifndef D88_CONV_IMAGEFORMAT_H
#define D88_CONV_IMAGEFORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class ImageFormat { Unknown, D88, Raw, Fdi, Dim, Nfd, Imd };

// "d88", "raw", "fdi", "dim", "nfd", "imd".
const char* formatName(ImageFormat format);
// The format of a name as above (case-insensitive); Unknown for none.
ImageFormat formatByName(const char* name);
// The format of a path's extension (case-insensitive); Unknown for none known.
ImageFormat formatByExtension(const char* path);
// True for the formats d88conv writes.
bool isWritable(ImageFormat format);

// What a file's content looks like.
struct ContentGuess {
  ImageFormat format;      // Raw when nothing else matched (also for the foreign formats)
  const char* description; // "an NFD r1 image", "a CPC DSK image" ...; "" for plain raw
  bool foreign;            // a format d88conv does not read
};

// Reads the start of `file` (of `fileSize` bytes) and says what it looks like. Signatures too
// short to trust alone count only where the extension's format (`byExtension`) shares them.
ContentGuess guessContent(std::FILE* file, std::int64_t fileSize, ImageFormat byExtension);

#endif
