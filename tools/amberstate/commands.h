// amberstate's commands, each given the arguments after its name (their
// count already checked by the command line), and what they share.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/amberstate/verdicts.h"

namespace amberstate {

using Arguments = std::vector<std::string>;
using Command = int (*)(const Arguments& arguments, std::ostream& out, std::ostream& err);

int commandInfo(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandVerify(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandExtract(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandPack(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandCompress(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandExpand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandList(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandSheet(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandBackup(const Arguments& arguments, std::ostream& out, std::ostream& err);
int commandRestore(const Arguments& arguments, std::ostream& out, std::ostream& err);

// The one line of a refusal on `err`; the exit code 1.
int fail(std::ostream& err, const std::string& message);

// Reads at most `limit` bytes of a file; `length` gets its full length.
// Empty, or the one line saying why it cannot be read.
std::string readFile(const std::string& path, std::uint64_t limit, Bytes& bytes, std::uint64_t& length);
// The same, refusing a file longer than `limit` as too large for `what`.
std::string readWholeFile(const std::string& path, std::uint64_t limit, const char* what, Bytes& bytes);

}  // namespace amberstate
