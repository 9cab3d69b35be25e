// The model's kernel libraries as the console's loader sees them: every
// function of platform/imports.def and platform/user_imports.def that the
// model implements and that emulated code can call through a stub, looked up
// by library name and NID.
#pragma once
#include <string>

#include "platform/types.h"

namespace model {

// The code address of the function, or 0 when the model has none under that
// library and NID.
CodeAddress kernelLibraryFunction(const std::string& library, u32 nid);

// Whether that kernel module exports the library, for the libraries whose
// functions the modules look up by name (imports.def's PLATFORM_OPTIONAL).
bool kernelModuleExports(const std::string& module, const std::string& library);

}  // namespace model
