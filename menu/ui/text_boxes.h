// The framed text boxes every screen uses: a notice, a warning and the menu
// panel with its title line. Colours are the ForegroundColor and
// BackgroundColor settings.
#pragma once
#include "menu/ui/menu_color.h"
#include "platform/types.h"
#include "release_version.h"

namespace velmora {

// The menu's title line, and what replaces it when the outside sleep module
// "pspSleepMode_test", made for system software 5.00 only, had to be patched
// to run on this one: its states are then made by code its author never ran
// here.
inline constexpr char kMenuTitle[] = "VELMORA GLINT MOD v" AMBERVALE_VERSION_TEXT;
inline constexpr char kFirmwareWarningTitle[] = "SLEEP PLUG-IN IS FOR 5.00";
// FirmwareWarning bit that puts kFirmwareWarningTitle in the title line.
inline constexpr u8 kFirmwareWarningTitleBit = 0x01;

// The text of a notice starts this far in from the box's corner (the box's
// size is in drawing.h, beside eraseNotice).
inline constexpr s32 kNoticeInset = 8;
// Where the title line of every panel goes, whatever the panel's position.
inline constexpr s32 kTitleX = 8;
inline constexpr s32 kTitleY = 8;

// A box 8 x length wide at (x, y) filled with BackgroundColor and framed in
// ForegroundColor, with the text (upper-cased) in ForegroundColor. Returns the
// text's length, for eraseNotice. The picture under the box is kept first
// (notice_backup.h), so eraseNotice puts it back; a text longer than
// kNoticeMaxChars is cut there.
s32 showNotice(s32 x, s32 y, const char* text);
// The same with the text in the warning colour (red).
s32 showWarning(s32 x, s32 y, const char* text);
// The same with the text in any colour.
s32 drawNoticeBox(s32 x, s32 y, const char* text, MenuColor textColor);
// A w x h box in the notice colours, then the title line at (8, 8).
void drawPanel(s32 x, s32 y, s32 w, s32 h);

}  // namespace velmora
