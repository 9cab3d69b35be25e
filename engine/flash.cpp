// The flash devices, assigned afresh after a restore and before a reboot.
#include "engine/engine.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

void AssignFlash() {
  sceIoAssign("flash0:", "lflash0:0,0", "flashfat0:", platform::kAssignReadOnly, nullptr, 0);
  sceIoAssign("flash1:", "lflash0:0,1", "flashfat1:", platform::kAssignReadWrite, nullptr, 0);
  sceIoAssign("flash2:", "lflash0:0,2", "flashfat2:", platform::kAssignReadWrite, nullptr, 0);
}

void UnassignFlash() {
  sceIoUnassign("flash0:");
  sceIoUnassign("flash1:");
  sceIoUnassign("flash2:");
}

}  // namespace ambervale
