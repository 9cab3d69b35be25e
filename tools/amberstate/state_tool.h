// amberstate: looks into, checks, unpacks and builds state files on the host,
// with the same header rules and block codec as the engine.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/state_image.h"

namespace amberstate {

using Bytes = std::vector<std::uint8_t>;

// The dumps a state file holds, expanded: main memory and the top of the
// upper memory.
struct Dumps {
  Bytes main;
  Bytes upper;
};

// Each returns an empty string on success, otherwise the one line saying what
// is wrong.

// The whole-file rule a load applies: header rules, file length, and both
// blocks expand to exactly their ranges.
std::string verifyImage(const Bytes& file);
// verifyImage, then both blocks expanded.
std::string expandImage(const Bytes& file, Dumps& dumps);
// A state file from two dumps, as the snapshot builds it (zeros where the
// snapshot leaves bytes nobody reads, and in the saved context words). Refused
// when a dump has the wrong size or the image could not be loaded back.
std::string packImage(const Dumps& dumps, Bytes& file);
// The header's fields, block sizes, ratio and verdict, one per line.
std::string describeImage(const Bytes& file, std::uint64_t fileLength);

// The command line: amberstate COMMAND ARGS...; returns the exit code. Output
// goes to `out`, the one-line error to `err`.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace amberstate
