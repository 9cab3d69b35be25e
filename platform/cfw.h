// The custom firmware's services, known only by NID (imports.def); the names
// are ours and say what each does.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

extern "C" {

// SystemCtrlForKernel 0x1C90BECB: installs a handler called with the module
// record of every module about to start; returns the handler installed before
// (or 0), which the new handler must call with the same record.
CodeAddress cfwSetStartModuleHandler(CodeAddress handler);
// SystemCtrlForKernel 0x159AF5CC: the address of an exported function, or 0.
u32 cfwFindFunction(const char* moduleName, const char* libraryName, u32 nid);
// SystemCtrlForKernel 0x78E46415: a registered I/O driver by name, or null.
platform::IoDriver* cfwFindDriver(const char* driverName);
// SystemCtrlForKernel 0xAC56B90B: the path of the disc image in use, or null.
char* cfwGetDiscImagePath();
// SystemCtrlForKernel 0x2D10FB28: starts a file as a new title of the given
// application type; returns only on failure.
s32 cfwLaunchTitle(s32 applicationType, const char* path, platform::LaunchParams* params);

// KUBridge 0x8E5A4057: the running title's application type.
s32 bridgeApplicationType();
// KUBridge 0x1742445F: writes the running title's file path (256 bytes).
s32 bridgeInitFileName(char* path);
// KUBridge 0x24331850: a number; 4 together with bridgeBootSource() 0x50 selects
// the emulated memory-card wait.
s32 bridgeModelNumber();
// KUBridge 0x60DDB4AE: a number; see bridgeModelNumber.
s32 bridgeBootSource();

}  // extern "C"
