// The file syntax, line by line, read through the menu's own table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/config/menu_settings.h"
#include "menu/config/settings_reader.h"
#include "expect_defaults.h"

namespace {

using velmora::MenuSettings;

constexpr u8 kCanary = 0xA5;

// The record between canaries, read from bytes in memory with the menu's table.
struct FencedSettings {
  u8 before[32];
  MenuSettings settings;
  u8 after[32];
};

class MenuTableSyntax : public ::testing::Test {
 protected:
  const MenuSettings& read(const std::string& text) {
    std::memset(&fenced_, kCanary, sizeof(fenced_));
    velmora::SettingsTable table = velmora::settingsTableOf(storage_);
    velmora::buildMenuSettingsTable(table, fenced_.settings);
    EXPECT_EQ(velmora::settingsCount(table), velmora::kMenuSettingCount);
    velmora::settingsApplyDefaults(table);
    velmora::MemorySource memory;
    velmora::openMemorySource(memory, reinterpret_cast<const u8*>(text.data()),
                              static_cast<u32>(text.size()));
    velmora::settingsParse(table, memory.source);
    return fenced_.settings;
  }
  void TearDown() override {
    for (u8 byte : fenced_.before) EXPECT_EQ(byte, kCanary);
    for (u8 byte : fenced_.after) EXPECT_EQ(byte, kCanary);
  }

  velmora::SettingEntry storage_[velmora::kMenuSettingCount];
  FencedSettings fenced_;
};

struct LineCase {
  const char* text;
  u32 (*field)(const MenuSettings&);
  u32 expected;
};

u32 startKey(const MenuSettings& s) { return s.startKey; }
u32 swapButtons(const MenuSettings& s) { return s.swapButtons; }
u32 nid1(const MenuSettings& s) { return s.nid1; }
u32 bokashi(const MenuSettings& s) { return static_cast<u32>(s.bokashi); }
u32 foreground(const MenuSettings& s) { return s.foregroundColor; }
u32 resetKey(const MenuSettings& s) { return s.resetKey; }
u32 usePSPDir(const MenuSettings& s) { return s.usePSPDir; }

constexpr LineCase kLineCases[] = {
    // Hex: with and without "0x", capital X, bad digits, empty, blanks inside.
    {"ForegroundColor = 0xC8C8C8", foreground, 0xC8C8C8},
    {"ForegroundColor = 255", foreground, 0x255},
    {"ForegroundColor = 0000FF", foreground, 0xFF},
    {"ForegroundColor = 0XFF", foreground, 0xFFFFFF},
    {"ForegroundColor = 0xFG", foreground, 0xFFFFFF},
    {"ForegroundColor = -1", foreground, 0xFFFFFF},
    {"ForegroundColor =", foreground, 0},
    {"ForegroundColor = 0x", foreground, 0},
    {"ForegroundColor = 0x FF FF FF", foreground, 0xFFFFFF},
    {"ForegroundColor = 0x123456789", foreground, 0x23456789},
    {"ForegroundColor = 0x0x1", foreground, 0xFFFFFF},
    {"NID1 = 0xdeadBEEF", nid1, 0xDEADBEEF},
    // Decimal: empty, signs, comment after the value, overflow modulo 2^32.
    {"BOKASHI = 7", bokashi, 7},
    {"BOKASHI =", bokashi, 0},
    {"BOKASHI = -1", bokashi, 0},
    {"BOKASHI = +2", bokashi, 0},
    {"BOKASHI = 1 # blur", bokashi, 1},
    {"BOKASHI = 1 2", bokashi, 12},
    {"BOKASHI = 4294967297", bokashi, 1},
    {"BOKASHI = 0x3", bokashi, 0},
    // Bool: any case of the two words; anything else the default.
    {"SwapButtons = False", swapButtons, 0},
    {"SwapButtons = TRUE", swapButtons, 1},
    {"SwapButtons = f a l s e", swapButtons, 0},
    {"SwapButtons = 1", swapButtons, 1},
    {"UsePSPDir = 0", usePSPDir, 1},
    {"UsePSPDir = no", usePSPDir, 1},
    {"UsePSPDir =", usePSPDir, 1},
    // Buttons: aliases, separator with blanks, unknown and empty names.
    {"StartKey = l_tri+ r_tri", startKey, 0x300},
    {"StartKey = HOME", startKey, 0x10000},
    {"StartKey = HOME + FOO", startKey, 0x10000},
    {"StartKey = FOO", startKey, 0x300},
    {"StartKey =", startKey, 0x300},
    {"StartKey = +", startKey, 0x300},
    {"StartKey = ++SELECT++", startKey, 0x1},
    {"StartKey = LTRIGGER+L_TRI", startKey, 0x100},
    {"StartKey = NOTE+SCREEN+VOLUP+VOLDOWN", startKey, 0xF00000},
    {"StartKey = SEL ECT+START", startKey, 0x9},
    {"ResetKey = CROSS+CIRCLE+SQUARE+TRIANGLE", resetKey, 0xF000},
    {"ResetKey = up+down+left+right", resetKey, 0xF0},
    // Keys: blanks removed, case ignored, no "=", unknown keys, comments.
    {"start key = HOME", startKey, 0x10000},
    {" S t a r t K e y\t= HOME\r\n", startKey, 0x10000},
    {"STARTKEY = HOME", startKey, 0x10000},
    {"StartKey HOME", startKey, 0x300},
    {"StartKey2 = HOME", startKey, 0x300},
    {"StartKeys = HOME", startKey, 0x300},
    {"# StartKey = HOME", startKey, 0x300},
    {"   # StartKey = HOME", startKey, 0x300},
    {"StartKey # = HOME", startKey, 0x300},
    {"StartKey = HOME#+SELECT", startKey, 0x10000},
    {"StartKey = = HOME", startKey, 0x300},
    // Line ends: CR before LF is a blank; several lines; a key given twice.
    {"BOKASHI = 2\r\n", bokashi, 2},
    {"BOKASHI = 2\r\nBOKASHI = 3\r\n", bokashi, 3},
    {"BOKASHI = 2\r\nBOKASHI = x\r\n", bokashi, 0},
    {"BOKASHI = 2\nBOKASHI = 5", bokashi, 5},
    {"\r\n\r\n  \t\nBOKASHI = 4\r\n#end", bokashi, 4},
    // A UTF-8 byte-order mark before the first line only.
    {"\xEF\xBB\xBFStartKey = HOME\r\n", startKey, 0x10000},
    {"\xEF\xBB\xBF\r\nStartKey = HOME", startKey, 0x10000},
    {"\xEF\xBB", startKey, 0x300},
    {"BOKASHI = 1\r\n\xEF\xBB\xBF" "BOKASHI = 3", bokashi, 1},
};

TEST_F(MenuTableSyntax, EachLineGivesItsValue) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.field(read(c.text)), c.expected);
  }
}

TEST_F(MenuTableSyntax, EmptyInputGivesEveryDefault) { configtest::expectDefaults(read("")); }

struct TextCase {
  std::string line;
  std::string expected;
};

TEST_F(MenuTableSyntax, QuotedTextTakesOnlyWhatFitsItsBuffer) {
  const std::string fits(127, 'p');
  const std::string tooLong(128, 'p');
  const TextCase cases[] = {
      {"StatePlugin = ambervale.prx", "ambervale_umdid.prx"},
      {"StatePlugin = \"ambervale.prx\"", "ambervale.prx"},
      {"StatePlugin =   \"my engine.prx\"  trailing", "my engine.prx"},
      {"StatePlugin = \"a#b.prx\" # the engine", "a#b.prx"},
      {"StatePlugin = \"a#b.prx", "ambervale_umdid.prx"},
      {"StatePlugin = \"\"", ""},
      {"StatePlugin = \"", "ambervale_umdid.prx"},
      {"StatePlugin =", "ambervale_umdid.prx"},
      {"StatePlugin = x\"a.prx\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"abc\r\n", "ambervale_umdid.prx"},
      {"StatePlugin = \"" + fits + "\"", fits},
      {"StatePlugin = \"" + tooLong + "\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"" + std::string(230, 'q') + "\"", "ambervale_umdid.prx"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_LT(c.line.size(), velmora::kLineBytes);
    const MenuSettings& s = read(c.line);
    EXPECT_EQ(std::string(s.statePlugin), c.expected);
    // The field's last byte is the terminator or never written.
    EXPECT_EQ(std::memchr(s.statePlugin, '\0', sizeof(s.statePlugin)) != nullptr, true);
  }
}

// A 300-byte line is two lines to the reader: the 45 bytes after the first
// 255 are read as a line of their own and can set a key.
TEST_F(MenuTableSyntax, TheTailOfALongLineIsALineOfItsOwn) {
  const std::string tail = "BOKASHI = 3";
  const std::string head = "# " + std::string(253, 'c');
  ASSERT_EQ(head.size(), 255u);
  const std::string longLine = head + std::string(45 - tail.size(), ' ') + tail;
  ASSERT_EQ(longLine.size(), 300u);
  EXPECT_EQ(read(longLine + "\r\n").bokashi, 3);
  // A long comment line whose tail holds no "=" changes nothing.
  EXPECT_EQ(read("# " + std::string(298, 'c') + "\nBOKASHI = 2").bokashi, 2);
}

// A custom table: the count lives in entry 0 and the storage's capacity holds.
TEST(SettingsTable, AddsStopAtTheStoragesCapacity) {
  struct {
    velmora::SettingEntry entries[2];
    u8 after[sizeof(velmora::SettingEntry)];
  } fenced;
  std::memset(&fenced, kCanary, sizeof(fenced));
  velmora::SettingsTable table = velmora::settingsTableOf(fenced.entries);
  velmora::settingsClear(table);
  u32 a = 0, b = 0, c = 0;
  EXPECT_EQ(velmora::settingsAddHex(table, "A", &a, 1), 0);
  EXPECT_EQ(velmora::settingsAddHex(table, "B", &b, 2), 0);
  EXPECT_EQ(velmora::settingsAddHex(table, "C", &c, 3), -1);
  EXPECT_EQ(velmora::settingsCount(table), 2u);
  for (u8 byte : fenced.after) EXPECT_EQ(byte, kCanary);
  // The second entry's count word is not the table's and stays untouched.
  u32 untouched;
  std::memset(&untouched, kCanary, sizeof(untouched));
  EXPECT_EQ(fenced.entries[1].count, untouched);

  // A count word that claims more than the storage holds is bounded by it.
  fenced.entries[0].count = 1000;
  EXPECT_EQ(velmora::settingsCount(table), 2u);
  velmora::settingsApplyDefaults(table);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 0u);

  velmora::SettingsTable none{nullptr, 0};
  velmora::settingsClear(none);
  EXPECT_EQ(velmora::settingsAddHex(none, "A", &a, 1), -1);
  char line[] = "A = 5";
  velmora::settingsApplyLine(none, line);
  EXPECT_EQ(a, 1u);
}

// Every matching entry is applied, each to its own copy of the value, and a
// table's own names and separator are used.
TEST(SettingsTable, EveryMatchingEntryAndCustomNameTables) {
  static const velmora::ButtonName kPad[] = {{0x1, "A"}, {0x2, "B"}, {0x4, "a2"}, {0, ","}};
  static const velmora::ButtonName kNoSeparator[] = {{0x8, "A+B"}, {0, ""}};
  velmora::SettingEntry storage[6];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::settingsClear(table);
  u32 hex = 0, pad = 0, joined = 0;
  s32 decimal = 0;
  char text[velmora::kSettingTextBytes];
  velmora::settingsAddHex(table, "Same", &hex, 7);
  velmora::settingsAddString(table, "Same", text, "none");
  velmora::settingsAddDecimal(table, "Same", &decimal, 9);
  velmora::settingsAddButtons(table, "Pad", &pad, 0x80, kPad);
  velmora::settingsAddButtons(table, "Joined", &joined, 0x80, kNoSeparator);
  velmora::settingsApplyDefaults(table);

  char line[] = "Same = \" 1 2 # 3\" # comment\r\n";
  velmora::settingsApplyLine(table, line);
  EXPECT_EQ(hex, 7u);  // '"' is no hexadecimal digit
  EXPECT_STREQ(text, " 1 2 # 3");
  EXPECT_EQ(decimal, 9);

  char digits[] = "Same = 1 2";
  velmora::settingsApplyLine(table, digits);
  EXPECT_EQ(hex, 0x12u);
  EXPECT_STREQ(text, "none");
  EXPECT_EQ(decimal, 12);

  char padLine[] = "Pad = a, b ,A2,+";
  velmora::settingsApplyLine(table, padLine);
  EXPECT_EQ(pad, 0x7u);
  char plusLine[] = "Pad = A+B";
  velmora::settingsApplyLine(table, plusLine);
  EXPECT_EQ(pad, 0x80u);
  // An empty separator splits nothing: the whole value is one name.
  char joinedLine[] = "Joined = a+b";
  velmora::settingsApplyLine(table, joinedLine);
  EXPECT_EQ(joined, 0x8u);
}

}  // namespace
