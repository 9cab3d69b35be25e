// The console kernel's error results as the model returns them: negative 32-bit
// words, each kind in one place so that tests and the model agree on them.
// File-system errors carry the errno in the low bits (0x8001xxxx), the I/O
// manager's own and the memory manager's are kernel codes (0x8002xxxx); the
// suspend service's are its own (0x802bxxxx).
#pragma once
#include "platform/types.h"

namespace model::error {

constexpr s32 code(u32 word) { return static_cast<s32>(word); }

// File systems (errno values in the console's numbering).
inline constexpr s32 kNoEntry = code(0x80010002);          // ENOENT: no such file or folder
inline constexpr s32 kIo = code(0x80010005);               // EIO: the host refused the transfer
inline constexpr s32 kAccess = code(0x8001000D);           // EACCES: not a name the model serves
inline constexpr s32 kBadAddress = code(0x8001000E);       // EFAULT: a null buffer
inline constexpr s32 kExists = code(0x80010011);           // EEXIST: the name is taken
inline constexpr s32 kNotDirectory = code(0x80010014);     // ENOTDIR: a file in the middle of a path
inline constexpr s32 kIsDirectory = code(0x80010015);      // EISDIR: a folder where a file is needed
inline constexpr s32 kInvalidName = code(0x80010016);      // EINVAL: a name FAT cannot hold
inline constexpr s32 kNoSpace = code(0x8001001C);          // ENOSPC
inline constexpr s32 kReadOnly = code(0x8001001E);         // EROFS: the disc, a read-only open
inline constexpr s32 kNotEmpty = code(0x8001005A);         // ENOTEMPTY

// The I/O manager.
inline constexpr s32 kTooManyFiles = code(0x80020320);     // every descriptor is in use
inline constexpr s32 kNoDevice = code(0x80020321);         // unknown device or unassigned alias
inline constexpr s32 kCrossDevice = code(0x80020322);      // rename between devices
inline constexpr s32 kBadDescriptor = code(0x80020323);    // not an open descriptor of this kind
inline constexpr s32 kInvalidArgument = code(0x80020324);  // null path, bad flags, bad whence
inline constexpr s32 kUnsupported = code(0x80020325);      // the device has no such operation
inline constexpr s32 kAliasUsed = code(0x80020326);        // sceIoAssign of an assigned device
inline constexpr s32 kDriverRegistered = code(0x8002032B); // sceIoAddDrv of a known name
inline constexpr s32 kNameTooLong = code(0x8002032D);      // a path or name beyond the limits

// The memory manager.
inline constexpr s32 kUnknownBlock = code(0x800200CB);      // no block with that id
inline constexpr s32 kIllegalArgument = code(0x800200D2);   // null name, zero size
inline constexpr s32 kIllegalPartition = code(0x800200D6);  // no such partition on this model
inline constexpr s32 kIllegalPlacement = code(0x800200D8);  // placement other than low/high/address
inline constexpr s32 kNoMemory = code(0x800200D9);          // no free range large enough

// The suspend service's volatile memory.
inline constexpr s32 kVolatileBusy = code(0x802B0200);       // the lock is held; TryLock never waits
inline constexpr s32 kVolatileNotLocked = code(0x802B0201);  // Unlock without holding the lock
inline constexpr s32 kVolatileBadMode = code(0x802B0202);    // a first argument other than 0

// The custom firmware.
inline constexpr s32 kLaunchNotModelled = code(0x80020325);  // the model starts no new title

}  // namespace model::error
