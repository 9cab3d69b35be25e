// The module registry. Every module the model knows has a real kernel module
// record, export table and import table in simulated memory, in the console's
// format, so that code which walks them (by library name and NID) sees what it
// would see on the console. Import stubs are filled as the loader fills them:
// a jump to the exported function and a no-op.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;

struct ExportedFunction {
  u32 nid;
  CodeAddress address;
};
struct ExportedVariable {
  u32 nid;
  ConsoleAddress address;
};
struct LibraryExports {
  std::string library;
  u16 version = 0x0011;
  u16 attribute = 0x0001;
  std::vector<ExportedFunction> functions;
  std::vector<ExportedVariable> variables;
};
struct LibraryImports {
  std::string library;
  u16 version = 0x0011;
  u16 attribute = 0x0009;
  std::vector<u32> nids;
};

struct ModuleDescription {
  std::string name;
  u16 attribute = 0x1007;
  // Machine code placed at the start of the module's text; the text is at
  // least textSize bytes (the rest zero).
  std::vector<u32> code;
  u32 textSize = 0;
  // Text a loader has already placed (a PRX image, model/kernel/prx_loader.h): the
  // record points at it, textSize bytes long, and `code` stays empty.
  ConsoleAddress placedText = 0;
  std::vector<LibraryExports> exports;
  std::vector<LibraryImports> imports;
  // Import entries a loader has already linked in the placed image (a PRX
  // image's own table): the record points at them when `imports` is empty.
  ConsoleAddress placedImportTable = 0;
  u32 placedImportTableSize = 0;
  // Entry points; 0 when the module has none.
  CodeAddress moduleStart = 0;
  CodeAddress moduleRebootBefore = 0;
  // The stack module_start runs on, from the module's
  // module_start_thread_parameter; 0: the kernel's 4 KiB.
  u32 startStackSize = 0;
};

// What sceKernelLoadModule finds for a file: a module of ours built for the
// host, standing in for the PRX file of the same name.
using ModuleFactory = std::function<ModuleDescription()>;

class Modules {
 public:
  explicit Modules(Console& console);
  ~Modules();

  // Places a module's record and tables in simulated memory and links its
  // imports against the modules already there (and the kernel's libraries).
  // Returns the module id.
  SceUID create(const ModuleDescription& description);
  platform::ModuleRecord* find(const std::string& name);
  platform::ModuleRecord* record(SceUID module);
  ConsoleAddress recordAddress(SceUID module);
  // "module X +0x1234" for an address in a loaded module's text, or "".
  std::string describeCode(CodeAddress code) const;
  // The address of a function a module exports, or 0.
  CodeAddress findExport(const std::string& module, const std::string& library, u32 nid);

  // Files that sceKernelLoadModule can load: the host module stands in for the
  // file, which must also exist on its device.
  void registerModuleFile(const std::string& fileName, ModuleFactory factory);
  SceUID load(const std::string& path);
  // Runs the start-module handlers, then the module's start entry, in the
  // calling thread. Returns the entry's result.
  s32 start(SceUID module, SceSize argumentSize, const void* argument);
  // Loads and starts a plug-in as the custom firmware does when a game starts,
  // in a thread of the firmware's; the run carries it out.
  void startPlugin(const std::string& path, const std::string& argument = "");
  // Calls every module's reboot entry from a kernel thread, as the kernel does
  // before a reboot; the run carries it out.
  void rebootBefore();

  // Leaves every import of `library` unlinked in every module loaded, as the
  // loader does when the module exporting it goes away.
  void unlinkImportsOf(const std::string& library);

  // Start-module handler chain (the custom firmware keeps one; each handler
  // calls the one before it).
  CodeAddress setStartModuleHandler(CodeAddress handler);
  // Announces a module start through the handler chain; returns its result.
  s32 announceStart(SceUID module);

  // Our modules' state blocks in simulated memory, one per module name.
  void* moduleState(const std::string& name, u32 size, u32 alignment);

  // The model's kernel libraries: every function of the import table that the
  // model implements, by library and NID.
  CodeAddress kernelFunction(const std::string& library, u32 nid) const;

 private:
  struct Loaded {
    std::string name;
    ConsoleAddress record;
    ModuleDescription description;
  };
  Console& console_;
  std::vector<Loaded> modules_;
  std::map<std::string, ModuleFactory> files_;
  std::map<std::string, std::pair<ConsoleAddress, u32>> states_;
  CodeAddress startHandler_ = 0;
  ConsoleAddress lastRecord_ = 0;
  ConsoleAddress unknownImport(const std::string& module, const std::string& library, u32 nid);
};

}  // namespace model
