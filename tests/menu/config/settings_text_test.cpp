/*
 * Checks the text helpers that the settings syntax is built on: recognising lines to skip,
 * splitting at a separator, removing blanks, comparing names and copying with a bound. cutAt and
 * removeBlanks change the caller's text in place, so their inputs are writable arrays, not
 * literals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/config/settings_text.h"

namespace {

using velmora::cutAt;
using velmora::equalsNoCase;
using velmora::isBlankOrComment;
using velmora::removeBlanks;

TEST(SettingsText, BlankOrCommentLines) {
  EXPECT_TRUE(isBlankOrComment(""));
  EXPECT_TRUE(isBlankOrComment(" \t\r\n"));
  EXPECT_TRUE(isBlankOrComment("  # StartKey = HOME\r\n"));
  EXPECT_FALSE(isBlankOrComment("StartKey = HOME # comment"));
  // A vertical tab or form feed is not a blank.
  EXPECT_FALSE(isBlankOrComment("\v"));
  EXPECT_FALSE(isBlankOrComment("\f#"));
}

TEST(SettingsText, CutAtEndsTheTextAtTheFirstSeparator) {
  char line[] = "Key = a = b";
  char* value = cutAt(line, "=");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(line, "Key ");
  EXPECT_STREQ(value, " a = b");

  // The whole separator is dropped, not only its first character.
  char plus[] = "L_TRI++R_TRI";
  char* rest = cutAt(plus, "++");
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(plus, "L_TRI");
  EXPECT_STREQ(rest, "R_TRI");

  char none[] = "no separator";
  EXPECT_EQ(cutAt(none, "="), nullptr);
  EXPECT_STREQ(none, "no separator");
  // An empty separator is never found, so a split on it cannot loop.
  EXPECT_EQ(cutAt(none, ""), nullptr);
  EXPECT_STREQ(none, "no separator");

  // A separator at the very end gives an empty text, not null, so "Key=" differs from a line
  // without "=".
  char trailing[] = "Key=";
  char* empty = cutAt(trailing, "=");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
}

TEST(SettingsText, RemoveBlanksClosesUpInPlace) {
  char text[] = " 0x FF\tFF \r\nFF ";
  removeBlanks(text);
  EXPECT_STREQ(text, "0xFFFFFF");
  char blanks[] = " \t\r\n";
  removeBlanks(blanks);
  EXPECT_STREQ(blanks, "");
}

TEST(SettingsText, EqualsNoCaseFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equalsNoCase("StartKey", "STARTKEY"));
  EXPECT_TRUE(equalsNoCase("l_tri", "L_TRI"));
  EXPECT_TRUE(equalsNoCase("", ""));
  // A prefix is no match, whichever side is the longer one.
  EXPECT_FALSE(equalsNoCase("StartKey", "StartKey2"));
  EXPECT_FALSE(equalsNoCase("StartKey2", "StartKey"));
  // '[' is 'Z' + 1 and '{' is 'z' + 1: no folding past the letters.
  EXPECT_FALSE(equalsNoCase("[", "{"));
  // '@' and '`' sit just before 'A' and 'a', the lower edge of the same range.
  EXPECT_FALSE(equalsNoCase("@", "`"));
  // These bytes differ by 0x20 like an ASCII letter pair, but lie outside ASCII.
  EXPECT_FALSE(equalsNoCase("\xC9", "\xE9"));
  // Null equals nothing, not even the empty text.
  EXPECT_FALSE(equalsNoCase(nullptr, ""));
  EXPECT_FALSE(equalsNoCase("", nullptr));
}

TEST(SettingsText, CopyTextStaysInsideItsBuffer) {
  char buffer[8];
  std::memset(buffer, 0x5A, sizeof(buffer));
  // Four bytes hold three characters and the NUL; false reports the cut.
  EXPECT_FALSE(velmora::copyText(buffer, 4, "abcdef"));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 0x5A);
  EXPECT_TRUE(velmora::copyText(buffer, 4, "abc"));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_FALSE(velmora::copyText(buffer, 0, "a"));
  // This is the 'a' left from "abc": with size 0 not even a terminator may be written.
  EXPECT_EQ(buffer[0], 'a');
}

}  // namespace
