// The host as the tools use it: the rule that makes a stored name safe to create, and the few
// host calls (binary console streams, open the image, make and enter a folder,
// create-write-close, set a file's times). This and its two implementations, hostfs_posix.cpp
// and hostfs_windows.cpp, are the only places that know POSIX from Windows spellings.
//
// Names are raw bytes (Shift-JIS on the disks): no case change and no character-set conversion
// on POSIX hosts. On Windows every file and folder is made through the wide-character calls, the
// name converted from code page 932 as a Japanese system converts it for its narrow calls, so that
// every system, whatever its own code page, gets the names a Japanese one gets.
#ifndef D88_HOSTFS_H
#define D88_HOSTFS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// Arguments checked against a printf format; mingw-w64's printf is the GNU one.
#if defined(__MINGW32__)
#define D88_PRINTF_LIKE(formatIndex, firstArgument)                                                \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define D88_PRINTF_LIKE(formatIndex, firstArgument)                                                \
  __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// Copies the zero-terminated `stored` name into `host` (room for strlen(stored) + 1 bytes) with
// every byte that would lead the name out of the folder it is written to replaced by "_": "/"
// everywhere (Shift-JIS trail bytes are never 0x2F, so double-byte characters survive); on
// Windows also "\" where it is not the second byte of a double-byte character, and ":", which
// would name a drive or a stream there.
void hostFileName(const char* stored, char* host);

// True when the host refuses to create a file of this name (as hostFileName made it) in a
// folder: an empty name, "." and "..", and on Windows any name that leaves no character once the
// dots and blanks that end it are dropped, and a device name such as CON or NUL.TXT.
bool hostRefusesName(const char* name);

// Copies `name` into `key` (room for strlen(name) + 1 bytes) as the host files it: two names
// with one key are one file. The bytes themselves; on Windows the name as Windows files it (its
// wide characters, without the dots and blanks that end it), every letter in upper case, back in
// code page 932.
void hostNameKey(const char* name, char* key);

// Makes standard output and standard error write bytes as they are (on Windows they would turn
// "\n" into "\r\n").
void prepareConsoleStreams();

// The programs' text on standard output and standard error (`stream`): Shift-JIS bytes, or UTF-8
// once useUtf8Text was called. A Windows console gets the characters the bytes stand for, written
// as wide characters, so that they read right whatever the console's code page; a file, a pipe,
// and every stream on a POSIX host, gets the bytes as they are.
void writeText(std::FILE* stream, const char* text, std::size_t size);
void printTextList(std::FILE* stream, const char* format, std::va_list arguments);
// printf and fputs through writeText.
void printText(std::FILE* stream, const char* format, ...) D88_PRINTF_LIKE(2, 3);
void putText(const char* text, std::FILE* stream);
// Writes a record (a line of a report) of `size` bytes as writeText does, but, to standard output
// or standard error, in one piece: after what the stream holds, with one call into the system, so
// that the records of several processes writing to one file (xargs -P) never interleave.
void writeRecord(std::FILE* stream, const char* text, std::size_t size);
// From here on the text written is UTF-8 (d88info's reports on a console, and its JSON).
void useUtf8Text();
// True when text could not be written to `stream` (by the C library or to the console).
bool textFailed(std::FILE* stream);
// True when `stream` is a Windows console; never on a POSIX host, whose terminal reads bytes.
bool writesToConsole(std::FILE* stream);

// Opens `path` for binary reading; null when it cannot be opened.
std::FILE* openForReading(const char* path);
// Size of the open file in bytes; -1 when the host cannot tell.
std::int64_t fileSizeOf(std::FILE* file);
// Sets the stream's position to `position` bytes from the start; false when it cannot.
bool seekFile(std::FILE* file, std::int64_t position);

// A stretch of an open file mapped into memory for reading, so that its bytes are read where
// the system keeps them rather than copied out (d88conv maps each disk of its input so). At most
// one is mapped at a time. Should the file shrink while mapped, the part lost reads as zeros
// rather than ending the program, and mappingLost tells of it from then on.
struct MappedBytes {
  const std::uint8_t* bytes; // the first byte asked for; null when nothing is mapped
  std::int64_t length;
  void* base; // the mapping as the host made it, from a page boundary
  std::size_t baseLength;
};
// Maps `length` bytes of `file` from `offset` on, no more than the file holds now, unmapping
// what `mapped` held. False, with nothing mapped, when the host cannot (or does not) map files,
// the file holds nothing there, or the stretch would pass the file's measured size.
bool mapFileBytes(std::FILE* file, std::int64_t offset, std::int64_t length, MappedBytes& mapped);
void unmapFileBytes(MappedBytes& mapped);
// True once the mapped file was found shorter than mapped: bytes read from it since are zeros.
// Cleared by the next mapFileBytes.
bool mappingLost();

// Creates a folder by relative name; whether it was made (it may exist already) is not told.
void makeFolder(const char* name);
// Changes the current directory to `name`; false when it cannot be entered.
bool enterFolder(const char* name);
// Changes the current directory back to the parent.
bool leaveFolder();

// An output file: a buffered stream of our own, so that nothing is allocated per file. Its buffer
// has the size the host suggests for the file (4096 bytes on most; 64 KiB on Windows, which
// suggests none) and fills before it is written out, as the C library's streams do, so a failing
// device shows at the same write. Only one is open at a time.
struct OutputFile;

// Creates or truncates `path` for binary writing; null when it cannot be created (on Windows also
// for a device name such as CON or NUL.TXT, which would not be a file at all) or when another
// output file is still open.
OutputFile* createFile(const char* path);
// Writes `size` bytes; false when the stream reports an error afterwards.
bool writeBytes(OutputFile* file, const std::uint8_t* data, std::size_t size);
// A run of bytes to write, where they lie.
struct BytePiece {
  const std::uint8_t* bytes;
  std::size_t length;
};
// Writes the `count` pieces in order, after what the file holds buffered, with as few calls into
// the system as the host allows (one for up to 1024 pieces on POSIX hosts), so that bytes
// scattered in memory reach the file without being gathered first. False as writeBytes.
bool writePieces(OutputFile* file, const BytePiece* pieces, std::size_t count);
// Closes the file; false when buffered data could not be written out or an earlier write failed.
bool closeFile(OutputFile* file);
// Creates `path`, writes `size` bytes in one write and closes it. False when any step failed;
// nothing is written through a file that did not open.
bool writeWholeFile(const char* path, const std::uint8_t* data, std::size_t size);

// Sets the last-access and last-modification times of `path` to `stamp`. A stamp of -1 (a
// failed conversion) leaves the times as writing gave them. The outcome is not told.
void setFileTimes(const char* path, std::time_t stamp);

// For programs that replace files whole (d88conv): whether a name is taken, and the rename that
// puts a finished file in place.
//
// True when something (a file, folder or device) exists at `path`, or the host cannot tell.
bool pathExists(const char* path);
// Renames the file `from` to `to`, replacing a file of that name; false when it cannot.
bool replaceFile(const char* from, const char* to);
// Removes the file `path`; whether it was removed is not told.
void removeFile(const char* path);

#endif
