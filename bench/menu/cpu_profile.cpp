/*
 * Records which blocks an emulated CPU runs and turns them into instruction counts per function.
 * The profile counts runs by block start address, while the symbols keep the functions of the
 * added ELF files as address ranges sorted by start. instructionsByFunction() joins the two by
 * looking up the start of each block.
 */
#include "bench/menu/cpu_profile.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"

namespace menu_bench {
namespace {

constexpr std::uint8_t kFunctionSymbol = 2;  // STT_FUNC

// __cxa_demangle allocates with malloc, hence std::free; a name it cannot demangle is kept as it
// is. The namespaces must go before the cut at '(', or "(anonymous namespace)::" would be cut
// there: "velmora::(anonymous namespace)::draw(int)" becomes "draw".
std::string demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                               std::free);
  std::string shown = status == 0 && text ? text.get() : name;
  for (const char* noise : {"velmora::", "ambervale::", "(anonymous namespace)::"}) {
    for (auto at = shown.find(noise); at != std::string::npos; at = shown.find(noise)) shown.erase(at, std::string(noise).size());
  }
  // Arguments make the table wide and say little here.
  if (const auto open = shown.find('('); open != std::string::npos) shown.erase(open);
  return shown;
}

}  // namespace

void CpuProfile::fetched(ConsoleAddress address, u32 bytes) {
  if (model::Cpu::isHostCode(address)) {
    ++hostCalls[address];
    return;
  }
  Block& block = blocks[address];
  block.bytes = bytes;
  ++block.runs;
}

void CpuProfile::clear() {
  loads = stores = 0;
  blocks.clear();
  hostCalls.clear();
}

void Symbols::add(const std::string& elfPath, ConsoleAddress textBase, const std::string& module) {
  const prx::elf::File file(prx::readFile(elfPath));
  for (const prx::elf::Symbol& symbol : file.symbols()) {
    if (!symbol.defined() || symbol.type != kFunctionSymbol || symbol.size == 0) continue;
    functions_.push_back({textBase + symbol.value, textBase + symbol.value + symbol.size,
                          module + ":" + demangled(symbol.name)});
  }
  // Sorted again after each module, because functionAt() searches by halves over all modules
  // together.
  std::sort(functions_.begin(), functions_.end(), [](const Function& a, const Function& b) { return a.start < b.start; });
}

std::string Symbols::functionAt(ConsoleAddress address) const {
  // Finds the first function starting beyond the address; the one before it is the only candidate.
  // With functions at 0x100-0x140 and 0x180-0x1c0, address 0x150 picks the first, lies past its
  // end and gives "".
  auto after = std::upper_bound(functions_.begin(), functions_.end(), address,
                                [](ConsoleAddress a, const Function& f) { return a < f.start; });
  if (after == functions_.begin()) return "";
  --after;
  return address < after->end ? after->name : "";
}

// A whole block is credited to the function holding its start, at four bytes an instruction: 24
// bytes run 10 times add 60.
std::vector<std::pair<std::string, u64>> instructionsByFunction(const CpuProfile& profile, const Symbols& symbols) {
  std::map<std::string, u64> by;
  for (const auto& [start, block] : profile.blocks) {
    std::string name = symbols.functionAt(start);
    if (name.empty()) name = "(outside the modules)";
    by[name] += block.runs * (block.bytes / 4);
  }
  std::vector<std::pair<std::string, u64>> sorted(by.begin(), by.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

}  // namespace menu_bench
