// Little-endian reads and writes of the console's words, bounds-checked: every
// file the tools read comes from outside and may be cut short.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/tools/tool_error.h"

namespace prx {

using Bytes = std::vector<std::uint8_t>;

// Subtracting, rather than adding offset and size, avoids wraparound with huge values; the first
// test keeps the subtraction from going below zero. With 10 bytes, offset 8 and size 4, 8 <= 10
// holds but 4 <= 2 does not. An empty range exactly at the end fits.
inline bool fits(const Bytes& bytes, std::uint64_t offset, std::uint64_t size) {
  return offset <= bytes.size() && size <= bytes.size() - offset;
}

inline void requireRange(const Bytes& bytes, std::uint64_t offset, std::uint64_t size,
                         const char* what) {
  if (!fits(bytes, offset, size)) {
    throw ToolError(std::string(what) + " lies outside the file (offset " + hex32(offset) +
                    ", size " + hex32(size) + ")");
  }
}

inline std::uint16_t read16(const Bytes& bytes, std::uint64_t offset) {
  requireRange(bytes, offset, 2, "a 16-bit field");
  // The low byte comes first: 34 12 reads as 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t read32(const Bytes& bytes, std::uint64_t offset) {
  requireRange(bytes, offset, 4, "a 32-bit field");
  // Each byte is widened to unsigned before shifting; as a promoted int, a top byte of 0x80 or
  // more would shift into the sign bit.
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Overwrites in place and never grows the vector, so the field must already exist; append16 is the
// one that extends it.
inline void write16(Bytes& bytes, std::uint64_t offset, std::uint16_t value) {
  requireRange(bytes, offset, 2, "a 16-bit field");
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write32(Bytes& bytes, std::uint64_t offset, std::uint32_t value) {
  requireRange(bytes, offset, 4, "a 32-bit field");
  for (int i = 0; i < 4; ++i) {
    // Step i stores bits 8*i to 8*i+7, so 0x11223344 becomes 44 33 22 11.
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline void append16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// A NUL-terminated string inside [offset, limit); fails when it runs past.
std::string readCString(const Bytes& bytes, std::uint64_t offset, std::uint64_t limit,
                        const char* what);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace prx
