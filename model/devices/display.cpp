// The display and sceDisplay_driver.
#include "model/devices/display.h"

#include <cstring>

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/kernel.h"

namespace model {

namespace {

// The driver's record: the frame buffer's address, its width, its format.
struct FrameBufferRecord {
  // The record is copied to and from console memory byte by byte, so the order and size of these
  // fields are its layout there.
  u32 topAddress;
  s32 bufferWidth;
  s32 pixelFormat;
};
// A page, so that what the model reserves after it keeps its place within a page.
constexpr u32 kFrameBufferRecordBytes = 4096;
static_assert(sizeof(FrameBufferRecord) <= kFrameBufferRecordBytes);

}  // namespace

Display::Display(Console& console) : console_(console) {
  // The record gets its boot values here, so frameBuffer() has something valid to read before the
  // first setFrameBuffer().
  frameBufferRecord_ = console_.memory().reserve(kFrameBufferRecordBytes, 4, "display driver: frame buffer");
  const FrameBufferRecord boot{kBootFrameBuffer.topAddress, kBootFrameBuffer.bufferWidth, kBootFrameBuffer.pixelFormat};
  std::memcpy(console_.memory().bytes(frameBufferRecord_, sizeof boot), &boot, sizeof boot);
}

// Reads the record from console memory on each call instead of a cached member, so a change to
// that memory shows up in the next answer.
FrameBuffer Display::frameBuffer() const {
  FrameBufferRecord record;
  std::memcpy(&record, console_.memory().bytes(frameBufferRecord_, sizeof record), sizeof record);
  return {record.topAddress, record.bufferWidth, record.pixelFormat};
}

Display::~Display() = default;

s32 Display::getMode(s32* mode, s32* width, s32* height) const {
  if (mode != nullptr) *mode = kDisplayMode;
  if (width != nullptr) *width = kDisplayWidth;
  if (height != nullptr) *height = kDisplayHeight;
  return 0;
}

s32 Display::getFrameBuffer(void** topAddress, s32* bufferWidth, s32* pixelFormat, s32) const {
  const FrameBuffer shown = frameBuffer();
  // Each output is optional, and a null pointer skips it. Address 0 becomes a null pointer without
  // a memory lookup, since it stands for no frame buffer.
  if (topAddress != nullptr) {
    *topAddress = shown.topAddress == 0 ? nullptr : console_.memory().bytes(shown.topAddress);
  }
  if (bufferWidth != nullptr) *bufferWidth = shown.bufferWidth;
  if (pixelFormat != nullptr) *pixelFormat = shown.pixelFormat;
  return 0;
}

s32 Display::waitVblankStart() {
  Scheduler& scheduler = console_.scheduler();
  ModelWait wait;
  wait.what = "the vertical blank";
  // The result is strictly later than now: at 16682 the wait ends at 16683, but at 16683 it ends
  // at 33366, so a thread calling in a loop always advances by a whole blank.
  wait.until = nextVblankAfter(scheduler.now());
  wait.waitType = kWaitTypeVblank;
  scheduler.wait(wait, "sceDisplayWaitVblankStart");
  return 0;
}

s32 Display::setFrameBuffer(u32 firstArgument, ConsoleAddress topAddress, s32 bufferWidth,
                            s32 pixelFormat, s32 sync) {
  // Both checks must precede the size calculation below: bytesPerPixel() answers 2 for any format
  // other than kPixel8888, and a negative width would turn huge in the cast to u32. Within these
  // limits the product is at most 1024 * 272 * 4 = 1114112 bytes, far from overflowing.
  if (pixelFormat < kPixel5650 || pixelFormat > kPixel8888) return error::kInvalidPixelFormat;
  if (bufferWidth < 1 || bufferWidth > kMaxBufferWidth) return error::kInvalidBufferWidth;
  if (topAddress != 0) {
    // Every line the display scans must lie in memory.
    console_.memory().bytes(topAddress, static_cast<u32>(bufferWidth) *
                                            static_cast<u32>(kDisplayHeight) *
                                            bytesPerPixel(pixelFormat));
  }
  // State changes only from here on, so a rejected call leaves the record, the last arguments and
  // the count as they were.
  const FrameBufferRecord record{topAddress, bufferWidth, pixelFormat};
  std::memcpy(console_.memory().bytes(frameBufferRecord_, sizeof record), &record, sizeof record);
  lastFirst_ = firstArgument;
  lastSync_ = sync;
  ++sets_;
  return 0;
}

// Whole periods elapsed, rounded down: at 50000 the count is 2, as the third blank starts at
// 50049.
u64 Display::vblankCount() const { return console_.scheduler().now() / kVblankPeriodUs; }

s32 displaySetFrameBuffer(u32 firstArgument, u32 topAddress, s32 bufferWidth, s32 pixelFormat,
                          s32 sync) {
  return Console::current().display().setFrameBuffer(firstArgument, topAddress, bufferWidth,
                                                     pixelFormat, sync);
}

}  // namespace model

extern "C" {

s32 sceDisplayGetMode(s32* mode, s32* width, s32* height) {
  return model::Console::current().display().getMode(mode, width, height);
}

s32 sceDisplayGetFrameBuf(void** topAddress, s32* bufferWidth, s32* pixelFormat, s32 sync) {
  return model::Console::current().display().getFrameBuffer(topAddress, bufferWidth, pixelFormat,
                                                            sync);
}

s32 sceDisplayWaitVblankStart() { return model::Console::current().display().waitVblankStart(); }

s32 sceDisplaySetFrameBuf(void* topAddress, s32 bufferWidth, s32 pixelFormat, s32 sync) {
  model::Console& console = model::Console::current();
  // A null pointer is turned into address 0 without asking for its console address, and
  // setFrameBuffer() then skips the range check. This call has no first argument of its own, so 0
  // is recorded for it.
  return console.display().setFrameBuffer(
      0, topAddress == nullptr ? 0 : console.memory().addressOf(topAddress), bufferWidth, pixelFormat, sync);
}

}  // extern "C"
