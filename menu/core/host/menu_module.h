// The menu as the console model loads it: a stand-in for the PRX file, with
// the module record and the start entry of the real module.
#pragma once
#include "model/kernel/modules.h"

namespace velmora::host {

// The menu's file name, as the custom firmware's plug-in list names it.
inline constexpr char kMenuFileName[] = "velmora_glint_mod.prx";

model::ModuleDescription menuModule();

// Makes the menu's file loadable by sceKernelLoadModule under `fileName`.
void registerMenuFile(const char* fileName = kMenuFileName);

}  // namespace velmora::host
