// Names from the disks, shown as text. The disks store them as Shift-JIS (code page 932) bytes;
// d88info shows them in the terminal's character set and gives them to scripts as UTF-8 with
// their raw bytes beside.
#ifndef D88_INFO_NAMETEXT_H
#define D88_INFO_NAMETEXT_H

#include <cstdio>
#include <string>

enum class Charset {
  Utf8,     // the locale's character set is UTF-8: names are decoded from Shift-JIS
  ShiftJis, // the terminal reads Shift-JIS (a Japanese locale; on Windows a file or a pipe)
  Ascii,    // anything else: bytes beyond ASCII are escaped
};

// The character set of the terminal, from the locale (LC_CTYPE) the program runs under. On
// Windows a console is written UTF-8 (converted to wide characters on the way), anything else
// Shift-JIS as stored.
Charset terminalCharset();

// True when `out` is a terminal that shows ANSI colours (on Windows, a console that takes them
// once asked to).
bool showsColour(std::FILE* out);

// `raw` for the terminal: bytes that do not decode, and control bytes, as \xNN; a backslash as
// \\ so that no escape is ambiguous.
std::string displayName(const std::string& raw, Charset charset);
// The same, appended to `out`.
void appendDisplayName(std::string& out, const std::string& raw, Charset charset);

// A host path as given on the command line, for the terminal. It is in the host's own character
// set already: what that set can show passes as it is (valid UTF-8 under a UTF-8 locale, ASCII
// under any other, every byte on Windows), anything else and control bytes as \xNN.
std::string displayPath(const std::string& path, Charset charset);

// `raw` decoded from Shift-JIS to UTF-8, each byte that does not decode as U+FFFD.
std::string utf8Name(const std::string& raw);
void appendUtf8Name(std::string& out, const std::string& raw);

// `raw` as lower-case hexadecimal, two digits a byte.
std::string hexBytes(const std::string& raw);
void appendHexBytes(std::string& out, const std::string& raw);

// Readies the host's Shift-JIS decoder (the C library's iconv with "CP932" on POSIX hosts);
// false when the host has none, and then names cannot be decoded: a program that must decode
// them says so rather than show every character as undecodable. One implementation per host
// family, as is the next.
bool readyShiftJisDecoder();

// Decodes one character of `length` bytes (1 or 2) of Shift-JIS into UTF-8, appended to `out`;
// false when it does not decode.
bool decodeShiftJisCharacter(const unsigned char* bytes, int length, std::string& out);

#endif
