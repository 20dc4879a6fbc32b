// Little-endian fields of the file formats (WAV headers, state files), read
// and written byte by byte so that the host's own order never matters.
#pragma once

#include <cstdint>

inline std::uint32_t readLe16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t readLe32(const unsigned char* p) {
  return readLe16(p) | readLe16(p + 2) << 16;
}
inline void writeLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void writeLe32(unsigned char* p, std::uint32_t v) {
  writeLe16(p, v);
  writeLe16(p + 2, v >> 16);
}
