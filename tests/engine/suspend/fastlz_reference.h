// A second, deliberately plain reading and writing of the FastLZ block format,
// built straight from its description and sharing nothing with the codec: the
// tests hold the codec's blocks against this decoder, and expand this
// encoder's blocks (written with FastLZ's own encoder habits, at level 1 and
// level 2) with the codec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fastlz_reference {

using Bytes = std::vector<std::uint8_t>;

// The expanded bytes, or nothing when the block is empty, names no level 1 or
// 2, reads past its end, reaches before the output's start or would produce
// more than `capacity` bytes.
std::optional<Bytes> expand(const Bytes& block, std::size_t capacity);

// FastLZ's encoder habits: 3-byte hash into 8192 positions, greedy, first two
// bytes literal, matches start with 14 bytes left and spare the last 5, level
// 1 splits matches at 262 and stays within distance 8191, level 2 writes one
// long match with 255-extension bytes and far distances up to 73727 for
// matches of 5 bytes or more.
Bytes compress(int level, const Bytes& source);

// Instruction builders for hand-made blocks (level 1 unless noted). Distances
// and lengths are the real ones (distance >= 1, length >= 3).
void literals(Bytes& block, const Bytes& bytes);
void match(Bytes& block, std::size_t distance, std::size_t length);
void level2Match(Bytes& block, std::size_t distance, std::size_t length);
// Puts the level tag into byte 0 once the block is complete.
Bytes tagged(Bytes block, int level);

}  // namespace fastlz_reference
