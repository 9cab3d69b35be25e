// What amberstate says of a file, in a player's words: whether it is a state
// file at all (and what it looks like when it is not), whether it is whole
// (its header fits its length and both blocks expand), and whether a console
// would load it. The engine's own rules decide; only the words are the tool's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "stick/state_image.h"
#include "stick/state_image_check.h"

namespace amberstate {

using Bytes = std::vector<std::uint8_t>;

// The longest file that could hold a whole image at all: the header, the
// longest blocks and the gap. Whole files up to it can be described and
// unpacked, even those longer than a load takes.
inline constexpr std::uint64_t kLongestWholeFile =
    0x100 + std::uint64_t{ambervale::kMaxBlock1Length} + 16 + ambervale::kMaxBlock2Length;

// 1187649 -> "1,187,649".
std::string withThousands(std::uint64_t value);

// "1 file", "3 files".
std::string countOf(std::uint64_t count, const std::string& noun);

// What a file that is no state looks like from its first bytes: "a BMP
// picture", "a PNG picture", "a ZIP archive", "text", "all zeros", or empty
// when it looks like nothing known.
std::string lookalikeOf(const Bytes& start);

// Why the file (its first bytes in `file`, `length` bytes in all) is not a
// whole state image, in a player's words: "not a state file (it starts like a
// BMP picture)", "cut short: 1,187,649 of 2,375,298 bytes", ... Empty when
// its header fits its length and both blocks expand to their ranges (then
// it can be described and unpacked). Needs the whole file in `file` to judge
// the blocks.
std::string wholenessProblem(const Bytes& file, std::uint64_t length);

// Whether the file starts with a state header (both magic words): a file
// that does not is no state, and nothing of it is shown as one.
bool looksLikeState(const Bytes& file);

// A problem of the engine's checks, in a player's words for this file.
std::string describeProblem(ambervale::ImageProblem problem, const Bytes& file, std::uint64_t length);

}  // namespace amberstate
