// Deterministic sources that look like pieces of a game's memory, small
// enough for unit tests.
#pragma once
#include <cstdint>
#include <vector>

namespace test_data {

using Bytes = std::vector<std::uint8_t>;

// GameLike has no pattern of its own: make() swaps it for one of the others, chunk by chunk.
enum class Kind { Zeros, Random, Code, Texture, Text, GameLike };

// Xorshift step that advances the caller's state in place. A zero state would stay zero forever,
// which is why make() sets the seed's low bit; seeds 4 and 5 therefore give the same bytes.
inline std::uint32_t nextRandom(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

inline Bytes make(Kind kind, std::size_t size, std::uint32_t seed = 0x1234567u) {
  Bytes out(size);
  std::uint32_t state = seed | 1;
  std::uint16_t pixel = 0x7c1f;
  for (std::size_t i = 0; i < size; ++i) {
    // Game-like memory changes kind every 512 bytes.
    Kind here = kind;
    if (kind == Kind::GameLike) {
      // The chunk number alone picks the kind, so the layout is the same for every seed. Chunk 1
      // gives 0x9e3779b1, top byte 158, 158 % 6 = 2: Code.
      const std::uint32_t page = static_cast<std::uint32_t>(i >> 9) * 2654435761u;
      static constexpr Kind kinds[] = {Kind::Zeros, Kind::Zeros, Kind::Code,
                                       Kind::Texture, Kind::Text, Kind::Random};
      here = kinds[(page >> 24) % 6];
    }
    switch (here) {
      case Kind::Zeros:
        out[i] = 0;
        break;
      case Kind::Random:
        out[i] = static_cast<std::uint8_t>(nextRandom(state) >> 24);
        break;
      case Kind::Code: {
        // Words of a few opcodes with varied registers and immediates.
        if ((i & 3) == 0) {
          static constexpr std::uint32_t ops[] = {0x27bd0000, 0x8fa40000, 0xafbf0000, 0x0c000000,
                                                  0x24020000, 0x00000000, 0x03e00008};
          const std::uint32_t r = nextRandom(state);
          std::uint32_t word = ops[r % 7] | ((r >> 8) & 0x3f);
          // Writes the whole word low byte first at its aligned start, so the next three indices
          // do nothing; the bound cuts the word short when size is not a multiple of 4.
          for (int b = 0; b < 4 && i + static_cast<std::size_t>(b) < size; ++b) {
            out[i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(word >> (8 * b));
          }
        }
        break;
      }
      case Kind::Texture:
        if ((i & 1) == 0) {
          // Changes the pixel about one time in eight, which leaves runs of equal pixels to
          // compress.
          if ((nextRandom(state) & 7) == 0) {
            pixel = static_cast<std::uint16_t>(pixel + 0x0421);
          }
          out[i] = static_cast<std::uint8_t>(pixel);
          if (i + 1 < size) {
            out[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
          }
        }
        break;
      case Kind::Text: {
        static constexpr char words[] = "the save state of slot u holds memory ";
        // Draws nothing from state, so the seed has no effect here; the i >> 6 term shifts the
        // 38-byte cycle by one every 64 bytes.
        out[i] = static_cast<std::uint8_t>(words[(i * 7 + (i >> 6)) % (sizeof words - 1)]);
        break;
      }
      case Kind::GameLike:
        break;
    }
  }
  return out;
}

}  // namespace test_data
