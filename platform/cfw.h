// The custom firmware's services, known only by NID (imports.def); the names
// are ours and say what each does.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

extern "C" {

// SystemCtrlForKernel 0x1C90BECB: installs a handler called with the module
// record of every module about to start; returns the handler installed before
// (or 0), which the handler being installed must call with the same record.
CodeAddress cfwSetStartModuleHandler(CodeAddress handler);
// SystemCtrlForKernel 0x159AF5CC: the address of an exported function, or 0.
u32 cfwFindFunction(const char* moduleName, const char* libraryName, u32 nid);
// SystemCtrlForKernel 0x78E46415: a registered I/O driver by name, or null.
platform::IoDriver* cfwFindDriver(const char* driverName);
// SystemCtrlForKernel 0xAC56B90B: the path of the disc image in use, or null.
char* cfwGetDiscImagePath();
// SystemCtrlForKernel 0x2D10FB28: starts a file as a fresh title of the given
// application type; returns only on failure.
s32 cfwLaunchTitle(s32 applicationType, const char* path, platform::LaunchParams* params);

// SystemCtrlForKernel 0x053FAC1D: where the title was booted from, as the
// custom firmware reports it (its own view for disc images on the memory stick).
s32 cfwKernelBootFrom();

// What the firmware's user-mode KUBridge (NIDs 0x8E5A4057, 0x1742445F,
// 0x24331850, 0x60DDB4AE) answers. That library is reached only by syscall,
// and a syscall made from kernel mode does not work, so on the console these
// are built on the kernel services it wraps (platform/console/bridge.cpp);
// the console model answers them itself.
//
// The running title's application type (sceKernelInitApitype).
s32 bridgeApplicationType();
// Writes the running title's file path into a 256-byte buffer, cut to fit
// (sceKernelInitFileName).
s32 bridgeInitFileName(char* path);
// The model number (sceKernelGetModel); 4 together with bridgeBootSource() 0x50
// selects the emulated memory-card wait.
s32 bridgeModelNumber();
// The custom firmware's boot source (cfwKernelBootFrom); see bridgeModelNumber.
s32 bridgeBootSource();

}  // extern "C"
