// Text in the built-in font: formatted printf-style by the kernel's formatter
// into a bounded buffer, forced to upper case (the font has no lower-case
// glyphs) and drawn with a one-pixel outline.
#pragma once
#include "menu/ui/menu_color.h"
#include "platform/types.h"

namespace velmora {

// Cells are 7 wide and placed 6 apart, so neighbours share a column (the later
// cell's pixels win there).
inline constexpr s32 kTextAdvance = 6;
// The longest line printAt draws, its terminator included.
inline constexpr u32 kPrintBufferBytes = 256;

// Draws the text with its first cell's top-left pixel at (x, y), strokes in
// the glyph colour and outlines in the outline colour. Nothing is drawn when a
// first cell would not fit ((x, y) off the screen, or x + 7 or y + 7 reaching
// width or height); otherwise the text is cut before the first cell that would
// reach the right edge. Returns the characters processed (drawn or blank), 0
// for nothing drawn.
s32 drawText(s32 x, s32 y, MenuColor glyph, MenuColor outline, const char* text);

// 'a' to 'z' become 'A' to 'Z' in place; every other byte stays.
void upcaseAscii(char* text);

// printf-style into buffer through the kernel's formatter, storing at most
// size bytes and always ending in a 0 (output longer than size - 1 is cut).
// Returns the characters stored before the terminator was placed (at most
// size, so size itself means the last one gave way to the 0). A size of 0
// stores nothing and returns 0.
s32 formatBounded(char* buffer, u32 size, const char* format, __builtin_va_list arguments)
    __attribute__((format(printf, 3, 0)));
s32 formatTo(char* buffer, u32 size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Formats into a 256-byte buffer, upper-cases it and draws it with drawText.
void printAt(s32 x, s32 y, MenuColor glyph, MenuColor outline, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace velmora
