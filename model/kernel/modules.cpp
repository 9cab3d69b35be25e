/*
 * Builds modules in simulated memory and runs their start entries. create lays out a record, an
 * export table and an import table, and links the import stubs on the spot, so a module has to be
 * created after the modules it imports from. load looks a file name up and ends in create; start
 * takes the id that create returned. Ids are positions in modules_ plus one, while the records are
 * chained through their next field. The list of unresolved imports sits outside the class, because
 * the function that reports them is handed nothing but CPU registers.
 */
#include "model/kernel/modules.h"

#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/kernel/kernel_libraries.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "platform/host_cpu.h"
#include "platform/memory_map.h"
#include "platform/mips.h"

namespace model {
namespace {

// NIDs of the entries every module exports in its unnamed library.
constexpr u32 kNidModuleStart = 0xD632ACDB;
constexpr u32 kNidModuleRebootBefore = 0x2F064FA6;
// The stack the kernel gives a module_start that asks for none.
constexpr u32 kStartStackBytes = 4096;

// Entry sizes in 32-bit words, as the tables store them; a walker multiplies by 4 to step to the
// next entry.
constexpr u32 kExportEntryWords = sizeof(platform::ExportEntry) / 4;
constexpr u32 kImportEntryWords = sizeof(platform::ImportEntry) / 4;
// An unresolved import's stub: `j failUnresolvedImport` with `ori k1, zero, index`
// in its delay slot, so the failing function can name what was called.
constexpr u32 kOriK1Zero = 0x341B0000;

std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// What a failing stub stands for. The stub carries the entry's position in the list, so entries
// must not be removed or reordered.
struct UnresolvedImport {
  std::string module;
  std::string library;
  u32 nid;
};
std::vector<UnresolvedImport>& unresolvedImports() {
  static std::vector<UnresolvedImport> list;
  return list;
}

// The delay slot runs before the jump lands, so k1 (register 27) already holds the index here. ori
// fills the low 16 bits, which is why the rest is masked off.
void failUnresolvedImport(platform::host::CpuRegisters& registers) {
  const u32 index = registers.gpr[27] & 0xFFFF;
  const auto& list = unresolvedImports();
  if (index >= list.size()) fail("call of an unresolved import stub");
  const UnresolvedImport& entry = list[index];
  fail("module " + entry.module + " called " + entry.library + " NID " + hex(entry.nid) +
       ", which no loaded module exports");
}

}  // namespace

// The describer captures this, so the destructor has to take it back, and the console must outlive
// this object.
Modules::Modules(Console& console) : console_(console) {
  console_.cpu().setCodeDescriber([this](CodeAddress code) { return describeCode(code); });
}
Modules::~Modules() { console_.cpu().setCodeDescriber(nullptr); }

// Both addresses are reduced to physical ones, so code is recognised through whichever segment
// view it ran.
std::string Modules::describeCode(CodeAddress code) const {
  const u32 physical = code & platform::kPhysicalMask;
  for (const Loaded& loaded : modules_) {
    const auto* r = platform::toPointer<platform::ModuleRecord>(loaded.record);
    const u32 text = r->textAddress & platform::kPhysicalMask;
    // The test against text comes before the subtraction, which would wrap for a lower address.
    // With text at 0x1000 and size 0x200, 0x1040 gives "+0x40" and 0x1234 is passed over, its
    // offset 0x234 being past the end.
    if (r->textSize == 0 || physical < text || physical - text >= r->textSize) continue;
    char offset[16];
    std::snprintf(offset, sizeof offset, " +0x%x", physical - text);
    return "module " + loaded.name + offset;
  }
  return "";
}

// Returns the new entry's position in the list, not an address. Each unresolved stub gets its own
// entry, even for a NID seen before.
ConsoleAddress Modules::unknownImport(const std::string& module, const std::string& library,
                                      u32 nid) {
  auto& list = unresolvedImports();
  list.push_back({module, library, nid});
  return static_cast<ConsoleAddress>(list.size() - 1);
}

// Reserves the record first but fills it in last, once the addresses of the text and both tables
// are known. The module joins modules_ at the very end, so its own imports cannot resolve to its
// own exports.
SceUID Modules::create(const ModuleDescription& d) {
  Memory& memory = console_.memory();
  // 27 characters and the terminator make the 28 bytes at most that are copied into the record's
  // name below.
  if (d.name.size() > 27) fail("module name too long: " + d.name);
  // Keeps lookup by name unambiguous. A module whose start returned nonzero has had its name
  // cleared, so that name can be used again.
  if (find(d.name) != nullptr) fail("module " + d.name + " is already loaded");

  const ConsoleAddress recordAddress = memory.reserve(sizeof(platform::ModuleRecord), 16, "module record");
  auto* record = static_cast<platform::ModuleRecord*>(static_cast<void*>(memory.bytes(recordAddress, sizeof(platform::ModuleRecord))));

  // Text.
  const u32 codeBytes = static_cast<u32>(d.code.size() * 4);
  // The larger of the two sizes: three words of code with a textSize of 64 give 64 bytes, with a
  // textSize of 0 they give 12.
  const u32 textSize = d.textSize > codeBytes ? d.textSize : codeBytes;
  ConsoleAddress text = d.placedText;
  if (text == 0 && textSize > 0) {
    text = memory.reserve(textSize, 16, "module text");
    for (usize i = 0; i < d.code.size(); ++i) memory.write32(text + static_cast<u32>(4 * i), d.code[i]);
  }

  // Exports: the unnamed entry first, as the console's modules have it.
  std::vector<LibraryExports> exports;
  {
    // This entry goes into the table in memory but not into the stored description, so findExport
    // and the linking of later modules do not see it. It is written even when the module has
    // neither entry point.
    LibraryExports own;
    own.library.clear();
    own.version = 0;
    own.attribute = 0x8000;
    if (d.moduleStart) own.functions.push_back({kNidModuleStart, d.moduleStart});
    if (d.moduleRebootBefore) own.functions.push_back({kNidModuleRebootBefore, d.moduleRebootBefore});
    exports.push_back(own);
  }
  for (const auto& library : d.exports) exports.push_back(library);
  const u32 exportBytes = static_cast<u32>(exports.size() * sizeof(platform::ExportEntry));
  const ConsoleAddress exportTable = memory.reserve(exportBytes, 16, "export table");
  for (usize i = 0; i < exports.size(); ++i) {
    const LibraryExports& library = exports[i];
    const u32 functionCount = static_cast<u32>(library.functions.size());
    const u32 variableCount = static_cast<u32>(library.variables.size());
    const u32 total = functionCount + variableCount;
    // One array holds the NIDs, then the addresses in the same order, so the address for NID i is
    // at word i + total. Two functions and one variable take 24 bytes: words 0 to 2 are NIDs,
    // words 3 to 5 addresses. An empty library still gets 4 bytes, so that values is a reserved
    // address.
    const ConsoleAddress values = memory.reserve(total * 8 == 0 ? 4 : total * 8, 4, "export values");
    // slot runs on through the four loops; their order is the layout, functions before variables
    // in both halves.
    u32 slot = 0;
    for (const auto& f : library.functions) memory.write32(values + 4 * slot++, f.nid);
    for (const auto& v : library.variables) memory.write32(values + 4 * slot++, v.nid);
    for (const auto& f : library.functions) memory.write32(values + 4 * slot++, f.address);
    for (const auto& v : library.variables) memory.write32(values + 4 * slot++, v.address);
    ConsoleAddress name = 0;
    if (!library.library.empty()) {
      name = memory.reserve(static_cast<u32>(library.library.size() + 1), 4, "library name");
      memory.writeString(name, library.library);
    }
    platform::ExportEntry entry{name, library.version, library.attribute,
                                static_cast<u8>(kExportEntryWords), static_cast<u8>(variableCount),
                                static_cast<u16>(functionCount), values};
    std::memcpy(memory.bytes(exportTable + static_cast<u32>(i * sizeof entry), sizeof entry), &entry, sizeof entry);
  }

  // Imports, linked now against the kernel and the modules already loaded.
  const u32 importBytes = static_cast<u32>(d.imports.size() * sizeof(platform::ImportEntry));
  // Without imports the table's address and size are both 0, and a walker bounded by the size does
  // no step.
  const ConsoleAddress importTable =
      importBytes ? memory.reserve(importBytes, 16, "import table") : 0;
  for (usize i = 0; i < d.imports.size(); ++i) {
    const LibraryImports& library = d.imports[i];
    const u32 count = static_cast<u32>(library.nids.size());
    const ConsoleAddress nids = memory.reserve(count * 4 == 0 ? 4 : count * 4, 4, "import NIDs");
    const ConsoleAddress stubs = memory.reserve(count * platform::kStubBytes == 0 ? 8 : count * platform::kStubBytes, 8, "import stubs");
    for (u32 n = 0; n < count; ++n) {
      const u32 nid = library.nids[n];
      memory.write32(nids + 4 * n, nid);
      // The kernel's function wins over a module's, and an earlier module wins over a later one.
      // Within one module the inner loops run on, so the last match there counts.
      CodeAddress target = kernelFunction(library.library, nid);
      for (const Loaded& m : modules_) {
        if (target) break;
        for (const auto& e : m.description.exports) {
          if (e.library != library.library) continue;
          for (const auto& f : e.functions) {
            if (f.nid == nid) target = f.address;
          }
        }
      }
      const ConsoleAddress stub = stubs + n * platform::kStubBytes;
      if (target) {
        // A plain jump leaves the return address alone, so the function returns straight to the
        // stub's caller. The no-op fills the delay slot, which runs before the function does.
        memory.write32(stub, platform::mips::jumpTo(target));
        memory.write32(stub + 4, platform::mips::kNop);
      } else {
        // A missing import does not stop the load; the run fails when the stub is called.
        const u32 index = unknownImport(d.name, library.library, nid);
        memory.write32(stub, platform::mips::jumpTo(
                                 platform::host::codeAddressOfRegisterFunction<&failUnresolvedImport>()));
        // Index 3, for example, gives 0x341B0003.
        memory.write32(stub + 4, kOriK1Zero | index);
      }
    }
    const ConsoleAddress name = memory.reserve(static_cast<u32>(library.library.size() + 1), 4, "library name");
    memory.writeString(name, library.library);
    platform::ImportEntry entry{name, library.version, library.attribute,
                                static_cast<u8>(kImportEntryWords), 0, static_cast<u16>(count),
                                nids, stubs};
    std::memcpy(memory.bytes(importTable + static_cast<u32>(i * sizeof entry), sizeof entry), &entry, sizeof entry);
  }

  // Fields not assigned below read as zero.
  std::memset(record, 0, sizeof *record);
  record->next = 0;
  record->attribute = d.attribute;
  record->version[0] = 1;
  record->version[1] = 1;
  std::memcpy(record->name, d.name.c_str(), d.name.size() + 1);
  record->exportTable = exportTable;
  record->exportTableSize = exportBytes;
  // The description's own imports take precedence; the placed table is used when there are none.
  const bool placedImports = d.imports.empty() && d.placedImportTable != 0;
  record->importTable = placedImports ? d.placedImportTable : importTable;
  record->importTableSize = placedImports ? d.placedImportTableSize : importBytes;
  record->entry = d.moduleStart;
  record->textAddress = text;
  record->textSize = textSize;
  record->segmentCount = 1;
  record->segmentAddress[0] = text;
  record->segmentSize[0] = textSize;
  // Appends to the chain by writing the previous record's first word, so next must remain the
  // first field of the record.
  if (lastRecord_ != 0) memory.write32(lastRecord_, recordAddress);  // ModuleRecord::next
  lastRecord_ = recordAddress;

  // The stored copy of the description is what later linking, findExport and start read. Entries
  // must keep their places, or ids already handed out would name other modules.
  modules_.push_back({d.name, recordAddress, d});
  return static_cast<SceUID>(modules_.size());  // ids from 1
}

// Walks the import tables in simulated memory rather than the stored descriptions, so tables a
// loader placed are covered too.
void Modules::unlinkImportsOf(const std::string& library) {
  Memory& memory = console_.memory();
  for (const Loaded& m : modules_) {
    const auto* record = platform::toPointer<const platform::ModuleRecord>(m.record);
    for (u32 at = 0; at + sizeof(platform::ImportEntry) <= record->importTableSize;) {
      platform::ImportEntry entry;
      std::memcpy(&entry, memory.bytes(record->importTable + at, sizeof entry), sizeof entry);
      // An entry of length zero would leave at unchanged and the loop would not end.
      if (entry.entryWords == 0) break;
      if (memory.readString(entry.libraryName, 64) == library) {
        for (u32 f = 0; f < entry.functionCount; ++f) {
          console_.cpu().writeNotLinkedStub(entry.stubs + f * platform::kStubBytes);
        }
      }
      // Steps by the length the entry states, which may exceed the structure read here: 6 words
      // move on by 24 bytes.
      at += 4u * entry.entryWords;
    }
  }
}

platform::ModuleRecord* Modules::find(const std::string& name) {
  for (const Loaded& m : modules_) {
    if (m.name == name) return platform::toPointer<platform::ModuleRecord>(m.record);
  }
  return nullptr;
}

// With two modules created, ids 1 and 2 give a record; 0, 3 and negative error codes give null.
platform::ModuleRecord* Modules::record(SceUID module) {
  if (module < 1 || static_cast<usize>(module) > modules_.size()) return nullptr;
  return platform::toPointer<platform::ModuleRecord>(modules_[module - 1].record);
}

ConsoleAddress Modules::recordAddress(SceUID module) {
  if (module < 1 || static_cast<usize>(module) > modules_.size()) return 0;
  return modules_[module - 1].record;
}

// Looks at functions, not variables, and not at the kernel's libraries. A module whose start
// returned nonzero gives 0, since its name and exports are cleared.
CodeAddress Modules::findExport(const std::string& module, const std::string& library, u32 nid) {
  for (const Loaded& m : modules_) {
    if (m.name != module) continue;
    for (const auto& e : m.description.exports) {
      if (e.library != library) continue;
      for (const auto& f : e.functions) {
        if (f.nid == nid) return f.address;
      }
    }
  }
  return 0;
}

// A second registration under the same file name replaces the first.
void Modules::registerModuleFile(const std::string& fileName, ModuleFactory factory) {
  files_[fileName] = std::move(factory);
}

// The directory is ignored: "a/b/c.prx" looks up "c.prx". The factory runs anew on each load, and
// create fails the run if a module of that name is still loaded.
SceUID Modules::load(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  auto it = files_.find(fileName);
  if (it == files_.end()) return static_cast<SceUID>(0x8002012E);  // no such module file
  return create(it->second());
}

// Returns 0 both when no handler is set and when the id names no module. The handler gets the
// record's console address.
s32 Modules::announceStart(SceUID module) {
  const ConsoleAddress recordAddr = recordAddress(module);
  if (recordAddr == 0 || startHandler_ == 0) return 0;
  return static_cast<s32>(platform::callCode(startHandler_, recordAddr));
}

s32 Modules::start(SceUID module, SceSize argumentSize, const void* argument) {
  if (recordAddress(module) == 0) return static_cast<s32>(0x8002012E);
  // The handler's result is dropped here and does not keep the entry from running.
  announceStart(module);
  // Taken after the handler has run: a module created there may make modules_ grow and move its
  // entries.
  const ModuleDescription& d = modules_[module - 1].description;
  if (d.moduleStart == 0) return 0;
  // The entry gets its own copy of the argument block, as the kernel copies it.
  ConsoleAddress copy = 0;
  if (argumentSize > 0 && argument != nullptr) {
    copy = console_.memory().reserve(argumentSize, 16, "module argument");
    std::memcpy(console_.memory().bytes(copy, argumentSize), argument, argumentSize);
  }
  if (d.placedText != 0) {
    // The kernel starts a module on a thread of its own, on 4 KiB unless the
    // module asks for more with module_start_thread_parameter.
    console_.cpu().setNextStack(d.startStackSize != 0 ? d.startStackSize : kStartStackBytes,
                                "module_start of PRX module " + d.name);
  }
  const s32 result = static_cast<s32>(platform::callCode(d.moduleStart, argumentSize, copy));
  // A module that declines to stay (1) or fails is unloaded: no longer found
  // by its name, its exports gone.
  if (result != 0) {
    // Indexed afresh rather than through d, since the entry may itself have created modules and
    // moved the vector's storage. The element stays, so other ids keep their meaning and record
    // still answers for this one.
    modules_[module - 1].name.clear();
    modules_[module - 1].description.exports.clear();
  }
  return result;
}

// One address is kept. The caller gets the old one, 0 if there was none, and a new handler has to
// call it for the chain to hold; setting 0 ends the announcements.
CodeAddress Modules::setStartModuleHandler(CodeAddress handler) {
  const CodeAddress previous = startHandler_;
  startHandler_ = handler;
  return previous;
}

// The first call reserves the block and later calls return the same bytes as they stand. Alignment
// counts on that first call alone and is at least 16: a request for 4 gets 16, one for 64 gets 64.
void* Modules::moduleState(const std::string& name, u32 size, u32 alignment) {
  auto it = states_.find(name);
  if (it == states_.end()) {
    const ConsoleAddress address = console_.memory().reserve(size, alignment < 16 ? 16 : alignment,
                                                             "module state");
    it = states_.emplace(name, std::make_pair(address, size)).first;
  } else if (it->second.second != size) {
    fail("module " + name + " asked for its state with two different sizes");
  }
  return console_.memory().bytes(it->second.first, size);
}

CodeAddress Modules::kernelFunction(const std::string& library, u32 nid) const {
  return kernelLibraryFunction(library, nid);
}

}  // namespace model
