// A console model whose memory stick holds the shipped menu and engine files,
// the menu's settings with one BOKASHI level, and two saved slots with their
// screenshots (made here); the menu is started as the firmware starts it and
// driven by the scripted controller, frame by frame, each frame's
// instructions counted.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/menu/cpu_profile.h"
#include "model/console.h"

namespace menu_bench {

// What one action cost, from its press to the end of its last frame.
struct ActionCost {
  std::string name;
  u64 instructions = 0;
  u64 busiestFrame = 0;  // instructions in the busiest frame
  u64 frames = 0;
  u64 loads = 0;
  u64 stores = 0;
  u64 hostCopies = 0;
  u64 hostCopyBytes = 0;
  u64 stickBytes = 0;     // read from and written to the memory stick
  u64 folderMakes = 0;    // sceIoMkdir calls
  std::vector<std::pair<std::string, u64>> functions;  // instructions by function, most first
};

class MenuSession {
 public:
  explicit MenuSession(s32 blurLevel);
  ~MenuSession();

  // Presses `buttons` for a few frames from the next frame on and runs until
  // `done` holds after a frame (at most `maxFrames` frames), or for
  // `maxFrames` frames when `done` is empty.
  ActionCost act(const std::string& name, u32 buttons, u32 maxFrames, const std::function<bool()>& done = {});
  // Whether the screenshot of the slot with this letter has been read and
  // closed since the last action began.
  bool screenshotClosed(char letter) const;

 private:
  std::unique_ptr<model::Console> console_;
  CpuProfile profile_;
  Symbols symbols_;
};

}  // namespace menu_bench
