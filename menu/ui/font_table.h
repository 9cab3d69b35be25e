// The menu's one bitmap font: a 7 x 7 cell for each character code 0 to 127.
#pragma once
#include "platform/types.h"

namespace velmora {

inline constexpr u32 kGlyphSize = 7;                          // pixels a side
inline constexpr u32 kGlyphCellBytes = kGlyphSize * kGlyphSize;  // 49
inline constexpr u32 kFontCellCount = 128;

// What each byte of a cell means when it is drawn.
inline constexpr char kStrokePixel = 'x';   // the glyph colour
inline constexpr char kOutlinePixel = '-';  // the outline colour
inline constexpr char kClearPixel = ' ';    // the frame buffer keeps its pixel

// Cell c is the 49 bytes from 49 * c, its rows top to bottom, 7 bytes a row
// from left to right. Glyphs exist for the arrows 1 (up) and 2 (down) and for
// '!' to the grave accent (punctuation, digits, capitals; "[]" and "/\" draw
// the SQUARE and TRIANGLE buttons); every other cell is clear. Strokes are
// one pixel wide in the inner 5 x 5 ('$' and ',' reach the top or bottom
// row), and the outline is every pixel touching a stroke, diagonals included.
struct FontTable {
  char cells[kFontCellCount][kGlyphCellBytes];
};
static_assert(sizeof(FontTable) == 6272);

extern const FontTable kFontTable;

}  // namespace velmora
