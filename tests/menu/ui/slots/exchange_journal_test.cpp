// The exchange journal as a recovery reads it from the stick: only the exact
// line an exchange writes is taken; anything else counts as a journal cut
// short (no file has moved yet).
#include <gtest/gtest.h>

#include <string>

#include "stick/exchange_journal.h"

namespace slots_test {
namespace {

namespace exchange = ambervale::exchange;

TEST(ExchangeJournal, TakesOnlyTheLineAnExchangeWrites) {
  exchange::Journal written = {"ABCD12345_u", "globalstate_s", 0b1011};
  char text[exchange::kJournalBytes];
  const u32 length = exchange::formatJournal(written, text);
  EXPECT_EQ(std::string(text, length), "ABCD12345_u globalstate_s 1101\n");
  exchange::Journal read = {};
  ASSERT_TRUE(exchange::parseJournal(text, length, read));
  EXPECT_STREQ(read.slotA, "ABCD12345_u");
  EXPECT_STREQ(read.slotB, "globalstate_s");
  EXPECT_EQ(read.presence, 0b1011u);

  const std::string refused[] = {
      "",
      "ABCD12345_u globalstate_s 1101",          // cut before its newline
      "ABCD12345_u globalstate_s 110\n",         // a digit short
      "ABCD12345_u globalstate_s 1102\n",        // not a presence digit
      "ABCD12345_u globalstate_s 1101\n\n",      // a byte more
      "ABCD12345_u ABCD12345_u 1111\n",          // a slot with itself
      "abcd12345_U ABCD12345_u 1111\n",          // the same on FAT, in another case
      "statestmp_0 ABCD12345_u 0011\n",          // the spare names' stem as a slot
      "ABCD12345_u STATESTMP_0 1100\n",
      std::string("ABCD1\0\0002345_u globalstate_s 1101\n", 31),  // a zero inside a name
      "ABCD/2345_u globalstate_s 1101\n",        // a path in a name
      "..CD12345_u globalstate_s 1101\n",        // a name starting with '.'
      "ABCDEFGHIJKLMNOP globalstate_s 1101\n",   // longer than any slot name
      " globalstate_s 1101\n",                   // an empty name
  };
  for (const std::string& line : refused) {
    exchange::Journal journal = {};
    EXPECT_FALSE(exchange::parseJournal(line.data(), static_cast<u32>(line.size()), journal)) << line;
  }
}

}  // namespace
}  // namespace slots_test
