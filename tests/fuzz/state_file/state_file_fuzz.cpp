// Fuzzes the checks a state file passes before a load. Oracle: the header
// check (what the engine applies before it reads a file whole), the
// whole-image check (after the read, before the restore) and amberstate's
// verify agree with each other and with a full expansion of both blocks by
// the codec and by the plain reference decoder; a CRC mismatch is confirmed
// by a bit-by-bit CRC; and on an image that passes with its checksum, a
// flipped bit anywhere outside the gap between the blocks is refused.
//
// Small blocks (1 KiB and 256 bytes expanded) keep every input a few hundred
// bytes, so that the fuzzer finds whole, loadable images. The first input
// bytes say how to read the rest:
//   byte 0    bit 0: build the header from the input's blocks (else the rest
//                    is the raw image); bit 1: stamp the checksum; bit 2: put
//                    kernel addresses into the saved words; bit 3: hold the
//                    continuation to one exact address
//   bytes 1-2 where block 1 ends in the rest (when building)
//   bytes 3-5 the bit to flip for the last step
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "stick/state_checksum.h"
#include "stick/state_image_check.h"
#include "engine/suspend/block_codec.h"
#include "tests/engine/suspend/fastlz_reference.h"
#include "tools/amberstate/state_tool.h"

namespace {

using ambervale::ImageProblem;
using ambervale::StateImage;
using Bytes = std::vector<std::uint8_t>;

constexpr ambervale::ImageGeometry kGeometry{1024, 256, 1u << 16};
constexpr std::uint32_t kArgument = 0x880fe000;
constexpr std::uint32_t kReturn = 0x88012340;
constexpr std::uint32_t kContinuation = 0x88054328;
constexpr std::uint32_t kStack = 0x880a3f00;
constexpr std::size_t kPrefix = 6;

void require(bool holds) {
  if (!holds) std::abort();
}

void setWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// CRC-32 one bit at a time, straight from its definition.
std::uint32_t plainCrc(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

Bytes buildImage(const std::uint8_t* blocks, std::size_t size, std::size_t split) {
  const std::uint32_t length1 = static_cast<std::uint32_t>(split);
  const std::uint32_t offset2 = ambervale::suspend::block2OffsetFor(length1);
  const std::uint32_t length2 = static_cast<std::uint32_t>(size - split);
  Bytes image(offset2 + length2, 0);
  std::memcpy(image.data() + 0x100, blocks, split);
  std::memcpy(image.data() + offset2, blocks + split, length2);
  const std::uint32_t words[] = {0xdadadada, 0x33333333, 3, 0x100, length1, offset2, length2};
  for (std::size_t i = 0; i < std::size(words); ++i) setWord(image, i * 4, words[i]);
  return image;
}

ImageProblem wholeCheck(const Bytes& image, std::uint32_t continuation) {
  // An exact-size copy: ASan sees any read past the image.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[image.empty() ? 1 : image.size()]);
  if (!image.empty()) std::memcpy(exact.get(), image.data(), image.size());
  return ambervale::checkStateImage(exact.get(), static_cast<std::uint32_t>(image.size()), continuation, kGeometry);
}

// Expands one block with the codec and the reference; true when it gives
// exactly `size` bytes.
bool expandsExactly(const Bytes& image, std::uint32_t offset, std::uint32_t length, std::uint32_t size) {
  const Bytes block(image.begin() + offset, image.begin() + offset + length);
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
  const int produced = ambervale::codec::fastlz_decompress(block.data(), static_cast<int>(length), out.get(),
                                                           static_cast<int>(size));
  const auto reference = fastlz_reference::expand(block, size);
  require((produced > 0) == reference.has_value());
  if (reference) {
    require(static_cast<std::size_t>(produced) == reference->size());
    require(std::memcmp(out.get(), reference->data(), reference->size()) == 0);
  }
  return produced == static_cast<int>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPrefix) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t flipAt = (data[3] | data[4] << 8 | (data[5] & 0x0f) << 16);
  const std::uint8_t flipBit = static_cast<std::uint8_t>(1u << (data[5] >> 5));
  const std::uint32_t continuation = (flags & 8) != 0 ? kContinuation : ambervale::kAnyContinuation;
  const std::uint8_t* rest = data + kPrefix;
  const std::size_t restSize = size - kPrefix;

  Bytes image;
  if ((flags & 1) != 0) {
    const std::size_t split = restSize == 0 ? 0 : (data[1] | data[2] << 8) % (restSize + 1);
    image = buildImage(rest, restSize, split);
  } else {
    image.assign(rest, rest + restSize);
  }
  if ((flags & 4) != 0 && image.size() >= sizeof(StateImage)) {
    setWord(image, 0x1c, kArgument);
    setWord(image, 0x20, kReturn);
    setWord(image, 0x24, kContinuation);
    setWord(image, 0xfc, kStack);
  }
  StateImage header{};
  std::memcpy(&header, image.data(), std::min(image.size(), sizeof header));
  const std::uint32_t length = static_cast<std::uint32_t>(image.size());
  const bool structured = ambervale::checkImageHeader(header, length, kGeometry) == ImageProblem::kNone;
  if ((flags & 2) != 0 && structured) {
    ambervale::stampChecksum(*reinterpret_cast<StateImage*>(image.data()));
    std::memcpy(&header, image.data(), sizeof header);
  }

  const ImageProblem headerVerdict = ambervale::checkStateHeader(header, length, continuation, kGeometry);
  const ImageProblem verdict = wholeCheck(image, continuation);
  if (headerVerdict != ImageProblem::kNone) {
    require(verdict == headerVerdict);
  } else {
    require(verdict == ImageProblem::kNone || verdict == ImageProblem::kBlock1Checksum ||
            verdict == ImageProblem::kBlock2Checksum || verdict == ImageProblem::kBadBlock1 ||
            verdict == ImageProblem::kBadBlock2);
  }
  const std::string verified = amberstate::verifyImage(image, continuation, kGeometry);
  require(verified == (verdict == ImageProblem::kNone ? "" : amberstate::describeProblem(verdict, image, image.size())));
  if (headerVerdict != ImageProblem::kNone) return 0;

  // The header holds: its blocks lie inside the image.
  const bool stamped = ambervale::checksumRecordOf(header) == ambervale::ChecksumRecord::kPresent;
  const bool crc1 = !stamped || plainCrc(image.data() + header.block1Offset, header.block1Length) ==
                                   header.checksum[ambervale::kChecksumBlock1Word];
  const bool crc2 = !stamped || plainCrc(image.data() + header.block2Offset, header.block2Length) ==
                                   header.checksum[ambervale::kChecksumBlock2Word];
  const bool whole1 = expandsExactly(image, header.block1Offset, header.block1Length, kGeometry.block1SourceBytes);
  const bool whole2 = expandsExactly(image, header.block2Offset, header.block2Length, kGeometry.block2SourceBytes);
  const ImageProblem expected = !crc1                     ? ImageProblem::kBlock1Checksum
                                : !crc2                   ? ImageProblem::kBlock2Checksum
                                : !whole1                 ? ImageProblem::kBadBlock1
                                : !whole2                 ? ImageProblem::kBadBlock2
                                                          : ImageProblem::kNone;
  require(verdict == expected);

  if (verdict == ImageProblem::kNone && stamped) {
    const std::size_t at = flipAt % image.size();
    const std::size_t gapStart = header.block1Offset + header.block1Length;
    image[at] ^= flipBit;
    const bool inGap = at >= gapStart && at < header.block2Offset;
    require((wholeCheck(image, continuation) == ImageProblem::kNone) == inGap);
  }
  return 0;
}
