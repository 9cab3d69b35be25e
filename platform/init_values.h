// What InitForKernel tells a module about the running title. Up to 5.55 that
// library lives in init.prx, which goes away once the system has booted, and
// the loader then unlinks its importers: a module reads these once, as it
// starts, and keeps them.
#pragma once
#include "platform/kernel.h"
#include "platform/types.h"

namespace platform {

// The kernel's boot file name is kept up to this many bytes, the terminator
// included (the path buffers of both modules).
inline constexpr u32 kInitFileNameBytes = 256;

struct InitValues {
  s32 applicationType;  // sceKernelApplicationType: 0x200 while a game runs
  s32 bootFrom;         // sceKernelBootFrom: 0x20 disc, 0x40 memory stick, ...
  // sceKernelInitFileName, cut to fit; empty when the kernel has none.
  char fileName[kInitFileNameBytes];
};

inline void readInitValues(InitValues& values) {
  values.applicationType = sceKernelApplicationType();
  values.bootFrom = sceKernelBootFrom();
  const char* name = sceKernelInitFileName();
  u32 i = 0;
  if (name != nullptr) {
    for (; i < kInitFileNameBytes - 1 && name[i] != '\0'; ++i) values.fileName[i] = name[i];
  }
  values.fileName[i] = '\0';
}

}  // namespace platform
