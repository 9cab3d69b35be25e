// A small loader of PRX files for the model: what the console's loader does
// with a plain kernel plug-in, so that a module built by the console build runs
// on the model's emulated CPU. The image goes into a block of the kernel
// partition, its relocations are applied for that address, and each import
// stub gets `j` to the model's service of that library and NID (word 0 only;
// the delay slot stays the module's nop). SysclibForKernel and StdioForKernel,
// which the model leaves to the host's C library, are served here from the
// registers.
#pragma once
#include <string>
#include <vector>

#include "model/kernel/modules.h"
#include "platform/types.h"

namespace model {

class Console;

// Places, relocates and links the file, and returns the description under
// which the registry records it: create() it, or return it from the factory
// given to Modules::registerModuleFile. Fails the run, naming the reason, on a
// file the console's loader would refuse.
ModuleDescription placePrx(Console& console, const std::vector<u8>& file);

// How the loader linked each import of the PRX files placed on the running
// console, in order: the NID the module asked for, what the custom firmware's
// resolver made of it, and whether this version's kernel exports that.
struct PrxImportLink {
  std::string module;
  std::string library;
  u32 nid;
  u32 resolved;
  bool linked;
};
const std::vector<PrxImportLink>& prxImportLinks();

// What the custom firmware's find-function service answers for a kernel
// library's NID: the resolver's translation, then this version's exports, as
// the loader links an import; 0 when that reaches nothing.
CodeAddress findKernelFunction(const Console& console, const std::string& library, u32 nid);

// placePrx, then the registry's create(): the module id.
SceUID loadPrx(Console& console, const std::vector<u8>& file);

// The memcpy and memset calls of loaded modules that the host served (work
// the console's CPU does and the emulated CPU's count does not see), for
// benchmarks; kept for the whole process.
struct HostCopies {
  u64 calls = 0;
  u64 bytes = 0;
};
HostCopies& hostCopies();

}  // namespace model
