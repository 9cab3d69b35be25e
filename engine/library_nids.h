// The engine's exported library as other modules find it: by the module name
// Ambervale, the library name and these NIDs, in this export order.
#pragma once
#include "platform/types.h"

namespace ambervale {

inline constexpr char kLibraryName[] = "PspLsLibrary";
inline constexpr u16 kLibraryVersion = 0x0000;
inline constexpr u16 kLibraryAttribute = 0x0001;
inline constexpr u32 kNidSaveState = 0xC118AA99;
inline constexpr u32 kNidLoadState = 0xE34921F7;
inline constexpr u32 kNidPeekButtons = 0x743B4BE7;
// Added after the three, which never change: the first four bytes of the
// SHA-1 of "pspLsGetLastResult", read as a little-endian word, as the classic
// NIDs are made.
inline constexpr u32 kNidGetLastResult = 0xAF4B9A0E;

// A kernel-mode module.
inline constexpr u16 kModuleAttribute = 0x1007;

}  // namespace ambervale
