// The global symbols that a module's object files and archives define and
// leave undefined: the stub generator imports exactly the undefined ones that
// platform/imports.def names, and exports the entry points that are defined.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "console/tools/byte_io.h"

namespace prx {

struct ObjectSymbols {
  std::set<std::string> defined;
  std::set<std::string> undefined;
};

// Adds the symbols of one file: a relocatable ELF object or an ar archive of
// them. `name` is used in messages only.
void collectObjectSymbols(const Bytes& bytes, const std::string& name, ObjectSymbols& symbols);

// Undefined symbols left once every file's definitions are taken into account.
std::set<std::string> unresolvedSymbols(const ObjectSymbols& symbols);

}  // namespace prx
