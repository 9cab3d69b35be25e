// Fuzzes the block expander and validator with outside blocks: they must agree
// with each other and with the plain reference decoder, never touch memory
// outside their buffers (each buffer is its own exact-size allocation, so
// ASan sees a single byte over), and expanding what the compressor writes must
// give the source back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/suspend/block_codec.h"
#include "tests/engine/suspend/fastlz_reference.h"

namespace {

namespace codec = ambervale::codec;
using Bytes = fastlz_reference::Bytes;

void require(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// Up to 2^17 bytes of room: enough for level-2 far distances.
int capacityFrom(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 1 + static_cast<int>(size);
  }
  return 1 + static_cast<int>((data[0] | data[1] << 8 | (data[2] & 1) << 16));
}

// Expands `block` into exactly `capacity` bytes and holds the result against
// the validator and the reference decoder.
void checkBlock(const Bytes& block, int capacity) {
  const std::size_t length = block.size();
  std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[length == 0 ? 1 : length]);
  if (length != 0) {
    std::memcpy(in.get(), block.data(), length);
  }
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[static_cast<std::size_t>(capacity)]);
  const int produced = codec::fastlz_decompress(in.get(), static_cast<int>(length), out.get(), capacity);
  require(produced >= 0 && produced <= capacity);

  const auto expected = fastlz_reference::expand(block, static_cast<std::size_t>(capacity));
  if (expected) {
    require(produced == static_cast<int>(expected->size()));
    require(std::memcmp(out.get(), expected->data(), expected->size()) == 0);
  } else {
    require(produced == 0);
  }
  require(codec::fastlz_validate(in.get(), static_cast<int>(length), capacity) == (produced == capacity));
  if (produced > 0) {
    require(codec::fastlz_validate(in.get(), static_cast<int>(length), produced));
    if (produced > 1) {
      require(!codec::fastlz_validate(in.get(), static_cast<int>(length), produced - 1));
    }
    // The exact capacity gives the same bytes.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[static_cast<std::size_t>(produced)]);
    require(codec::fastlz_decompress(in.get(), static_cast<int>(length), exact.get(), produced) == produced);
    require(std::memcmp(exact.get(), out.get(), static_cast<std::size_t>(produced)) == 0);
  }
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return;
  }
  const int n = static_cast<int>(size);
  const int bound = codec::fastlz_bound(n);
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[static_cast<std::size_t>(bound)]);
  const int length = codec::fastlz_compress_level(1, data, n, block.get());
  require(length > 0 && length <= bound && block[0] < 0x20);
  std::unique_ptr<std::uint8_t[]> back(new std::uint8_t[size]);
  require(codec::fastlz_decompress(block.get(), length, back.get(), n) == n);
  require(std::memcmp(back.get(), data, size) == 0);
  require(codec::fastlz_validate(block.get(), length, n));
  // One byte less room than the block needs: refused, within the room.
  if (length > 1) {
    std::unique_ptr<std::uint8_t[]> tight(new std::uint8_t[static_cast<std::size_t>(length - 1)]);
    require(codec::fastlz_compress_bounded(data, n, tight.get(), length - 1) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t mode = data[0] % 4;
  ++data;
  --size;
  switch (mode) {
    case 0: {  // the input is a block; its first bytes also pick the room
      checkBlock(Bytes(data, data + size), capacityFrom(data, size));
      break;
    }
    case 1:
      roundTrip(data, size);
      break;
    default: {  // a real block of either level with a few bytes changed
      if (size < 4) {
        break;
      }
      const Bytes source(data + 4, data + size);
      Bytes block = fastlz_reference::compress(mode == 2 ? 1 : 2, source);
      if (block.empty()) {
        break;
      }
      const std::size_t at = (data[0] | data[1] << 8) % block.size();
      block[at] = data[2];
      if ((data[3] & 1) != 0 && block.size() > 1) {
        block.resize(block.size() - 1 - data[3] % block.size() / 2);
      }
      checkBlock(block, static_cast<int>(source.size()) + (data[3] >> 5));
      break;
    }
  }
  return 0;
}
