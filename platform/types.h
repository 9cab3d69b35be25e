// Fixed-width types of the console and the kernel's own typedefs. No host
// header is included: module code sees only these.
#pragma once

using u8 = __UINT8_TYPE__;
using u16 = __UINT16_TYPE__;
using u32 = __UINT32_TYPE__;
using u64 = __UINT64_TYPE__;
using s8 = __INT8_TYPE__;
using s16 = __INT16_TYPE__;
using s32 = __INT32_TYPE__;
using s64 = __INT64_TYPE__;
using usize = __SIZE_TYPE__;

using SceUID = s32;   // kernel object id; negative = error code
using SceSize = u32;  // byte count as the kernel passes it
using SceUInt = u32;
using SceMode = s32;  // file permission bits
using SceOff = s64;   // 64-bit file offset

// A 32-bit address in the console's memory map (data).
using ConsoleAddress = u32;
// A 32-bit address of machine code on the console.
using CodeAddress = u32;
