/*
 * Saves the pixels a notice box will cover, and later returns them row by row wherever the notice
 * is still intact. The calls share one record, so only the latest notice can be undone, and their
 * order matters: keepUnderNotice before drawing, noteNoticeDrawn straight after it,
 * putBackUnderNotice last. In between, holdNoticeOnScreen can move the notice to the buffer on
 * display.
 */
#include "menu/ui/notice_backup.h"

#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/frame_access.h"
#include "menu/ui/text_boxes.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

static_assert(kNoticeBoxHeight == kNoticeHeight);
// sceDisplayGetFrameBuf: the buffer being shown now.
constexpr s32 kShownNow = 1;
// One vertical blank puts the frame with the notice on the screen, the next
// takes it off: the notice has then been seen for one whole frame.
constexpr u32 kVblanksShown = 2;

NoticeBackup& backup() { return menuState().ui.notice; }

// Hashes the visible part of one row with 32-bit FNV-1a, so a drawn row is remembered in four
// bytes instead of a second copy of its pixels.
u32 rowDigest(const DrawTarget& t, const NoticeBackup& n, s32 row) {
  const u8* bytes = frame::rowBytes(t, n.x0, n.x1, row);
  const u32 length = static_cast<u32>(n.x1 - n.x0) * bytesPerPixel(t.pixelFormat);
  u32 hash = 2166136261u;
  for (u32 i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

u32 rowBytesOf(const NoticeBackup& n) { return static_cast<u32>(n.x1 - n.x0) * bytesPerPixel(n.target.pixelFormat); }

}  // namespace

const char* keepUnderNotice(s32 x, s32 y, const char* text, MenuColor textColor) {
  NoticeBackup& n = backup();
  // Cleared first, so a box wholly off the screen leaves nothing to put back.
  n.up = 0;
  u32 length = 0;
  // Null text counts as empty, and stopping at 32 characters leaves the last element for the
  // terminator.
  for (; text != nullptr && text[length] != 0 && length < static_cast<u32>(kNoticeMaxChars); ++length) {
    n.text[length] = text[length];
  }
  n.text[length] = 0;
  n.textColor = textColor;
  n.boxX = x;
  n.boxY = y;
  const DrawTarget& t = frame::target();
  const frame::Clip c = frame::clip(t, x, y, kNoticeCharWidth * static_cast<s64>(length), kNoticeHeight);
  if (c.empty()) return n.text;
  n.target = t;
  n.x0 = c.x0;
  n.y0 = c.y0;
  n.x1 = c.x1;
  n.y1 = c.y1;
  const u32 rowLength = rowBytesOf(n);
  for (s32 row = n.y0; row < n.y1; ++row) {
    // Kept rows are packed without the buffer's stride: 136 visible pixels of 4 bytes make 544
    // bytes, so the third row starts at 1088.
    memcpy(&n.under[static_cast<u32>(row - n.y0) * rowLength], frame::rowBytes(t, n.x0, n.x1, row), rowLength);
  }
  n.up = 1;
  return n.text;
}

void noteNoticeDrawn() {
  NoticeBackup& n = backup();
  if (n.up == 0) return;
  for (s32 row = n.y0; row < n.y1; ++row) n.drawnRows[row - n.y0] = rowDigest(n.target, n, row);
}

void putBackUnderNotice(s32 x, s32 y) {
  NoticeBackup& n = backup();
  // The position must match exactly, so erasing some other box leaves this notice up.
  if (n.up == 0 || n.boxX != x || n.boxY != y) return;
  n.up = 0;
  const u32 rowLength = rowBytesOf(n);
  for (s32 row = n.y0; row < n.y1; ++row) {
    if (rowDigest(n.target, n, row) != n.drawnRows[row - n.y0]) continue;  // the game drew here since
    memcpy(frame::rowBytes(n.target, n.x0, n.x1, row), &n.under[static_cast<u32>(row - n.y0) * rowLength], rowLength);
  }
}

void holdNoticeOnScreen() {
  NoticeBackup& n = backup();
  if (n.up == 0) return;
  void* top = nullptr;
  s32 bufferWidth = 0;
  s32 pixelFormat = 0;
  if (sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, kShownNow) >= 0 && top != nullptr) {
    const ConsoleAddress shown = platform::pointerToAddress(top);
    if (shown != n.target.topAddr || bufferWidth != n.target.bufferWidth || pixelFormat != n.target.pixelFormat) {
      // The game flipped before it froze: the notice goes where it is seen.
      char text[kNoticeMaxChars + 1];
      // Copied out because keepUnderNotice overwrites the record.
      memcpy(text, n.text, sizeof text);
      const MenuColor color = n.textColor;
      const s32 x = n.boxX;
      const s32 y = n.boxY;
      const DrawTarget drawnOn = n.target;
      // Must come before the redraw, while the record still describes the old buffer.
      putBackUnderNotice(x, y);
      menuState().ui.drawTarget = {drawnOn.width, drawnOn.height, bufferWidth, pixelFormat, shown};
      drawNoticeBox(x, y, text, color);
    }
  }
  for (u32 i = 0; i < kVblanksShown; ++i) sceDisplayWaitVblankStart();
}

}  // namespace velmora
