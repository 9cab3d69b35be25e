// amberstate: looks into, checks, unpacks and builds state files on the host,
// with the same header rules and block codec as the engine.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "stick/state_image.h"
#include "stick/state_image_check.h"
#include "tools/amberstate/verdicts.h"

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

// The whole-file rule a load applies: header rules, file length, checksum,
// saved words (the continuation exactly when one is given) and both blocks
// expand to exactly their ranges.
// The geometry is the console's but for tests and fuzz targets.
std::string verifyImage(const Bytes& file, std::uint32_t continuation = ambervale::kAnyContinuation,
                        const ambervale::ImageGeometry& geometry = ambervale::kConsoleGeometry);
// Both blocks of a whole file (`length` bytes, all of them in `file`)
// expanded, whether or not it would load.
std::string expandImage(const Bytes& file, std::uint64_t length, Dumps& dumps);
// A state file from two dumps, as the snapshot and the engine build it (zeros
// where nobody reads), checksum stamped. The saved words, record and origin
// come from `context` when given (the header of the file the dumps came
// from), else they are zero and the file will not load. Refused when a dump
// has the wrong size or the image could not be loaded back.
std::string packImage(const Dumps& dumps, Bytes& file, const ambervale::StateImage* context = nullptr);
// The header's fields, block sizes, ratio and verdict, one per line.
std::string describeImage(const Bytes& file, std::uint64_t fileLength);

// The command line: amberstate COMMAND ARGS...; returns the exit code. Output
// (and --help) goes to `out`, the one-line error to `err`.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace amberstate
