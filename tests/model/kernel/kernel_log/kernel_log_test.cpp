/*
 * Exercises the kernel's formatted printing at three levels. The prnt cases pass a sink that
 * records each value it is handed in a Collected, then compare either the raw sequence and the
 * returned count, through run, or just the printed text, through format. The next level feeds the
 * formatter 32-bit words, as an emulated caller would supply them, through a callback. The last
 * goes through kernelPrintf and reads the result back from the console's log, where text gathers
 * until it is cleared.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "model/console.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "platform/sysclib.h"

namespace {

// Everything prnt hands its sink, marks included.
struct Collected {
  std::vector<int> calls;
  std::string text() const {
    std::string out;
    for (int c : calls) {
      // The two marks are left out and the rest narrowed to char, so the calls start mark, 'a',
      // '7', 'b', end mark give "a7b".
      if (c != model::kPrntStartMark && c != model::kPrntEndMark) out.push_back(static_cast<char>(c));
    }
    return out;
  }
};

void collect(void* context, int character) { static_cast<Collected*>(context)->calls.push_back(character); }

Collected run(int* count, const char* format, ...) {
  Collected collected;
  va_list arguments;
  va_start(arguments, format);
  *count = prnt(&collect, &collected, format, arguments);
  va_end(arguments);
  return collected;
}

// Deliberately not format-checked: the cases include what prnt does not support.
std::string format(const char* format, ...) {
  Collected collected;
  va_list arguments;
  va_start(arguments, format);
  prnt(&collect, &collected, format, arguments);
  va_end(arguments);
  return collected.text();
}

TEST(Prnt, ConversionsFlagsAndWidths) {
  // The got strings are produced while the array is being initialised, so all the formatting is
  // done before the first comparison.
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {format("plain text"), "plain text"},
      {format("%s/%s", "ms0:", "PSP"), "ms0:/PSP"},
      {format("[%8s][%-8s]", "abc", "abc"), "[     abc][abc     ]"},
      {format("[%.3s][%5.2s]", "abcdef", "abcdef"), "[abc][   ab]"},
      {format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {format("%c%c%c", 'a', 1, 'Z'), "a\x01Z"},
      {format("[%3c][%-3c]", 'x', 'y'), "[  x][y  ]"},
      {format("%d %i %d", 0, -42, 2147483647), "0 -42 2147483647"},
      {format("%d", -2147483647 - 1), "-2147483648"},
      {format("[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), "[   42][42   ][00042][-0042]"},
      {format("[%-05d]", 42), "[42   ]"},  // '-' wins over '0'
      {format("%02u:%02u", 5u, 45u), "05:45"},
      {format("%u", 4294967295u), "4294967295"},
      {format("%x %X %08x", 0xBEEFu, 0xBEEFu, 0x1Au), "beef BEEF 0000001a"},
      {format("%lu %ld %lx", 4000000000ul, -5l, 0xFFFFFFFFul), "4000000000 -5 ffffffff"},
      {format("%3d%% (%02d:%02d)", 80, 2, 5), " 80% (02:05)"},
      {format("Cannot find module %sn", "sceFoo"), "Cannot find module sceFoon"},
      {format("%5d", 1234567), "1234567"},  // a width never cuts
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Prnt, UnsupportedDirectivesArePrintedAsTheyStandAndTakeNoArgument) {
  // The one argument belongs to the %s. Had %f taken it, "next" could not appear after the bar.
  EXPECT_EQ(format("%f|%s", "next"), "%f|next");
  EXPECT_EQ(format("%llu|%d", 7), "%llu|7");
  // The star is not read as a width taken from the arguments, so 9 is still there for the %d.
  EXPECT_EQ(format("%*d|%d", 9), "%*d|9");
  EXPECT_EQ(format("%5.1q|%d", 3), "%5.1q|3");
  EXPECT_EQ(format("100%"), "100%");
}

TEST(Prnt, PointersPrintAsConsoleAddresses) {
  model::Console console;
  const void* inMemory = platform::toPointer<void>(0x08812340);
  EXPECT_EQ(format("%p", inMemory), "0x88812340");  // the cached kernel view
  // Null stays all zeros and does not get the top bit that turns 0x08812340 into 0x88812340.
  EXPECT_EQ(format("%p", static_cast<const void*>(nullptr)), "0x00000000");
}

TEST(Prnt, TheSinkSeesStartAndEndMarksAroundTheCharacters) {
  // Starts at a value prnt should not return, so a count of 0 further down has to come from the
  // call.
  int count = -1;
  const Collected c = run(&count, "a%db", 7);
  const std::vector<int> expected = {model::kPrntStartMark, 'a', '7', 'b', model::kPrntEndMark};
  EXPECT_EQ(c.calls, expected);
  // The sink was called five times, but the marks do not count as printed characters.
  EXPECT_EQ(count, 3);
  const Collected empty = run(&count, "");
  EXPECT_EQ(empty.calls, (std::vector<int>{model::kPrntStartMark, model::kPrntEndMark}));
  EXPECT_EQ(count, 0);
}

TEST(Prnt, EmulatedCallersWordsFormatAsTheHostsArguments) {
  model::Console console;
  console.memory().writeString(0x08812000, "sceImpose_Driver");
  // One word for each directive that takes an argument, seven in all; %f takes none. 0xFFFFFFD6 is
  // -42 as a signed word, and the 0 is a null string pointer. Reading too far would make words.at
  // throw.
  const std::vector<u32> words = {0x08812000, 0xFFFFFFD6u, 7, 0xBEEF, 'Q', 0, 0x08812000};
  std::size_t next = 0;
  const auto nextWord = [&] { return words.at(next++); };
  EXPECT_EQ(model::formatKernelWords("%s|%d|%02u|%lX|%c|%s|%.3s|%f", nextWord),
            "sceImpose_Driver|-42|07|BEEF|Q|(null)|sce|%f");
  EXPECT_EQ(next, words.size());
}

TEST(KernelLog, KernelPrintfAppendsToTheConsolesLogUntilCleared) {
  model::Console console;
  EXPECT_EQ(console.log().text(), "");
  // The return value is the number of characters: 19 for "Cannot find module ", 16 for the name
  // and 1 for the final n.
  EXPECT_EQ(kernelPrintf("Cannot find module %sn", "sceImpose_Driver"), 36);
  EXPECT_EQ(kernelPrintf("%d|", 5), 2);
  EXPECT_EQ(console.log().text(), "Cannot find module sceImpose_Drivern5|");
  console.log().clear();
  EXPECT_EQ(console.log().text(), "");
  kernelPrintf("again");
  EXPECT_EQ(console.log().text(), "again");
}

}  // namespace
