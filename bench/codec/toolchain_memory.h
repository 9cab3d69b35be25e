// Memory that holds real MIPS code and data: the mipsel libraries, objects and
// archives of the cross toolchain installed on this machine, read at run time
// (never stored in the source tree), laid out as loaded modules lie in main
// memory and padded with game-like memory to the 36 MiB a state captures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace toolchain_memory {

// Where the files are looked for unless AMBERVALE_MIPS_FILE_DIRS names other
// folders (separated by ':').
inline constexpr const char* kDefaultFolders[] = {
    "/usr/mipsel-linux-gnu/lib",
    "/usr/lib/gcc-cross/mipsel-linux-gnu",
};

struct Memory {
  std::vector<std::uint8_t> bytes;  // kCapturedBytes, or empty when no file was found
  std::size_t fileCount = 0;
  std::size_t fileBytes = 0;        // bytes taken from the files
  std::string missing;              // why `bytes` is empty
};

// The files in a fixed order (sorted paths), each once; at most 32 MiB of
// them. Deterministic for a given machine.
Memory build();

}  // namespace toolchain_memory
