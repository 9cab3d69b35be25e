// The NIDs under which each version's impose driver imports its controller
// read and its frame-buffer call (model/kernel/console_modules.h declares them).
#include "model/kernel/console_modules.h"
#include "model/firmware/native_nids.h"
#include "model/firmware/system_versions.h"

namespace model {
namespace {

constexpr char kControllerLibrary[] = "sceCtrl_driver";
constexpr u32 kClassicPeekBufferPositive = 0x3A622550;

// The frame-buffer call by generation; 6.00 and 6.10 export 6.20's.
constexpr u32 kFrameBufferCall500 = 0xE4A61BA0;
constexpr u32 kFrameBufferCall620 = 0xDC68E0EF;
constexpr u32 kFrameBufferCall635 = 0xDF998667;
constexpr u32 kFrameBufferCall660 = 0x3E17FE8D;

}  // namespace

u32 imposeControllerNid(s32 version) {
  return firmware::nativeNid(kControllerLibrary, kClassicPeekBufferPositive, version);
}

u32 imposeDisplayNid(s32 version) {
  switch (firmware::nidGeneration(version)) {
    case firmware::NidGeneration::k500:
      return kFrameBufferCall500;
    case firmware::NidGeneration::k620:
      return kFrameBufferCall620;
    case firmware::NidGeneration::k635:
      return kFrameBufferCall635;
    default:
      return kFrameBufferCall660;
  }
}

}  // namespace model
