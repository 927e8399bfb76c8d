// Little-endian numbers as the image formats d88conv writes store them.
#ifndef D88_CONV_PUTBYTES_H
#define D88_CONV_PUTBYTES_H

#include <cstdint>

inline void putLe16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putLe32(std::uint8_t* p, std::uint32_t value) {
  putLe16(p, value);
  putLe16(p + 2, value >> 16);
}

#endif
