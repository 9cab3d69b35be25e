// The console's records as the modules read and write them. Every pointer
// inside a record is a 32-bit console address; layouts are the kernel's.
#pragma once
#include "platform/types.h"

namespace platform {

// The kernel's module record (what sceKernelFindModuleByName returns and what a
// start-module handler receives). Only the fields the modules use are named.
struct ModuleRecord {
  u32 next;                  // 0x00
  u16 attribute;             // 0x04
  u8 version[2];             // 0x06
  char name[28];             // 0x08: 27 characters and a terminator
  u32 reserved24[4];         // 0x24
  u32 textPartition;         // 0x34 (unused here)
  u32 reserved38[2];         // 0x38
  ConsoleAddress exportTable;  // 0x40
  u32 exportTableSize;         // 0x44: bytes
  ConsoleAddress importTable;  // 0x48
  u32 importTableSize;         // 0x4c: bytes
  u32 reserved50[5];           // 0x50
  CodeAddress entry;           // 0x64
  u32 gp;                      // 0x68
  CodeAddress textAddress;     // 0x6c
  u32 textSize;                // 0x70: bytes
  u32 dataSize;                // 0x74
  u32 bssSize;                 // 0x78
  u32 segmentCount;            // 0x7c
  u32 segmentAddress[4];       // 0x80
  u32 segmentSize[4];          // 0x90
};
static_assert(sizeof(ModuleRecord) == 0xa0);
static_assert(__builtin_offsetof(ModuleRecord, name) == 0x08);
static_assert(__builtin_offsetof(ModuleRecord, exportTable) == 0x40);
static_assert(__builtin_offsetof(ModuleRecord, importTable) == 0x48);
static_assert(__builtin_offsetof(ModuleRecord, textAddress) == 0x6c);

// One library in a module's export table. The value table holds the function
// NIDs, the variable NIDs, then the addresses in the same order.
struct ExportEntry {
  ConsoleAddress libraryName;  // null for the module's own unnamed entry
  u16 version;
  u16 attribute;
  u8 entryWords;  // length of this entry in 32-bit words
  u8 variableCount;
  u16 functionCount;
  ConsoleAddress valueTable;
};
static_assert(sizeof(ExportEntry) == 16);

// One library in a module's import table; the stub for function i is the
// 8 bytes at stubs + 8 * i.
struct ImportEntry {
  ConsoleAddress libraryName;
  u16 version;
  u16 attribute;
  u8 entryWords;
  u8 variableCount;
  u16 functionCount;
  ConsoleAddress nidTable;
  ConsoleAddress stubs;
};
static_assert(sizeof(ImportEntry) == 20);
static_assert(__builtin_offsetof(ImportEntry, entryWords) == 8);
static_assert(__builtin_offsetof(ImportEntry, functionCount) == 10);
static_assert(__builtin_offsetof(ImportEntry, stubs) == 16);

inline constexpr u32 kStubBytes = 8;

// sceKernelReferThreadStatus fills this; size must be set first.
struct ThreadStatus {
  SceSize size;         // 0x00: sizeof(ThreadStatus)
  char name[32];        // 0x04
  u32 attribute;        // 0x24
  u32 status;           // 0x28: ThreadState bits
  CodeAddress entry;    // 0x2c
  ConsoleAddress stack; // 0x30
  s32 stackSize;        // 0x34
  u32 gp;               // 0x38
  s32 initPriority;     // 0x3c
  s32 currentPriority;  // 0x40
  s32 waitType;         // 0x44
  SceUID waitId;        // 0x48
  s32 wakeupCount;      // 0x4c
  s32 exitStatus;       // 0x50
  u32 runClocksLow;     // 0x54
  u32 runClocksHigh;    // 0x58
  u32 interruptPreemptCount;  // 0x5c
  u32 threadPreemptCount;     // 0x60
  u32 releaseCount;           // 0x64
};
static_assert(sizeof(ThreadStatus) == 104);

// Bits of ThreadStatus::status.
enum ThreadState : u32 {
  kThreadRunning = 0x01,
  kThreadReady = 0x02,
  kThreadWaiting = 0x04,
  kThreadSuspended = 0x08,
  kThreadDormant = 0x10,
  kThreadDead = 0x20,
};

// Thread attributes the modules look at.
inline constexpr u32 kThreadAttrUser = 0x80000000;  // a user-mode (game) thread

// sceKernelGetThreadmanIdList kinds.
inline constexpr s32 kIdListThreads = 1;

// The 64-byte system-event handler record.
struct SysEventHandler {
  s32 size;                   // 0x40
  ConsoleAddress name;        // handler name string
  u32 typeMask;               // which event groups reach it
  CodeAddress handler;        // int handler(int event, char* name, void* param, int* result)
  u32 gp;
  u32 busy;
  ConsoleAddress next;
  u32 reserved[9];
};
static_assert(sizeof(SysEventHandler) == 0x40);

// System events as the modules use them.
inline constexpr u32 kEventQueryCancelled = 0x101;  // a handler refused the query: no suspend follows
inline constexpr u32 kEventSuspending = 0x401;   // the console is going to sleep (every round of its phase-1 loop)
inline constexpr u32 kEventLastBeforeSleep = 0x4000;  // the last event before the hooked function and the power-off
inline constexpr u32 kEventResumed = 0x400000;   // the console has woken up

// One controller record as the console fills it.
struct CtrlData {
  u32 timeStamp;
  u32 buttons;
  u8 analogX;
  u8 analogY;
  u8 reserved[6];
};
static_assert(sizeof(CtrlData) == 16);

// Controller button bits.
enum Button : u32 {
  kButtonSelect = 0x1,
  kButtonStart = 0x8,
  kButtonUp = 0x10,
  kButtonRight = 0x20,
  kButtonDown = 0x40,
  kButtonLeft = 0x80,
  kButtonLTrigger = 0x100,
  kButtonRTrigger = 0x200,
  kButtonTriangle = 0x1000,
  kButtonCircle = 0x2000,
  kButtonCross = 0x4000,
  kButtonSquare = 0x8000,
  kButtonHome = 0x10000,
  kButtonHold = 0x20000,
  kButtonNote = 0x800000,
  kButtonScreen = 0x400000,
  kButtonVolUp = 0x100000,
  kButtonVolDown = 0x200000,
  kButtonWlanUp = 0x40000,
  kButtonRemote = 0x80000,
  kButtonDisc = 0x1000000,
  kButtonMs = 0x2000000,
};

// Date and time as the file system keeps it.
struct DateTime {
  u16 year;
  u16 month;
  u16 day;
  u16 hour;
  u16 minute;
  u16 second;
  u32 microsecond;
};
static_assert(sizeof(DateTime) == 16);

struct IoStat {
  SceMode mode;
  u32 attribute;
  SceOff size;
  DateTime creationTime;
  DateTime accessTime;
  DateTime modificationTime;
  u32 reserved[6];
};
static_assert(sizeof(IoStat) == 0x58);

// One directory entry from sceIoDread.
struct IoDirent {
  IoStat stat;
  char name[256];
  ConsoleAddress reserved;
  u32 dummy;
};

// An I/O driver as sceIoAddDrv takes it; the modules only pass it through.
struct IoDriver {
  ConsoleAddress name;
  u32 deviceType;
  u32 unknown;
  ConsoleAddress description;
  ConsoleAddress functions;
};

// File open flags and modes.
inline constexpr s32 kIoReadOnly = 0x0001;
inline constexpr s32 kIoWriteOnly = 0x0002;
inline constexpr s32 kIoReadWrite = 0x0003;
inline constexpr s32 kIoAppend = 0x0100;
inline constexpr s32 kIoCreate = 0x0200;
inline constexpr s32 kIoTruncate = 0x0400;
// With kIoCreate: the open fails when the name exists.
inline constexpr s32 kIoExclusive = 0x0800;
inline constexpr s32 kIoSeekSet = 0;
inline constexpr s32 kIoSeekCur = 1;
inline constexpr s32 kIoSeekEnd = 2;

// sceIoAssign modes.
inline constexpr s32 kAssignReadWrite = 0;
inline constexpr s32 kAssignReadOnly = 1;

// Memory-block placement for sceKernelAllocPartitionMemory.
inline constexpr s32 kPlaceLow = 0;
inline constexpr s32 kPlaceHigh = 1;
inline constexpr s32 kPlaceAddress = 2;

// sceKernelQueryMemoryPartitionInfo fills this; `size` is set by the caller.
struct PartitionInfo {
  SceSize size;
  ConsoleAddress startAddress;
  u32 memorySize;
  u32 attribute;
};
static_assert(sizeof(PartitionInfo) == 16);

// sceKernelQueryMemoryBlockInfo fills this; `size` is set by the caller.
inline constexpr u32 kBlockInfoNameBytes = 32;
struct MemoryBlockInfo {
  SceSize size;
  char name[kBlockInfoNameBytes];
  u32 attribute;
  ConsoleAddress address;
  u32 blockSize;
  u32 reserved[2];
};
static_assert(sizeof(MemoryBlockInfo) == 56);

// Application types (sceKernelApplicationType).
inline constexpr s32 kApplicationGame = 0x200;
// Boot sources (sceKernelBootFrom).
inline constexpr s32 kBootFromDisc = 0x20;
inline constexpr s32 kBootFromMemoryStick = 0x40;
// A PSP Go's internal memory (ef0:).
inline constexpr s32 kBootFromInternalMemory = 0x50;

// The 36-byte launch record the custom firmware's title launch takes.
struct LaunchParams {
  SceSize size;
  SceSize argumentSize;
  ConsoleAddress arguments;
  ConsoleAddress key;
  u32 vshArgumentSize;
  ConsoleAddress vshArguments;
  ConsoleAddress configFile;
  u32 unknown1;
  u32 unknown2;
};
static_assert(sizeof(LaunchParams) == 36);

}  // namespace platform
