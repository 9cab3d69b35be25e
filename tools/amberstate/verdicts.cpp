/*
 * Decides whether bytes form a whole state image and puts what is wrong into words.
 * wholenessProblem runs from cheap checks to costly ones: size and magic, header structure, then a
 * trial of both compressed blocks. describeProblem turns a problem code into text, using the
 * header for lengths and lookalikeOf to name a foreign file. An empty string means that nothing is
 * wrong or, from lookalikeOf, that nothing was recognised.
 */
#include "tools/amberstate/verdicts.h"

#include <algorithm>
#include <cstring>

#include "engine/suspend/block_codec.h"

namespace amberstate {
namespace {

using ambervale::ImageProblem;
using ambervale::StateImage;

// A header check that holds a file to its structure only: any length a
// whole image can have passes, the load's own limit aside.
constexpr ambervale::ImageGeometry kWholeGeometry{ambervale::kBlock1SourceBytes, ambervale::kBlock2SourceBytes,
                                                  static_cast<std::uint32_t>(kLongestWholeFile)};

StateImage headerOf(const Bytes& file) {
  StateImage header{};
  if (!file.empty()) std::memcpy(&header, file.data(), std::min(file.size(), sizeof header));
  return header;
}

bool startsWith(const Bytes& bytes, const char* prefix, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// Judges the first 256 bytes at most. Bytes from 0x80 up pass, so UTF-8 text counts as text; an
// empty file does not.
bool isText(const Bytes& start) {
  const std::size_t n = std::min<std::size_t>(start.size(), 256);
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = start[i];
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
    if (c == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: in 1234567 that is before index
    // 1 (6 left) and index 4 (3 left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string countOf(std::uint64_t count, const std::string& noun) {
  return withThousands(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string lookalikeOf(const Bytes& start) {
  // Signatures go before the text test, because some of them, such as "AVSLOTS", are themselves
  // printable and would be reported as text.
  if (startsWith(start, "BM", 2)) return "a BMP picture";
  if (startsWith(start, "\x89PNG", 4)) return "a PNG picture";
  if (startsWith(start, "\xff\xd8\xff", 3)) return "a JPEG picture";
  if (startsWith(start, "PK\x03\x04", 4)) return "a ZIP archive";
  if (startsWith(start, "~PSP", 4) || startsWith(start, "\x7f" "ELF", 4)) return "a program (PRX or ELF)";
  if (startsWith(start, "AVSLOTS", 7)) return "an amberstate backup";
  if (!start.empty() && std::all_of(start.begin(), start.end(), [](std::uint8_t b) { return b == 0; })) {
    return "all zeros";
  }
  if (isText(start)) return "text";
  return {};
}

bool looksLikeState(const Bytes& file) {
  // The two magic words need eight bytes; a shorter file would be compared against zero filling.
  if (file.size() < 8) return false;
  const StateImage header = headerOf(file);
  return header.magicA == ambervale::suspend::kMagicA && header.magicB == ambervale::suspend::kMagicB;
}

std::string describeProblem(ImageProblem problem, const Bytes& file, std::uint64_t length) {
  const StateImage header = headerOf(file);
  // Block 2 is the last part of the file, so its end is the length the header claims. The sum is
  // taken in 64 bits so that damaged fields cannot wrap it.
  const std::uint64_t described = std::uint64_t{header.block2Offset} + header.block2Length;
  switch (problem) {
    case ImageProblem::kShortFile:
    case ImageProblem::kBadMagic: {
      if (length == 0) return "empty: not a state file";
      // Both codes lead here, so the bytes decide the wording: wrong magic names the lookalike,
      // while right magic in a short file means a header cut short.
      if (!looksLikeState(file)) {
        const std::string like = lookalikeOf(Bytes(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 256)));
        return like.empty() ? "not a state file (its first bytes are no state's)"
                            : "not a state file (it " + std::string(like == "text" || like == "all zeros" ? "is " : "starts like ") + like + ")";
      }
      return "cut short: " + withThousands(length) + " bytes, not even the " + std::to_string(sizeof(StateImage)) +
             " of a state's header";
    }
    case ImageProblem::kLengthMismatch:
      // With 1,200 bytes described, a length of 1,000 gives "cut short: 1,000 of 1,200 bytes" and
      // 1,201 gives "1 byte too many".
      if (length < described) return "cut short: " + withThousands(length) + " of " + withThousands(described) + " bytes";
      return withThousands(length - described) + (length - described == 1 ? " byte" : " bytes") +
             " too many: " + withThousands(length) +
             " where its header says " + withThousands(described);
    case ImageProblem::kTooLongToLoad:
      return "too long for any console to load: " + withThousands(length) + " bytes, where a load takes at most " +
             withThousands(ambervale::kLongestLoadableFile);
    default:
      return ambervale::describeImageProblem(problem);
  }
}

std::string wholenessProblem(const Bytes& file, std::uint64_t length) {
  if (length < sizeof(StateImage) || !looksLikeState(file)) {
    return describeProblem(length < sizeof(StateImage) ? ImageProblem::kShortFile : ImageProblem::kBadMagic, file,
                           length);
  }
  // Keeps the length within the bound of kWholeGeometry before it is narrowed to 32 bits below.
  if (length > kLongestWholeFile) {
    return "longer than any state image: " + withThousands(length) + " bytes";
  }
  const StateImage header = headerOf(file);
  const ImageProblem structure =
      ambervale::checkImageHeader(header, static_cast<std::uint32_t>(length), kWholeGeometry);
  if (structure != ImageProblem::kNone) return describeProblem(structure, file, length);
  // Must precede the block checks, which read at header offsets that were checked against
  // `length`, not against the bytes in memory.
  if (file.size() < length) return "could not be read whole";
  namespace codec = ambervale::codec;
  // Each block must expand to exactly its memory range, which is what lets expandImage decompress
  // without checks of its own.
  if (!codec::fastlz_validate(file.data() + header.block1Offset, static_cast<int>(header.block1Length),
                              static_cast<int>(ambervale::kBlock1SourceBytes))) {
    return ambervale::describeImageProblem(ImageProblem::kBadBlock1);
  }
  if (!codec::fastlz_validate(file.data() + header.block2Offset, static_cast<int>(header.block2Length),
                              static_cast<int>(ambervale::kBlock2SourceBytes))) {
    return ambervale::describeImageProblem(ImageProblem::kBadBlock2);
  }
  return {};
}

}  // namespace amberstate
