/*
 * Moves whole files between disk and byte vectors and pulls bounded strings out of such vectors; a
 * failure it detects ends in a ToolError.
 */
#include "console/tools/byte_io.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace prx {

std::string readCString(const Bytes& bytes, std::uint64_t offset, std::uint64_t limit,
                        const char* what) {
  // Clamping to the vector's end keeps an overlong limit from causing a read past the data. An
  // offset at or beyond the limit skips the loop and throws.
  if (limit > bytes.size()) {
    limit = bytes.size();
  }
  std::string text;
  for (std::uint64_t at = offset; at < limit; ++at) {
    if (bytes[at] == 0) {
      return text;
    }
    text.push_back(static_cast<char>(bytes[at]));
  }
  throw ToolError(std::string(what) + " at offset " + hex32(offset) + " is not terminated");
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw ToolError("cannot open " + path);
  }
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw ToolError("cannot read " + path);
  }
  return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  const std::string temporary = path + ".partial";
  {
    // The enclosing block destroys, and so closes, the stream before the rename below moves the
    // file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw ToolError("cannot create " + temporary);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      throw ToolError("cannot write " + temporary);
    }
  }
  // A half-written output must never stand in for a good one.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // The destination was not replaced, so only the temporary is cleaned up.
    std::remove(temporary.c_str());
    throw ToolError("cannot move " + temporary + " to " + path);
  }
}

}  // namespace prx
