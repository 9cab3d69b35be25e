// Deterministic 36 MiB inputs that look like a game's captured memory: what
// the suspend-time compressor meets in main memory and the top of the upper
// memory. Each kind can be had alone or mixed in regions as a game lays out
// its memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace game_memory {

enum class Kind {
  Mixed,           // regions of all the kinds below, about half zero-heavy pages
  ZeroHeavy,       // pages of zeros with a few words of live data (heaps, stacks, bss)
  Code,            // MIPS instruction words
  Data,            // records, tables, pointers, strings
  Texture16,       // 16-bit pixels: flat art with edges, and noisy photos
  Incompressible,  // packed or encrypted assets
};

inline constexpr Kind kAllKinds[] = {Kind::Mixed, Kind::ZeroHeavy, Kind::Code,
                                     Kind::Data,  Kind::Texture16, Kind::Incompressible};

// 32 MiB of main memory plus the top 4 MiB of the upper memory.
inline constexpr std::size_t kCapturedBytes = 0x02000000 + 0x00400000;

std::string nameOf(Kind kind);
std::vector<std::uint8_t> generate(Kind kind, std::size_t size = kCapturedBytes, std::uint32_t seed = 1);

}  // namespace game_memory
