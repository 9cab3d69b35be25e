// The devices room: the hardware beside the CPU that the modules see through
// the kernel's drivers: the display and its vertical blank, the controller,
// the Media Engine with its own memory, and the graphics driver's copy of the
// video memory across a suspend.
//
// The display: its one mode, the frame buffer as last set, and the vertical
// blank, which starts every kVblankPeriodUs of the virtual clock. The display
// driver keeps the frame buffer it was given in its data in kernel memory,
// and shows what that holds: after a restore, the saved moment's, as the
// console's driver puts its saved setting back into the display at the resume.
#pragma once
#include "platform/memory_map.h"
#include "platform/types.h"

namespace model {

class Console;

// 59.94 frames a second.
inline constexpr u64 kVblankPeriodUs = 16683;
// sceDisplayGetMode: the LCD's one mode.
inline constexpr s32 kDisplayMode = 0;
inline constexpr s32 kDisplayWidth = 480;
inline constexpr s32 kDisplayHeight = 272;
// Widest frame buffer line the display takes, in pixels.
inline constexpr s32 kMaxBufferWidth = 1024;

// Pixel formats of the frame buffer, named by their bits per channel.
enum PixelFormat : s32 {
  kPixel5650 = 0,
  kPixel5551 = 1,
  kPixel4444 = 2,
  kPixel8888 = 3,
};
inline constexpr u32 bytesPerPixel(s32 format) { return format == kPixel8888 ? 4 : 2; }

struct FrameBuffer {
  ConsoleAddress topAddress;  // 0: the display shows nothing
  s32 bufferWidth;
  s32 pixelFormat;
};

// What the system shows before anyone sets a frame buffer.
inline constexpr FrameBuffer kBootFrameBuffer{platform::kVideoMemory, 512, kPixel8888};

class Display {
 public:
  explicit Display(Console& console);
  ~Display();

  // ---- sceDisplay_driver
  s32 getMode(s32* mode, s32* width, s32* height) const;
  // The frame buffer as last set, whatever `sync` asks for.
  s32 getFrameBuffer(void** topAddress, s32* bufferWidth, s32* pixelFormat, s32 sync) const;
  // Blocks the calling thread until the next vertical blank starts (the one
  // after now, even when now is one).
  s32 waitVblankStart();
  // The display driver's frame-buffer call (see displaySetFrameBuffer). A
  // buffer outside the memory map fails the run.
  s32 setFrameBuffer(u32 firstArgument, ConsoleAddress topAddress, s32 bufferWidth,
                     s32 pixelFormat, s32 sync);

  // ---- Inspection
  FrameBuffer frameBuffer() const;
  u32 frameBufferSets() const { return sets_; }
  u32 lastFirstArgument() const { return lastFirst_; }
  s32 lastSync() const { return lastSync_; }
  // Vertical blanks since boot, and when the next one starts after a time.
  u64 vblankCount() const;
  static u64 nextVblankAfter(u64 time) { return (time / kVblankPeriodUs + 1) * kVblankPeriodUs; }

 private:
  Console& console_;
  ConsoleAddress frameBufferRecord_ = 0;
  u32 sets_ = 0;
  u32 lastFirst_ = 0;
  s32 lastSync_ = 0;
};

// The display driver's frame-buffer call, in the shape the overlay module calls
// it: a first argument passed through, the frame buffer's address, its buffer
// width, its pixel format, and the sync mode. Exported from the
// "sceDisplay_Service" model module under the system version's NID.
s32 displaySetFrameBuffer(u32 firstArgument, u32 topAddress, s32 bufferWidth, s32 pixelFormat,
                          s32 sync);

}  // namespace model

extern "C" {
// sceDisplay, the user-mode library: a game sets its frame buffer (null: none).
s32 sceDisplaySetFrameBuf(void* topAddress, s32 bufferWidth, s32 pixelFormat, s32 sync);
}
