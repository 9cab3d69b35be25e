// What both amberstate test files need: files as bytes, words in them, and
// the tool run in-process with what it printed.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/amberstate/state_tool.h"

namespace amberstate_test {

using amberstate::Bytes;

// A file that cannot be opened reads as empty, just like an empty one, so a test that needs the
// difference has to ask fs::exists.
inline Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The copy works at any offset, aligned or not, and uses the host's byte order. All four bytes
// from the offset on must lie inside the buffer.
inline std::uint32_t word(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void setWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Calls the tool's entry point directly, so both streams end up in strings.
inline Result runTool(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = amberstate::run(arguments, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace amberstate_test
