/*
 * Decides whether a state image may be loaded, and names the first rule it breaks. The header
 * check can run alone, before the blocks are read; the whole-image check copies the header out,
 * runs that same check, then turns to the blocks. Each stage relies on the one before: lengths and
 * offsets are used to reach a block only once the structure test has bounded them. Nothing is
 * written but the local header copy.
 */
#include "stick/state_image_check.h"

#include "stick/state_checksum.h"
#include "engine/suspend/block_codec.h"

namespace ambervale {
namespace {

constexpr u32 kWordAlignMask = 3;

// The end is exclusive: 0x887ffffc passes, 0x88800000 does not.
constexpr bool isKernelWord(u32 address) {
  return (address & kWordAlignMask) == 0 && address >= kKernelMemory && address < kKernelMemoryEnd;
}

// The last record start accepted is 0x88800000 - 0x58 = 0x887fffa8. Subtracting from the end, not
// adding to the saved word, keeps a huge value from wrapping past the test.
ImageProblem checkSavedWords(const StateImage& header, CodeAddress continuation) {
  // The restore writes the whole record back to savedArgument before it
  // expands anything: all 0x58 bytes must land in kernel memory.
  if (!isKernelWord(header.savedArgument) ||
      header.savedArgument > kKernelMemoryEnd - suspend::kSavedRecordBytes) {
    return ImageProblem::kBadSavedArgument;
  }
  if (!isKernelWord(header.savedReturn)) return ImageProblem::kBadSavedReturn;
  const bool continuationFits = continuation == kAnyContinuation ? isKernelWord(header.savedContinuation)
                                                                 : header.savedContinuation == continuation;
  if (!continuationFits) return ImageProblem::kBadContinuation;
  // The restore reads the saved caller's registers from below the saved sp;
  // a file without one (an earlier engine's) would go on with the load's own
  // stack and registers, which the saved caller cannot use.
  if (!isKernelWord(header.savedStack) ||
      header.savedStack < kKernelMemory + suspend::kSavedRegistersBytes) {
    return ImageProblem::kNoSavedStack;
  }
  return ImageProblem::kNone;
}

// Byte by byte, since `image` may have any alignment. The caller must have made sure that a whole
// header is there.
void copyHeader(StateImage& header, const u8* image) {
  u8* to = reinterpret_cast<u8*>(&header);
  for (u32 i = 0; i < sizeof header; ++i) to[i] = image[i];
}

}  // namespace

ImageProblem checkStateHeader(const StateImage& header, u32 fileLength, CodeAddress continuation,
                              const ImageGeometry& geometry) {
  if (const ImageProblem problem = checkImageHeader(header, fileLength, geometry); problem != ImageProblem::kNone) {
    return problem;
  }
  const ChecksumRecord record = checksumRecordOf(header);
  if (record == ChecksumRecord::kBroken) return ImageProblem::kBrokenChecksumRecord;
  if (record == ChecksumRecord::kPresent && headerCrc(header) != header.checksum[kChecksumHeaderWord]) {
    return ImageProblem::kHeaderChecksum;
  }
  return checkSavedWords(header, continuation);
}

ImageProblem checkStateImage(const u8* image, u32 length, CodeAddress continuation, const ImageGeometry& geometry) {
  // checkImageHeader repeats this test, but only after copyHeader would have read past a short
  // image.
  if (length < sizeof(StateImage)) return ImageProblem::kShortFile;
  StateImage header;
  copyHeader(header, image);
  if (const ImageProblem problem = checkStateHeader(header, length, continuation, geometry);
      problem != ImageProblem::kNone) {
    return problem;
  }
  // Both blocks now lie inside `length`: block 2 ends exactly there, and block 1 ends before block
  // 2 starts.
  const u8* block1 = image + header.block1Offset;
  const u8* block2 = image + header.block2Offset;
  if (checksumRecordOf(header) == ChecksumRecord::kPresent) {
    if (crc32(0, block1, header.block1Length) != header.checksum[kChecksumBlock1Word]) {
      return ImageProblem::kBlock1Checksum;
    }
    if (crc32(0, block2, header.block2Length) != header.checksum[kChecksumBlock2Word]) {
      return ImageProblem::kBlock2Checksum;
    }
  }
  // Needed even after a matching CRC, which proves the bytes unchanged, not that they expand to
  // the right size.
  if (!codec::fastlz_validate(block1, static_cast<int>(header.block1Length),
                              static_cast<int>(geometry.block1SourceBytes))) {
    return ImageProblem::kBadBlock1;
  }
  if (!codec::fastlz_validate(block2, static_cast<int>(header.block2Length),
                              static_cast<int>(geometry.block2SourceBytes))) {
    return ImageProblem::kBadBlock2;
  }
  return ImageProblem::kNone;
}

}  // namespace ambervale
