// The console build's answers to what the firmware's KUBridge would say: the
// kernel services that bridge wraps, called directly (KUBridge itself is a
// syscall library, and a syscall made from kernel mode does not work).
#include "platform/cfw.h"
#include "platform/kernel.h"

namespace {
// The caller's buffer for the title's path.
constexpr int kPathBytes = 256;
}  // namespace

extern "C" {

s32 bridgeApplicationType() { return sceKernelInitApitype(); }

s32 bridgeInitFileName(char* path) {
  const char* name = sceKernelInitFileName();
  int i = 0;
  if (name != nullptr) {
    for (; i < kPathBytes - 1 && name[i] != 0; ++i) path[i] = name[i];
  }
  path[i] = 0;
  return 0;
}

s32 bridgeModelNumber() { return sceKernelGetModel(); }

s32 bridgeBootSource() { return cfwKernelBootFrom(); }

}  // extern "C"
