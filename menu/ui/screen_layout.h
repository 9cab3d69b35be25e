// Where the menu screens put their parts, in pixels from the top-left corner
// of the frame buffer. Everything lies in the left 242 columns and, but for
// the thumbnail pane, in the top 214 rows, which are what the menu saves of
// the game's image.
#pragma once
#include "platform/types.h"

namespace velmora::layout {

struct Point {
  s32 x;
  s32 y;
};
struct Rect {
  s32 x;
  s32 y;
  s32 w;
  s32 h;
};

// Lines of a list are one glyph cell (7 rows) and one empty row apart.
inline constexpr s32 kLinePitch = 8;

// ---- The mode screen --------------------------------------------------------
inline constexpr Rect kModePanel{0, 0, 162, 98};
// Mode line i (the mode at position i of ModeOrder) at y + kLinePitch * i.
inline constexpr Point kModeLines{6, 20};
// The key help, in ForegroundInfoColor; the gap before the last two lines
// sets the system keys apart from the menu's own.
inline constexpr Point kSelectBackHelp{12, 58};
inline constexpr Point kDeleteMoveHelp{12, 66};
inline constexpr Point kResetHelp{12, 76};
inline constexpr Point kShutdownHelp{12, 84};
// With "UNDO LAST LOAD" listed as a fifth line the help moves down this far,
// still inside the panel.
inline constexpr s32 kHelpShiftUnderUndoLoad = 4;
// Two notice boxes under the panel: the battery (its top frame row lies on
// the panel's bottom one) and the GameId (its top row on the battery box's
// bottom one).
inline constexpr Point kBatteryLine{0, 97};
inline constexpr Point kGameLine{0, 120};

// ---- The slot screen --------------------------------------------------------
inline constexpr Rect kSlotPanel{0, 0, 242, 110};
inline constexpr Point kModeName{6, 20};
// Slot line i at y + kLinePitch * i.
inline constexpr Point kSlotLines{6, 31};
// The highlighted slot's file size in a box of its own under the panel.
inline constexpr Rect kSizeBox{0, 109, 242, 26};
inline constexpr Point kSizeText{79, 118};
// The question a first TRIANGLE asks, centred in the size box in its place.
inline constexpr Point kDeleteQuestion{49, 118};
// A slot with a previous generation: the size line higher, and the
// generation's "PREVIOUS <date>" line under it.
inline constexpr Point kSizeTextOverPrevious{79, 113};
inline constexpr Point kPreviousLine{6, 123};
// The thumbnail inside a one-pixel frame.
inline constexpr Rect kThumbnailPane{0, 134, 242, 138};
inline constexpr Rect kThumbnailArea{1, 135, 240, 136};

// ---- The game's image under the menu ---------------------------------------
// MenuBacking covers the mode screen and the slot screen down to the top of
// the thumbnail pane and past it; PaneBacking the whole pane.
inline constexpr Rect kMenuBackingArea{0, 0, 242, 214};
inline constexpr Rect kPaneBackingArea{0, 134, 242, 138};

}  // namespace velmora::layout
