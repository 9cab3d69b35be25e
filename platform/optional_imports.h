// The imports a module can run without (imports.def's PLATFORM_OPTIONAL): no
// stub, so an import the firmware cannot link never keeps a module out. Each
// call looks its function up through the custom firmware's find-function
// service in the kernel module that exports it, by the native NID of the
// running generation where the export lists name one, else by the classic
// NID, and tells its caller when nothing was found; the caller then does
// without, in the way its feature states.
#pragma once
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/import_check.h"
#include "platform/kernel.h"
#include "platform/types.h"

namespace platform {

// The generations whose kernels export the same natives, as the optional
// imports list them.
inline constexpr u32 kNidGenerations = 4;
inline constexpr u32 kGenerationStarts[kNidGenerations] = {0x05000000, 0x06000000, 0x06030000, 0x06060000};
// A native of 0 asks by the classic NID.
inline constexpr u32 kAskByClassic = 0;
// The sources disagree about that generation: the call is not made.
inline constexpr u32 kUnsettled = 0xFFFFFFFF;

struct OptionalImport {
  const char* module;  // the kernel module exporting the library
  const char* library;
  u32 classic;
  u32 natives[kNidGenerations];
};

namespace optional {
#define PLATFORM_LIBRARY(library, word)
#define PLATFORM_IMPORT(library, function, nid)
#define PLATFORM_OPTIONAL(library, function, nid, module, n500, n620, n635, n660) \
  inline constexpr OptionalImport function{#module, #library, nid, {n500, n620, n635, n660}};
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
}  // namespace optional

// The NID to ask for on a system version, or kUnsettled. Versions before the
// first generation kept the classic NIDs.
constexpr u32 optionalNid(const OptionalImport& import, s32 devkit) {
  u32 nid = import.classic;
  for (u32 g = 0; g < kNidGenerations; ++g) {
    if (static_cast<u32>(devkit) >= kGenerationStarts[g]) {
      nid = import.natives[g] == kAskByClassic ? import.classic : import.natives[g];
    }
  }
  return nid;
}

// The function's address on the running console, or 0.
inline CodeAddress findOptional(const OptionalImport& import) {
  const u32 nid = optionalNid(import, sceKernelDevkitVersion());
  if (nid == kUnsettled) return 0;
  return cfwFindFunction(import.module, import.library, nid);
}

// Calls the function `Declared` names (its declaration in kernel.h) where
// the lookup found it; false, leaving `result` alone, where it found nothing.
template <auto Declared, typename Result, typename... Args>
inline bool callOptional(const OptionalImport& import, Result* result, Args... args) {
  const CodeAddress found = findOptional(import);
  if (found == 0) return false;
#if defined(AMBERVALE_CONSOLE)
  using Function = decltype(Declared);
  *result = reinterpret_cast<Function>(found)(args...);
#else
  // The model's own function takes the host's pointers; a lookup that found
  // another function is called as the console would call it.
  if (found == codeAddressOf<Declared>()) {
    *result = Declared(args...);
  } else {
    *result = static_cast<Result>(callCode(found, args...));
  }
#endif
  return true;
}

// The optional calls the modules make, each answering as an unlinked stub
// would (kLibraryNotLinked) where the function could not be found.
inline constexpr s32 kNotFound = static_cast<s32>(kLibraryNotLinked);

inline s32 queryMemoryPartitionInfo(SceUID partition, PartitionInfo* info) {
  s32 result = kNotFound;
  callOptional<&::sceKernelQueryMemoryPartitionInfo>(optional::sceKernelQueryMemoryPartitionInfo, &result,
                                                      partition, info);
  return result;
}
inline s32 queryMemoryInfo(ConsoleAddress address, SceUID* partition, SceUID* block) {
  s32 result = kNotFound;
  callOptional<&::sceKernelQueryMemoryInfo>(optional::sceKernelQueryMemoryInfo, &result, address, partition, block);
  return result;
}
inline s32 queryMemoryBlockInfo(SceUID block, MemoryBlockInfo* info) {
  s32 result = kNotFound;
  callOptional<&::sceKernelQueryMemoryBlockInfo>(optional::sceKernelQueryMemoryBlockInfo, &result, block, info);
  return result;
}
// False where the call could not be found.
inline bool partitionMaxFreeMemSize(SceUID partition, SceSize* size) {
  return callOptional<&::sceKernelPartitionMaxFreeMemSize>(optional::sceKernelPartitionMaxFreeMemSize, size,
                                                           partition);
}
// False where the WLAN's state cannot be read.
inline bool wlanPowerStatus(s32* status) {
  return callOptional<&::sceSysconGetWlanPowerStatus>(optional::sceSysconGetWlanPowerStatus, status);
}
inline bool batteryLifeTime(s32* minutes) {
  return callOptional<&::scePowerGetBatteryLifeTime>(optional::scePowerGetBatteryLifeTime, minutes);
}
inline bool batteryLifePercent(s32* percent) {
  return callOptional<&::scePowerGetBatteryLifePercent>(optional::scePowerGetBatteryLifePercent, percent);
}
inline bool batteryChargingStatus(s32* status) {
  return callOptional<&::scePowerGetBatteryChargingStatus>(optional::scePowerGetBatteryChargingStatus, status);
}

}  // namespace platform
