/*
 * Checks the menu's text drawing, bounded formatting, notices and panels by reading back the
 * pixels they leave. The fixtures choose a pixel format and then paint the frame with one known
 * value, since colours must be converted for the current format before they can be compared.
 * Lower-level drawing is checked pixel by pixel against the font table; the printing and box
 * functions are then compared, as whole frames, with references built from drawText and drawBox.
 * The frame, draw target and settings are shared state, so a test that changes the format must set
 * it again before comparing with an earlier snapshot.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/ui/drawing.h"
#include "menu/ui/font_table.h"
#include "menu/ui/menu_color.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "release_version.h"
#include "tests/menu/ui/ui_fixture.h"

namespace ui_test {
namespace {

using namespace velmora;

constexpr u32 kClear = 0x0101;  // stands for "nothing drawn" in the tests' frames
// Glyph and outline need different pixels, also different from kClear, or picture() could not tell
// a stroke from its border.
constexpr MenuColor kGlyph = 0x0000FF;
constexpr MenuColor kOutline = 0x00FF00;

class Text : public UiTest {
 protected:
  Text() {
    useFormat(0);
    fillFrame(kClear);
  }
  // The rows y ... y + 6 from column x0 to x1 as text: 'x' glyph, '-' outline,
  // '.' untouched, '?' anything else.
  std::string picture(s32 x0, s32 x1, s32 y) const {
    std::string out;
    for (s32 r = y; r < y + 7; ++r) {
      for (s32 x = x0; x < x1; ++x) {
        const u32 p = pixel(x, r);
        out += p == colorToPixel(kGlyph, format()) ? 'x'
               : p == colorToPixel(kOutline, format()) ? '-'
               : p == kClear ? '.'
                             : '?';
      }
      out += '\n';
    }
    return out;
  }
};

TEST_F(Text, EachCellIsDrawnFromTheFontTableInEveryFormat) {
  for (s32 f : kAllFormats) {
    useFormat(f);
    fillFrame(kClear);
    ASSERT_EQ(drawText(20, 30, kGlyph, kOutline, "Q"), 1);
    for (u32 r = 0; r < 7; ++r) {
      for (u32 k = 0; k < 7; ++k) {
        // Each glyph is 7 rows of 7 cells stored row by row, so row 2, column 3 is entry 2 * 7 + 3
        // = 17.
        const char cell = kFontTable.cells['Q'][r * 7 + k];
        const u32 expected = cell == 'x'   ? colorToPixel(kGlyph, f)
                             : cell == '-' ? colorToPixel(kOutline, f)
                                           : kClear;
        ASSERT_EQ(pixel(20 + static_cast<s32>(k), 30 + static_cast<s32>(r)), expected)
            << "format " << f << " row " << r << " column " << k;
      }
    }
  }
}

// Cells are 6 apart: the shared column takes the later cell's strokes and
// outline, and keeps the earlier cell's pixel where the later one is clear.
TEST_F(Text, NeighbouringCellsShareAColumnAndTheLaterOneWins) {
  // The four cells start at 0, 6, 12 and 18 and the last ends at 24, hence the 25 columns
  // compared. Column 18 belongs to both B and the exclamation mark: the latter is clear there, so
  // B's outline survives in rows 1 to 5.
  ASSERT_EQ(drawText(0, 0, kGlyph, kOutline, "-AB!"), 4);
  EXPECT_EQ(picture(0, 25, 0),
            "......------------..---..\n"
            "......-xxxxx-xxxx--.-x-..\n"
            ".------x---x-x---x-.-x-..\n"
            ".-xxx--xxxxx-xxxx--.-x-..\n"
            ".------x---x-x---x-.---..\n"
            "......-x-.-x-xxxx--.-x-..\n"
            "......---.--------..---..\n");
}

TEST_F(Text, TextIsCutBeforeTheFirstCellThatWouldReachTheRightEdge) {
  const std::string forty(40, 'M');
  // A cell at x needs x + 7 below 480. Cell 37, counted from 0, starts at 250 + 37 * 6 = 472 and
  // fits; the next would start at 478, so 38 are drawn.
  EXPECT_EQ(drawText(250, 100, kGlyph, kOutline, forty.c_str()), 38);
  EXPECT_NE(pixel(250 + 37 * 6 + 1, 101), kClear);  // the 38th cell, at 472
  for (s32 y = 100; y < 107; ++y) {
    for (s32 x = 479; x < kBufferWidth; ++x) ASSERT_EQ(pixel(x, y), kClear) << x << "," << y;
  }
  EXPECT_EQ(drawText(472, 0, kGlyph, kOutline, "LONGER"), 1);
  EXPECT_NE(pixel(473, 1), kClear);
  EXPECT_EQ(pixel(478, 0), kClear);  // the L's last column is clear
}

TEST_F(Text, NothingIsDrawnWhenTheFirstCellDoesNotFit) {
  const auto before = frameBytes();
  const struct {
    s32 x, y;
    const char* text;
  } cases[] = {
      {473, 0, "A"},   // 473 + 7 is not below 480
      {0, 265, "A"},   // 265 + 7 is not below 272
      {-1, 0, "A"}, {0, -1, "A"},
      {10, 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(drawText(c.x, c.y, kGlyph, kOutline, c.text), 0) << c.x << "," << c.y;
  EXPECT_EQ(drawText(10, 10, kGlyph, kOutline, nullptr), 0);
  EXPECT_EQ(frameBytes(), before);
  EXPECT_EQ(drawText(0, 264, kGlyph, kOutline, "A"), 1);  // 264 + 7 = 271 fits
}

TEST_F(Text, CharactersWithoutGlyphsTakeTheirPlaceButDrawNothing) {
  const auto before = frameBytes();
  // Lower-case letters have no glyphs, which is why the printing functions upper-case their text.
  // The bytes from 0x80 up are negative where char is signed, so the table lookup must treat them
  // as unsigned.
  EXPECT_EQ(drawText(0, 0, kGlyph, kOutline, "ab \x7f\x80\xff{"), 7);
  EXPECT_EQ(frameBytes(), before);
  useFormat(9);  // unknown format: counted, never drawn
  EXPECT_EQ(drawText(0, 0, kGlyph, kOutline, "ABC"), 3);
  useFormat(0);
  EXPECT_EQ(frameBytes(), before);
}

TEST(TextFormat, UpcaseChangesOnlyTheLowerCaseLetters) {
  // The backquote and the opening brace sit just outside a to z: a range one too wide would turn
  // them into @ and [. The high byte must stay as it is too.
  char text[] = "Wait a moment {z}` @[]~ \xe1";
  velmora::upcaseAscii(text);
  EXPECT_STREQ(text, "WAIT A MOMENT {Z}` @[]~ \xe1");
}

class Formatting : public UiTest {};

TEST_F(Formatting, OutputLongerThanTheBufferIsCutBeforeTheTerminator) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The whole text has 14 characters and needs 15 bytes with its terminator, so the closing
  // bracket gives way to the zero. In these cases a result equal to a nonzero size means the text
  // was cut, and a smaller one that it fitted.
  EXPECT_EQ(formatTo(buffer, 14, "< %5d KB >", 1234567), 14);
  EXPECT_EQ(std::string(buffer, 14), std::string("< 1234567 KB \0", 14));
  EXPECT_EQ(buffer[14], '#');  // never past the size given
  EXPECT_EQ(formatTo(buffer, 14, "< %5d KB >", 12), 12);
  EXPECT_STREQ(buffer, "<    12 KB >");
  EXPECT_EQ(formatTo(buffer, 13, "%s", "123456789012"), 12);  // just fits
  EXPECT_STREQ(buffer, "123456789012");
  EXPECT_EQ(formatTo(buffer, 1, "%s", "x"), 1);
  EXPECT_EQ(buffer[0], 0);
  std::memset(buffer, '#', sizeof buffer);
  // With size 0 not even a terminator may be written, and the result is 0, not the full length of
  // 1 that snprintf would report.
  EXPECT_EQ(formatTo(buffer, 0, "%s", "x"), 0);
  EXPECT_EQ(buffer[0], '#');
}

TEST_F(Formatting, TheMenusFormatsComeOutAsTheyRead) {
  char buffer[64];
  // Each comma expression formats first and then copies the buffer into its own string; the
  // initialisers run in order, so all four can share one buffer.
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {(formatTo(buffer, sizeof buffer, "SLOT%d: %04u/%02u/%02u", 3, 2024u, 5u, 1u), buffer),
       "SLOT3: 2024/05/01"},
      {(formatTo(buffer, sizeof buffer, "%3d%% (%02d:%02d)", 80, 0, 45), buffer), " 80% (00:45)"},
      {(formatTo(buffer, sizeof buffer, " %s  ", "ULUS10041"), buffer), " ULUS10041  "},
      {(formatTo(buffer, sizeof buffer, "%c:SELECT %c:BACK", 'X', 'O'), buffer), "X:SELECT O:BACK"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

class Printing : public UiTest {
 protected:
  Printing() {
    useFormat(1);
    fillFrame(kClear);
  }
  // What drawText alone leaves for this text at (x, y), on a clear frame.
  std::vector<u8> drawnAlone(s32 x, s32 y, MenuColor glyph, MenuColor outline, const char* text) {
    // The frame is saved and put back, so the print under test starts from the same clear
    // background as this reference.
    const auto saved = frameBytes();
    fillFrame(kClear);
    drawText(x, y, glyph, outline, text);
    const auto drawn = frameBytes();
    std::memcpy(platform::toPointer<u8>(platform::kVideoMemory), saved.data(), saved.size());
    return drawn;
  }
};

TEST_F(Printing, PrintAtFormatsUpcasesAndDraws) {
  const auto expected = drawnAlone(10, 10, kGlyph, kOutline, "SLOT3");
  printAt(10, 10, kGlyph, kOutline, "slot%d", 3);
  EXPECT_EQ(frameBytes(), expected);
}

TEST_F(Printing, KeyHelpShowsTheButtonsAndArrows) {
  const auto expected = drawnAlone(12, 66, kGlyph, kOutline, "/\\:DEL []+\x01\x02:MOVE");
  printAt(12, 66, kGlyph, kOutline, "/\\:DEL []+%c%c:MOVE", 1, 2);
  EXPECT_EQ(frameBytes(), expected);
}

TEST_F(Printing, PrintAtDrawsAtMost255Characters) {
  useFormat(0, 2048);  // a wide buffer, so only the text buffer limits the line
  // All 300 characters would end near column 1800, inside this width, so the right edge cannot be
  // what stops the line.
  menuState().ui.drawTarget.width = 2000;
  for (s32 y = 0; y < 8; ++y) {
    for (s32 x = 0; x < 2048; ++x) setPixel(x, y, kClear);
  }
  const std::string longText(300, 'I');
  printAt(0, 0, kGlyph, kOutline, "%s", longText.c_str());
  // The 255th cell starts at 254 * 6 = 1524, and column 3 is the middle of the I; 255 characters
  // and a terminator make 256 bytes.
  EXPECT_NE(pixel(254 * 6 + 3, 1), kClear);  // the 255th character
  EXPECT_EQ(pixel(255 * 6 + 3, 1), kClear);  // no 256th
}

class TextBoxes : public UiTest {
 protected:
  TextBoxes() {
    useFormat(0);
    fillFrame(kClear);
    MenuSettings& s = menuState().config.settings;
    s.foregroundColor = 0xFFFFFF;
    s.backgroundColor = 0x402000;
  }
  u32 fg() const { return colorToPixel(0xFFFFFF, format()); }
  u32 bg() const { return colorToPixel(0x402000, format()); }
};

TEST_F(TextBoxes, NoticeIsABoxEightPixelsACharacterWideAndEraseNoticeRemovesIt) {
  const auto before = frameBytes();
  // The box is 13 * 8 = 104 pixels wide and 24 high, although the glyphs advance by only 6. Its
  // last frame pixel is therefore (103, 23).
  EXPECT_EQ(showNotice(0, 0, "Wait a moment"), 13);
  EXPECT_EQ(pixel(0, 0), fg());
  EXPECT_EQ(pixel(103, 23), fg());
  EXPECT_EQ(pixel(104, 0), kClear);
  EXPECT_EQ(pixel(0, 24), kClear);
  EXPECT_EQ(pixel(1, 1), bg());
  // The text, upper-cased, 8 pixels in, in the foreground on the background.
  std::vector<u8> box = frameBytes();
  // Redrawing the box and its text over the notice must change no byte.
  drawBox(0, 0, 104, 24, 0x402000, 0xFFFFFF);
  drawText(8, 8, 0xFFFFFF, 0x402000, "WAIT A MOMENT");
  EXPECT_EQ(frameBytes(), box);
  eraseNotice(0, 0, 13);
  EXPECT_EQ(frameBytes(), before);
}

// The picture under a notice comes back whole in every format; rows the game
// drew over meanwhile stay the game's; the picture goes back to the buffer
// the notice was drawn on even when the menu draws elsewhere by then.
TEST_F(TextBoxes, EraseNoticePutsBackThePictureUnderItInEveryFormat) {
  for (s32 f : kAllFormats) {
    SCOPED_TRACE(f);
    useFormat(f);
    fillPattern();
    const auto before = frameBytes();
    const s32 length = showNotice(16, 30, "SAVING STATE...");
    EXPECT_NE(frameBytes(), before);
    useFormat(f, kBufferWidth / 2);  // another target meanwhile
    // The length returned by showNotice is handed back here, as it gives the width of the area to
    // restore.
    eraseNotice(16, 30, length);
    EXPECT_EQ(frameBytes(), before);

    useFormat(f);
    showWarning(16, 30, "STATE NOT FOUND!");
    for (s32 x = 0; x < kBufferWidth; ++x) setPixel(x, 40, 0x1357);  // the game draws row 40
    const auto drawnOver = frameBytes();
    eraseNotice(16, 30, 16);
    for (s32 y = 30; y < 54; ++y) {
      for (s32 x = 16; x < 16 + 16 * 8; ++x) {
        const usize at = static_cast<usize>(y * kBufferWidth + x) * bytes();
        // Row 40 lies inside the box, which covers rows 30 to 53. It changed after the warning was
        // drawn, so erasing must leave it alone while the other rows return to the picture from
        // before.
        const auto& expected = y == 40 ? drawnOver : before;
        ASSERT_EQ(std::memcmp(&frameBytes()[at], &expected[at], bytes()), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(TextBoxes, ANoticeIsCutToWhatCanBeKeptAndErasingAnotherPlaceDoesNothing) {
  fillPattern();
  const auto before = frameBytes();
  const std::string longText(kNoticeMaxChars + 8, 'A');
  EXPECT_EQ(showNotice(0, 0, longText.c_str()), kNoticeMaxChars);
  const auto shown = frameBytes();
  // An erase at the wrong place must also leave the kept picture usable, since the erase at the
  // right place below still has to restore everything.
  eraseNotice(8, 0, kNoticeMaxChars);
  EXPECT_EQ(frameBytes(), shown) << "no notice there";
  eraseNotice(0, 0, kNoticeMaxChars);
  EXPECT_EQ(frameBytes(), before);
}

TEST_F(TextBoxes, WarningTextIsRed) {
  EXPECT_EQ(showWarning(0, 40, "STATE NOT FOUND!"), 16);
  EXPECT_EQ(pixel(16 * 8 - 1, 40), fg());  // the same frame
  EXPECT_EQ(pixel(8 + 2, 48 + 1), colorToPixel(kWarningColor, format()));  // the S's top stroke
  EXPECT_EQ(pixel(8 + 1, 48 + 1), bg());  // its outline on the box
}

TEST_F(TextBoxes, PanelCarriesTheTitleAtItsFixedPlaceOrTheFirmwareWarning) {
  drawPanel(0, 134, 242, 138);
  EXPECT_EQ(pixel(0, 134), fg());
  EXPECT_EQ(pixel(1, 135), bg());
  auto panel = frameBytes();
  fillFrame(kClear);
  drawBox(0, 134, 242, 138, 0x402000, 0xFFFFFF);
  // The title stays at (8, 8) even though this panel starts at row 134, so it is drawn outside the
  // box.
  drawText(8, 8, 0xFFFFFF, 0x402000, "VELMORA GLINT MOD V" AMBERVALE_VERSION_TEXT);
  EXPECT_EQ(frameBytes(), panel);

  fillFrame(kClear);
  // A nonzero flag replaces the title with the warning at the same place.
  menuState().core.firmwareWarning = 1;
  drawPanel(0, 0, 162, 98);
  panel = frameBytes();
  fillFrame(kClear);
  // Here the text lies inside the box, so the box has to be drawn first or it would cover the
  // text.
  drawBox(0, 0, 162, 98, 0x402000, 0xFFFFFF);
  drawText(8, 8, 0xFFFFFF, 0x402000, "SLEEP PLUG-IN IS FOR 5.00");
  EXPECT_EQ(frameBytes(), panel);
}

}  // namespace
}  // namespace ui_test
