// Notices leave no trace. A notice box (showNotice, showWarning) is drawn
// straight into the game's picture; the pixels under it are kept first and
// put back when it goes (eraseNotice), in every pixel format, so that the
// picture the game shows afterwards, and the screenshot taken of it, are the
// game's own. Rows the game has drawn over meanwhile are left as the game drew
// them: only a row that still shows the notice gets its old pixels back.
#pragma once
#include "menu/ui/draw_target.h"
#include "menu/ui/menu_color.h"
#include "platform/types.h"

namespace velmora {

// Notices are at most this many characters: every box fits what is kept of
// the picture under it (the longest the menu shows is 17).
inline constexpr s32 kNoticeMaxChars = 32;
inline constexpr s32 kNoticeBoxHeight = 24;  // as kNoticeHeight in drawing.h
inline constexpr u32 kNoticeKeptBytes = kNoticeMaxChars * 8 * kNoticeBoxHeight * 4;

// The notice last drawn and the picture under it.
struct NoticeBackup {
  u8 up;  // a notice is on `target` and `under` holds what it covers
  DrawTarget target;
  s32 boxX, boxY;                  // where the box was drawn (eraseNotice names it so)
  s32 x0, y0, x1, y1;              // the part of the box on the screen, half-open
  char text[kNoticeMaxChars + 1];  // what it says, to draw it again elsewhere
  MenuColor textColor;
  u32 drawnRows[kNoticeBoxHeight];  // a digest of each row as the notice left it
  u8 under[kNoticeKeptBytes];
};

// Keeps the picture under the box of a notice at (x, y) on DrawTarget, which
// is drawn next; replaces what was kept before. The text is cut to
// kNoticeMaxChars; the kept copy is what the box is to show.
const char* keepUnderNotice(s32 x, s32 y, const char* text, MenuColor textColor);
// Notes the notice's rows as drawn, for the put-back.
void noteNoticeDrawn();
// Puts the kept picture back under the notice drawn at (x, y), on the frame
// buffer it was drawn on; nothing when no such notice is up.
void putBackUnderNotice(s32 x, s32 y);

// Keeps the notice on screen for a whole displayed frame, called once the
// game is frozen: when the display now shows another frame buffer than the
// one the notice was drawn on, the notice moves there; then the next two
// vertical blanks are waited for (the first shows the frame with the notice,
// the second ends it).
void holdNoticeOnScreen();

}  // namespace velmora
