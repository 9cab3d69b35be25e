#include "bench/codec/toolchain_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "bench/codec/game_memory.h"

namespace toolchain_memory {
namespace {

namespace fs = std::filesystem;

// ELF identification: 32-bit, little-endian, machine 8 (MIPS).
constexpr std::uint8_t kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr std::uint8_t kElfClass32 = 1;
constexpr std::uint8_t kElfLittleEndian = 1;
constexpr std::uint8_t kElfMachineMips = 8;
constexpr std::size_t kElfMachineOffset = 18;
// An ar archive: its magic, then 60-byte member headers with the member's
// size as decimal text at offset 48.
constexpr char kArMagic[] = "!<arch>\n";
constexpr std::size_t kArMagicBytes = 8;
constexpr std::size_t kArHeaderBytes = 60;
constexpr std::size_t kArSizeOffset = 48;
constexpr std::size_t kArSizeBytes = 10;
// Main memory: the files fill at most this much, the rest is game memory.
constexpr std::size_t kMainMemoryBytes = 0x02000000;
// Modules load at 256-byte boundaries; the gaps stay zero.
constexpr std::size_t kFileAlignment = 256;
// Seed of the game-like padding, apart from the benchmark's other inputs.
constexpr std::uint32_t kPaddingSeed = 77;

bool isMipsElfHeader(const std::uint8_t* p, std::size_t n) {
  return n > kElfMachineOffset && std::memcmp(p, kElfMagic, 4) == 0 && p[4] == kElfClass32 &&
         p[5] == kElfLittleEndian && p[kElfMachineOffset] == kElfMachineMips;
}

// An archive counts when its first member beyond the symbol and name tables
// is a little-endian MIPS ELF object.
bool isMipsArchive(const std::vector<std::uint8_t>& b) {
  if (b.size() < kArMagicBytes || std::memcmp(b.data(), kArMagic, kArMagicBytes) != 0) return false;
  std::size_t at = kArMagicBytes;
  while (at + kArHeaderBytes <= b.size()) {
    const std::string name(reinterpret_cast<const char*>(&b[at]), 16);
    const std::string sizeText(reinterpret_cast<const char*>(&b[at + kArSizeOffset]), kArSizeBytes);
    const std::size_t size = std::strtoull(sizeText.c_str(), nullptr, 10);
    const std::size_t body = at + kArHeaderBytes;
    if (name.rfind("/ ", 0) == 0 || name.rfind("// ", 0) == 0 || name.rfind("/SYM64/", 0) == 0) {
      at = body + size + (size & 1);
      continue;
    }
    return body < b.size() && isMipsElfHeader(&b[body], b.size() - body);
  }
  return false;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folders() {
  std::vector<std::string> out;
  if (const char* listed = std::getenv("AMBERVALE_MIPS_FILE_DIRS"); listed != nullptr && *listed != 0) {
    std::string rest = listed;
    for (std::size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1)) {
      if (colon > 0) out.push_back(rest.substr(0, colon));
    }
    if (!rest.empty()) out.push_back(rest);
    return out;
  }
  return {std::begin(kDefaultFolders), std::end(kDefaultFolders)};
}

// Every regular file under the folders, by real path, each once, sorted.
std::vector<fs::path> candidateFiles() {
  std::set<fs::path> found;
  for (const std::string& folder : folders()) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      std::error_code ignored;
      const fs::path real = fs::canonical(it->path(), ignored);
      if (!ignored && fs::is_regular_file(real, ignored)) found.insert(real);
    }
  }
  return {found.begin(), found.end()};
}

}  // namespace

Memory build() {
  Memory m;
  std::vector<std::uint8_t> main;
  for (const fs::path& path : candidateFiles()) {
    if (main.size() >= kMainMemoryBytes) break;
    std::vector<std::uint8_t> file = readFile(path);
    if (!isMipsElfHeader(file.data(), file.size()) && !isMipsArchive(file)) continue;
    const std::size_t room = kMainMemoryBytes - main.size();
    const std::size_t taken = std::min(room, file.size());
    main.insert(main.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(taken));
    main.resize(std::min(kMainMemoryBytes, (main.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment));
    m.fileBytes += taken;
    ++m.fileCount;
  }
  if (m.fileCount == 0) {
    std::string where;
    for (const std::string& folder : folders()) where += (where.empty() ? "" : ", ") + folder;
    m.missing = "no little-endian MIPS ELF file or archive under " + where;
    return m;
  }
  m.bytes = std::move(main);
  const std::vector<std::uint8_t> padding =
      game_memory::generate(game_memory::Kind::Mixed, game_memory::kCapturedBytes - m.bytes.size(), kPaddingSeed);
  m.bytes.insert(m.bytes.end(), padding.begin(), padding.end());
  return m;
}

}  // namespace toolchain_memory
