// The yardstick for the block codec: a straightforward level-1 encoder and
// decoder with the usual habits of the format (a 3-byte hash into 8192
// positions probed at every byte, the distance tested before the bytes,
// literals copied as a block, matches copied a byte at a time). Same format,
// so each side can read the other's blocks.
#pragma once
#include <cstdint>

namespace usual_fastlz {

int compress(const std::uint8_t* input, int length, std::uint8_t* output);
int decompress(const std::uint8_t* input, int length, std::uint8_t* output, int maxout);

}  // namespace usual_fastlz
