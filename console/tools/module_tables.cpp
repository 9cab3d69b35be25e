#include "console/tools/module_tables.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "console/tools/import_table.h"
#include "console/tools/prx_format.h"
#include "console/tools/tool_error.h"

namespace prx {

namespace {

// The syslib functions a module may define, exported when it does.
struct EntryPoint {
  const char* symbol;
  std::uint32_t nid;
  bool required;
};
constexpr EntryPoint kEntryPoints[] = {
    {"module_start", kNidModuleStart, true},
    {"module_stop", kNidModuleStop, false},
    {"module_reboot_before", kNidModuleRebootBefore, false},
};

bool isPlainName(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// A C symbol, or a qualified C++ name (parts joined by "::").
bool isSymbolName(const std::string& text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9') || text.front() == ':' ||
      text.back() == ':') {
    return false;
  }
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '_' || c == '$' || c == ':')) {
      return false;
    }
  }
  return true;
}

// The demangled name of a function symbol without its parameter list, or ""
// for a symbol that is not a mangled C++ function.
std::string qualifiedName(const std::string& symbol) {
  if (symbol.rfind("_Z", 0) != 0) {
    return "";
  }
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || demangled == nullptr) {
    return "";
  }
  const std::string text = demangled.get();
  return text.substr(0, text.find('('));
}

// The object symbol the build means by `name`, or "" when none is defined.
std::string resolveSymbol(const std::string& name, const ObjectSymbols& symbols) {
  if (symbols.defined.count(name) != 0) {
    return name;
  }
  if (name.find("::") == std::string::npos) {
    return "";
  }
  std::string found;
  for (const std::string& symbol : symbols.defined) {
    if (qualifiedName(symbol) == name) {
      if (!found.empty()) {
        throw ToolError(name + " names more than one function (" + found + ", " + symbol + ")");
      }
      found = symbol;
    }
  }
  return found;
}

std::string hex(std::uint32_t value, int digits = 8) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

class Writer {
 public:
  void section(const char* name, const char* flags) {
    out_ << "\n\t.section " << name << ",\"" << flags << "\",@progbits\n";
  }
  void line(const std::string& text) { out_ << text << "\n"; }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// A kernel module imports the kernel's libraries, a user module (a game) the
// user-mode ones: the loader links a stub to no library of the other mode.
void writeImports(Writer& w, const ObjectSymbols& symbols, bool kernelModule) {
  const std::set<std::string> wanted = unresolvedSymbols(symbols);
  int index = 0;
  for (const ImportedLibrary& library : importTable()) {
    if (library.userMode() == kernelModule) {
      continue;
    }
    std::vector<const ImportedFunction*> used;
    for (const ImportedFunction& function : library.functions) {
      if (wanted.count(function.function) != 0) {
        used.push_back(&function);
      }
    }
    if (used.empty()) {
      continue;
    }
    const std::string tag = std::to_string(index++);
    w.section(".rodata.sceResident", "a");
    w.line(".Limport_name_" + tag + ":");
    w.line("\t.asciz \"" + library.name + "\"");
    w.section(".rodata.sceNid", "a");
    w.line("\t.p2align 2");
    w.line(".Limport_nids_" + tag + ":");
    for (const ImportedFunction* function : used) {
      w.line("\t.word " + hex(function->nid) + "\t# " + function->function);
    }
    w.section(".sceStub.text", "ax");
    w.line("\t.p2align 2");
    w.line(".Limport_stubs_" + tag + ":");
    for (const ImportedFunction* function : used) {
      const std::string& name = function->function;
      w.line("\t.globl " + name);
      w.line("\t.type " + name + ", @function");
      w.line(name + ":");
      w.line("\tjr $ra");
      w.line("\tnop");
      w.line("\t.size " + name + ", 8");
    }
    w.section(".lib.stub", "a");
    w.line("\t.p2align 2");
    w.line("\t.word .Limport_name_" + tag + "\t# " + library.name);
    w.line("\t.word " + hex(library.stubHeaderWord) + "\t# attribute, version");
    w.line("\t.byte " + std::to_string(kImportEntryWords) + ", 0");
    w.line("\t.half " + std::to_string(used.size()));
    w.line("\t.word .Limport_nids_" + tag);
    w.line("\t.word .Limport_stubs_" + tag);
  }
}

void writeExportEntry(Writer& w, const std::string& nameLabel, std::uint16_t version,
                      std::uint16_t attribute, int variables, std::size_t functions,
                      const std::string& valuesLabel) {
  w.section(".lib.ent", "a");
  w.line("\t.p2align 2");
  w.line("\t.word " + nameLabel);
  w.line("\t.half " + hex(version, 4));
  w.line("\t.half " + hex(attribute, 4));
  w.line("\t.byte " + std::to_string(kExportEntryWords) + ", " + std::to_string(variables));
  w.line("\t.half " + std::to_string(functions));
  w.line("\t.word " + valuesLabel);
}

void writeExports(Writer& w, const ModuleSpec& module, const ObjectSymbols& symbols,
                  std::string& linkScript) {
  w.section(".lib.ent.top", "a");
  w.line("\t.p2align 2");
  w.line("\t.word 0");
  w.section(".lib.ent", "a");
  w.line("\t.p2align 2");
  w.line(".Lent_top:");

  // Syslib: functions, then the one variable (module_info); NIDs, then values.
  struct Resolved {
    const EntryPoint* entry;
    std::string symbol;
  };
  std::vector<Resolved> entries;
  for (const EntryPoint& entry : kEntryPoints) {
    std::string wanted = entry.symbol;
    for (const auto& [name, symbol] : module.entryPoints) {
      if (name == entry.symbol) {
        wanted = symbol;
      }
    }
    const std::string symbol = resolveSymbol(wanted, symbols);
    if (!symbol.empty()) {
      entries.push_back(Resolved{&entry, symbol});
      if (symbol != entry.symbol && entry.nid == kNidModuleStart) {
        linkScript += "module_start = " + symbol + ";\n";
      }
    } else if (entry.required || wanted != entry.symbol) {
      throw ToolError("no object defines " + wanted);
    }
  }
  writeExportEntry(w, "0", 0, kExportAttributeSyslib, 1, entries.size(), ".Lsyslib_values");
  w.section(".rodata.sceResident", "a");
  w.line("\t.p2align 2");
  w.line(".Lsyslib_values:");
  for (const Resolved& resolved : entries) {
    w.line("\t.word " + hex(resolved.entry->nid) + "\t# " + resolved.entry->symbol);
  }
  w.line("\t.word " + hex(kNidModuleInfo) + "\t# module_info");
  for (const Resolved& resolved : entries) {
    w.line("\t.word " + resolved.symbol);
  }
  w.line("\t.word module_info");

  int index = 0;
  for (const ExportedLibrarySpec& library : module.libraries) {
    const std::string tag = std::to_string(index++);
    std::vector<std::string> resolved;
    for (const ExportedFunctionSpec& function : library.functions) {
      resolved.push_back(resolveSymbol(function.symbol, symbols));
      if (resolved.back().empty()) {
        throw ToolError(library.name + " exports " + function.symbol +
                        ", which no object defines (name a C++ function with its namespace)");
      }
    }
    writeExportEntry(w, ".Lexport_name_" + tag, library.version, library.attribute, 0,
                     library.functions.size(), ".Lexport_values_" + tag);
    w.section(".rodata.sceResident", "a");
    w.line(".Lexport_name_" + tag + ":");
    w.line("\t.asciz \"" + library.name + "\"");
    w.line("\t.p2align 2");
    w.line(".Lexport_values_" + tag + ":");
    for (const ExportedFunctionSpec& function : library.functions) {
      w.line("\t.word " + hex(function.nid) + "\t# " + function.symbol);
    }
    for (const std::string& symbol : resolved) {
      w.line("\t.word " + symbol);
    }
  }

  w.section(".lib.ent.btm", "a");
  w.line("\t.p2align 2");
  w.line(".Lent_end:");
  w.line("\t.word 0");
}

void writeModuleInfo(Writer& w, const ModuleSpec& module) {
  w.section(".lib.stub.top", "a");
  w.line("\t.p2align 2");
  w.line("\t.word 0");
  w.section(".lib.stub", "a");
  w.line("\t.p2align 2");
  w.line(".Lstub_top:");
  w.section(".lib.stub.btm", "a");
  w.line("\t.p2align 2");
  w.line(".Lstub_end:");
  w.line("\t.word 0");

  w.section(".rodata.sceModuleInfo", "a");
  w.line("\t.p2align 4");
  w.line("\t.globl module_info");
  w.line("\t.type module_info, @object");
  w.line("module_info:");
  w.line("\t.half " + hex(module.attribute, 4));
  w.line("\t.byte " + std::to_string(module.versionMinor) + ", " +
         std::to_string(module.versionMajor));
  w.line("\t.ascii \"" + module.name + "\"");
  w.line("\t.space " + std::to_string(kModuleNameCapacity - module.name.size()));
  // gp: the linker script's _gp, relocated like the table pointers. -G0 code
  // never reads it, and hooks run with their caller's gp anyway, but the
  // kernel sets it for the start thread and checkers expect the relocation.
  w.line("\t.word _gp");
  w.line("\t.word .Lent_top, .Lent_end, .Lstub_top, .Lstub_end");
  w.line("\t.size module_info, " + std::to_string(kModuleInfoSize));
}

}  // namespace

std::uint32_t parseNumber(const std::string& text, std::uint32_t maximum, const char* what) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || value > maximum) {
    throw ToolError(std::string("bad ") + what + " '" + text + "'");
  }
  return static_cast<std::uint32_t>(value);
}

ExportedLibrarySpec parseLibrarySpec(const std::string& text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) {
    throw ToolError("library '" + text + "' is not NAME:VERSION:ATTRIBUTE");
  }
  ExportedLibrarySpec library;
  library.name = text.substr(0, first);
  if (!isPlainName(library.name)) {
    throw ToolError("bad library name '" + library.name + "'");
  }
  library.version =
      static_cast<std::uint16_t>(parseNumber(text.substr(first + 1, second - first - 1), 0xFFFF,
                                             "library version"));
  library.attribute =
      static_cast<std::uint16_t>(parseNumber(text.substr(second + 1), 0xFFFF, "library attribute"));
  return library;
}

ExportedFunctionSpec parseFunctionSpec(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw ToolError("function '" + text + "' is not SYMBOL=NID");
  }
  ExportedFunctionSpec function;
  function.symbol = text.substr(0, equals);
  if (!isSymbolName(function.symbol)) {
    throw ToolError("bad symbol name '" + function.symbol + "'");
  }
  function.nid = parseNumber(text.substr(equals + 1), 0xFFFFFFFF, "NID");
  return function;
}

std::pair<std::string, std::string> parseEntryPointSpec(const std::string& text) {
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const std::string symbol = equals == std::string::npos ? "" : text.substr(equals + 1);
  bool known = false;
  for (const EntryPoint& entry : kEntryPoints) {
    known = known || name == entry.symbol;
  }
  if (!known || !isSymbolName(symbol)) {
    throw ToolError("entry point '" + text +
                    "' is not module_start, module_stop or module_reboot_before =SYMBOL");
  }
  return {name, symbol};
}

ModuleTables generateModuleTables(const ModuleSpec& module, const ObjectSymbols& symbols) {
  if (!isPlainName(module.name) || module.name.size() >= kModuleNameCapacity) {
    throw ToolError("module name '" + module.name +
                    "' must be 1 to 27 letters, digits, '_', '.' or '-'");
  }
  for (const ExportedLibrarySpec& library : module.libraries) {
    if (library.functions.empty()) {
      throw ToolError("library " + library.name + " exports no function");
    }
    if ((library.attribute & kExportAttributeSyslib) != 0) {
      throw ToolError("library " + library.name + " claims the syslib attribute");
    }
  }
  Writer w;
  w.line("# Loader tables of module " + module.name + ", written by prx_tables. Do not edit.");
  w.line("\t.set noreorder");
  w.line("\t.set nomacro");
  ModuleTables tables;
  writeModuleInfo(w, module);
  writeExports(w, module, symbols, tables.linkScript);
  writeImports(w, symbols, (module.attribute & kModuleAttributeKernel) != 0);
  tables.assembly = w.text();
  if (tables.linkScript.empty()) {
    tables.linkScript = "/* module_start is the entry under its own name. */\n";
  }
  return tables;
}

}  // namespace prx
