/*
 * Formats text into a bounded buffer and paints it into the current draw target, one font cell at
 * a time. printAt runs the whole path: the kernel's formatter passes characters to a sink that
 * stops at the buffer's size, the result is upper-cased, and drawText copies the cells as 16-bit
 * or 32-bit pixels. Nothing is kept between calls, but the draw target must be filled in
 * beforehand, as a zero address draws nothing.
 */
#include "menu/ui/text.h"

#include "menu/ui/font_table.h"
#include "menu/ui/frame_access.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// The marks prnt gives its sink before the first and after the last character.
constexpr int kFormatStartMark = 0x200;
// Cut down to a char the two marks would be 0 and 1, and a stored 0 would end the text at its
// start, so storeBounded drops both.
constexpr int kFormatEndMark = 0x201;

// `count` is the number of bytes stored and never exceeds `*size`. Both pointers are borrowed for
// the length of one prnt call.
struct BoundedSink {
  char* buffer;
  const u32* size;
  u32 count;
};

// Characters past the limit are neither stored nor counted.
void storeBounded(void* context, int character) {
  auto* sink = static_cast<BoundedSink*>(context);
  if (character == kFormatStartMark || character == kFormatEndMark) return;
  if (sink->count < *sink->size) sink->buffer[sink->count++] = static_cast<char>(character);
}

// Pixels that are neither stroke nor outline stay as they were. There is no clipping here; the
// caller has checked that the cell fits.
template <typename Pixel>
void drawCell(const DrawTarget& t, s32 x, s32 y, const char* cell, Pixel glyph, Pixel outline) {
  for (u32 row = 0; row < kGlyphSize; ++row) {
    const s32 rowY = y + static_cast<s32>(row);
    Pixel* p = frame::rowPixels<Pixel>(t, x, x + static_cast<s32>(kGlyphSize), rowY);
    for (u32 column = 0; column < kGlyphSize; ++column) {
      const char pixel = cell[row * kGlyphSize + column];
      if (pixel == kStrokePixel) {
        p[column] = glyph;
      } else if (pixel == kOutlinePixel) {
        p[column] = outline;
      }
    }
  }
}

// A cell placed at x fits while its last column lies left of the edge.
bool cellFits(s32 position, s32 limit) { return position + static_cast<s32>(kGlyphSize) < limit; }

}  // namespace

s32 drawText(s32 x, s32 y, MenuColor glyph, MenuColor outline, const char* text) {
  const DrawTarget& t = frame::target();
  // Using the smaller width keeps a cell from running past the end of a buffer row into the next.
  const s32 columns = t.width < t.bufferWidth ? t.width : t.bufferWidth;
  if (text == nullptr || text[0] == 0 || t.topAddr == 0 || x < 0 || y < 0 || !cellFits(x, columns) ||
      !cellFits(y, t.height)) {
    return 0;
  }
  // With an unknown pixel format nothing is painted, yet the characters are still stepped over and
  // counted.
  const bool drawable = isKnownPixelFormat(t.pixelFormat);
  const u32 glyphValue = colorToPixel(glyph, t.pixelFormat);
  const u32 outlineValue = colorToPixel(outline, t.pixelFormat);
  s32 i = 0;
  for (;;) {
    // As a signed value, a byte from 0x80 up is negative and leaves a blank, so it never indexes
    // the font table.
    const s8 code = static_cast<s8>(text[i]);
    if (drawable && code > 0) {
      const char* cell = kFontTable.cells[code];
      if (t.pixelFormat == kPixelFormat8888) {
        drawCell<u32>(t, x, y, cell, glyphValue, outlineValue);
      } else {
        drawCell<u16>(t, x, y, cell, static_cast<u16>(glyphValue), static_cast<u16>(outlineValue));
      }
    }
    ++i;
    if (text[i] == 0) break;
    x += kTextAdvance;
    if (!cellFits(x, columns)) break;
  }
  return i;
}

void upcaseAscii(char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

s32 formatBounded(char* buffer, u32 size, const char* format, __builtin_va_list arguments) {
  if (size == 0) return 0;
  BoundedSink sink{buffer, &size, 0};
  prnt(&storeBounded, &sink, format, arguments);
  // With size 4, "abcdef" stores four characters, the last gives way to the 0, and the buffer
  // holds "abc" while 4 is returned.
  buffer[sink.count < size ? sink.count : size - 1] = 0;
  return static_cast<s32>(sink.count);
}

s32 formatTo(char* buffer, u32 size, const char* format, ...) {
  __builtin_va_list arguments;
  __builtin_va_start(arguments, format);
  const s32 count = formatBounded(buffer, size, format, arguments);
  __builtin_va_end(arguments);
  return count;
}

void printAt(s32 x, s32 y, MenuColor glyph, MenuColor outline, const char* format, ...) {
  char line[kPrintBufferBytes];
  __builtin_va_list arguments;
  __builtin_va_start(arguments, format);
  formatBounded(line, sizeof line, format, arguments);
  __builtin_va_end(arguments);
  upcaseAscii(line);
  drawText(x, y, glyph, outline, line);
}

}  // namespace velmora
