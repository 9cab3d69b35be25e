// The engine as the console model loads it: a stand-in for the PRX file, with
// the module record, the export table and the entries of the real module.
#pragma once
#include "model/kernel/modules.h"

namespace ambervale::host {

// The module the model creates for "ambervale.prx" or "ambervale_umdid.prx".
model::ModuleDescription engineModule();

// Makes the engine's file loadable by sceKernelLoadModule under `fileName`.
void registerEngineFile(const char* fileName);

}  // namespace ambervale::host
