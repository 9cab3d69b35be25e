// prx_tables: writes a module's loader tables (module info, exports, import
// stubs) as assembly, from the module's objects and platform/imports.def.
//
//   prx_tables --output FILE.S --link-script FILE.ld --module-name NAME
//              [--version MAJOR.MINOR] [--attribute 0x1007]
//              [--entry module_start=SYMBOL]...
//              [--library NAME:VERSION:ATTRIBUTE SYMBOL=NID ...]...
//              --objects FILE.o|FILE.a ...
//
// SYMBOL is a C symbol or a qualified C++ function name. The link script goes
// on the module's link line: it names the entry when module_start is a C++
// function.
#include <cstdio>
#include <string>
#include <vector>

#include "console/tools/byte_io.h"
#include "console/tools/module_tables.h"
#include "console/tools/prx_format.h"
#include "console/tools/tool_error.h"

namespace {

void parseVersion(const std::string& text, prx::ModuleSpec& module) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    throw prx::ToolError("version '" + text + "' is not MAJOR.MINOR");
  }
  module.versionMajor =
      static_cast<std::uint8_t>(prx::parseNumber(text.substr(0, dot), 0xFF, "major version"));
  module.versionMinor =
      static_cast<std::uint8_t>(prx::parseNumber(text.substr(dot + 1), 0xFF, "minor version"));
}

int run(int argc, char** argv) {
  prx::ModuleSpec module;
  module.attribute = prx::kKernelPluginAttribute;
  std::string output;
  std::string linkScript;
  std::vector<std::string> objects;
  bool inObjects = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        throw prx::ToolError(argument + " needs a value");
      }
      return argv[++i];
    };
    if (inObjects) {
      objects.push_back(argument);
    } else if (argument == "--output") {
      output = value();
    } else if (argument == "--link-script") {
      linkScript = value();
    } else if (argument == "--entry") {
      module.entryPoints.push_back(prx::parseEntryPointSpec(value()));
    } else if (argument == "--module-name") {
      module.name = value();
    } else if (argument == "--version") {
      parseVersion(value(), module);
    } else if (argument == "--attribute") {
      module.attribute =
          static_cast<std::uint16_t>(prx::parseNumber(value(), 0xFFFF, "module attribute"));
    } else if (argument == "--library") {
      module.libraries.push_back(prx::parseLibrarySpec(value()));
    } else if (argument == "--objects") {
      inObjects = true;
    } else if (argument.find('=') != std::string::npos && argument[0] != '-') {
      if (module.libraries.empty()) {
        throw prx::ToolError("function " + argument + " comes before any --library");
      }
      module.libraries.back().functions.push_back(prx::parseFunctionSpec(argument));
    } else {
      throw prx::ToolError("unknown argument '" + argument + "'");
    }
  }
  if (output.empty() || linkScript.empty() || module.name.empty() || objects.empty()) {
    throw prx::ToolError(
        "usage: prx_tables --output FILE.S --link-script FILE.ld --module-name NAME ... "
        "--objects FILE...");
  }
  prx::ObjectSymbols symbols;
  for (const std::string& object : objects) {
    prx::collectObjectSymbols(prx::readFile(object), object, symbols);
  }
  const prx::ModuleTables tables = prx::generateModuleTables(module, symbols);
  prx::writeFile(output, prx::Bytes(tables.assembly.begin(), tables.assembly.end()));
  prx::writeFile(linkScript, prx::Bytes(tables.linkScript.begin(), tables.linkScript.end()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "prx_tables: %s\n", error.what());
    return 1;
  }
}
