// The 8.3 name of a blank-padded directory entry, shared by DOS-style and CP/M-style entries.
//
// The rule, the one place it is written down: the base name runs up to its first blank (all
// eight bytes when there is none); when the first extension byte is not a blank, "." and the
// extension up to its first blank follow. A blank ends a field where it first stands, so "AB CD"
// gives "AB", and an extension " X " gives no extension at all. Only the blank ends a field:
// every other byte is copied unchanged (no case change, no character-set conversion, Shift-JIS
// double-byte characters pass as their bytes), and a zero byte, copied like the others, ends the
// name where it stands since the result is a zero-terminated string.
#ifndef D88_PADDEDNAME_H
#define D88_PADDEDNAME_H

#include <cstdint>

// Writes the name by the rule above and a terminating zero: at most 13 bytes into `out`.
void paddedName(const std::uint8_t (&base)[8], const std::uint8_t (&ext)[3], char* out);

#endif
