/*
 * Checks the menu font, a table of 128 cells with 7 x 7 characters each, where 'x' is a stroke,
 * '-' its outline and ' ' a clear pixel. Small helpers read a cell by row and column, and the
 * tests use them to compare the table with rules on which codes have a picture, where strokes may
 * lie and how the outline follows them. A few glyphs are also compared with drawings written out
 * in full.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menu/ui/font_table.h"

namespace {

using velmora::kFontTable;
using velmora::kGlyphSize;

char at(int code, int row, int column) {
  return kFontTable.cells[code][row * static_cast<int>(kGlyphSize) + column];
}
// Cells have no terminator between rows, so the length of 7 is given. Row 2 starts at character
// 14.
std::string row(int code, int r) { return std::string(&kFontTable.cells[code][r * 7], 7); }

// Space (32) and everything above 96, lower case included, count as having no glyph.
bool hasGlyph(int code) { return code == 1 || code == 2 || (code >= 33 && code <= 96); }

bool isStroke(int code, int r, int k) {
  // The range is tested before the cell is read. Column -1 of row 1 would otherwise read index 6,
  // the end of row 0.
  return r >= 0 && r < 7 && k >= 0 && k < 7 && at(code, r, k) == 'x';
}
bool touchesStroke(int code, int r, int k) {
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dk = -1; dk <= 1; ++dk) {
      // The pixel itself is skipped; only its eight neighbours count, diagonals included.
      if ((dr != 0 || dk != 0) && isStroke(code, r + dr, k + dk)) return true;
    }
  }
  return false;
}

TEST(FontTable, CellsHoldOnlyTheThreePixelKinds) {
  for (int code = 0; code < 128; ++code) {
    for (char pixel : kFontTable.cells[code]) {
      ASSERT_TRUE(pixel == 'x' || pixel == '-' || pixel == ' ') << "code " << code;
    }
  }
}

TEST(FontTable, GlyphsExistExactlyForTheArrowsAndBangToGraveAccent) {
  for (int code = 0; code < 128; ++code) {
    int strokes = 0;
    bool blank = true;
    for (char pixel : kFontTable.cells[code]) {
      strokes += pixel == 'x';
      blank = blank && pixel == ' ';
    }
    if (hasGlyph(code)) {
      EXPECT_GT(strokes, 0) << "code " << code << " has no glyph";
    } else {
      EXPECT_TRUE(blank) << "code " << code << " should be clear";
    }
  }
}

// Strokes lie in the inner 5 x 5 ('$' and ',' may reach the top or bottom
// row); the outline is exactly the pixels touching a stroke. The two arrows
// are drawn as given and checked apart.
TEST(FontTable, StrokesSitInTheInnerAreaAndTheOutlineSurroundsThem) {
  for (int code = 33; code <= 96; ++code) {
    const bool tall = code == '$' || code == ',';
    for (int r = 0; r < 7; ++r) {
      for (int k = 0; k < 7; ++k) {
        const char pixel = at(code, r, k);
        if (pixel == 'x') {
          EXPECT_TRUE(k >= 1 && k <= 5) << "'" << char(code) << "' stroke in column " << k;
          EXPECT_TRUE((r >= 1 && r <= 5) || tall) << "'" << char(code) << "' stroke in row " << r;
        } else {
          // Works both ways: a '-' away from any stroke fails, and so does a blank right beside
          // one.
          EXPECT_EQ(pixel == '-', touchesStroke(code, r, k))
              << "'" << char(code) << "' outline wrong at row " << r << " column " << k;
        }
      }
    }
  }
}

TEST(FontTable, TheArrowsAndTheLetterAAreAsDrawn) {
  const char* up[] = {"  ---  ", "  -x-  ", "--xxx--", "-xxxxx-", "---x---", "  -x-  ", "  ---  "};
  // The up arrow with its rows in reverse order.
  const char* down[] = {"  ---  ", "  -x-  ", "---x---", "-xxxxx-", "--xxx--", "  -x-  ", "  ---  "};
  const char* a[] = {"-------", "-xxxxx-", "-x---x-", "-xxxxx-", "-x---x-", "-x- -x-", "--- ---"};
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(row(1, r), up[r]) << "row " << r;
    EXPECT_EQ(row(2, r), down[r]) << "row " << r;
    EXPECT_EQ(row('A', r), a[r]) << "row " << r;
  }
}

// Two characters with the same picture cannot both read as themselves.
TEST(FontTable, NoTwoGlyphsLookAlike) {
  std::set<std::string> seen;
  for (int code = 0; code < 128; ++code) {
    if (!hasGlyph(code)) continue;
    // Takes all 49 characters by size, so outline and blanks are compared along with the strokes.
    const std::string cell(kFontTable.cells[code], sizeof kFontTable.cells[code]);
    EXPECT_TRUE(seen.insert(cell).second) << "code " << code << " repeats another glyph";
  }
}

}  // namespace
