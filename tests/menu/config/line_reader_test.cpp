/*
 * Checks how readLine cuts a byte stream into NUL-terminated lines that keep their LF, and what it
 * leaves in the buffer when nothing is left. The ordinary cases go through readAllLines, which
 * wraps a string in a memory source and collects lines until a count of 0. The failure cases build
 * a ByteSource by hand from a read callback, a step-back callback and a context pointer, so that
 * each callback can misbehave on its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/config/line_reader.h"

namespace {

using velmora::kLineBytes;

// Every line the reader yields from the bytes, through a buffer fenced by
// canaries that must survive every read.
std::vector<std::string> readAllLines(const std::string& bytes) {
  velmora::MemorySource memory;
  velmora::openMemorySource(memory, reinterpret_cast<const u8*>(bytes.data()),
                            static_cast<u32>(bytes.size()));
  struct {
    u8 before[16];
    char line[kLineBytes];
    u8 after[16];
  } fenced;
  // A non-zero fill also proves the terminator: the NUL checked after each read must have been
  // written by readLine.
  std::memset(&fenced, 0xA5, sizeof(fenced));
  std::vector<std::string> lines;
  for (;;) {
    const u32 count = velmora::readLine(memory.source, fenced.line, kLineBytes);
    for (u8 byte : fenced.before) EXPECT_EQ(byte, 0xA5);
    for (u8 byte : fenced.after) EXPECT_EQ(byte, 0xA5);
    if (count == 0) {
      EXPECT_EQ(fenced.line[0], '\0');
      break;
    }
    EXPECT_LT(count, kLineBytes);
    EXPECT_EQ(fenced.line[count], '\0');
    lines.emplace_back(fenced.line, count);
    // Each line takes at least one byte, so n bytes give at most n lines; more than n + 1 means an
    // endless loop, which is ended here as a failure.
    if (lines.size() > bytes.size() + 1) {
      ADD_FAILURE() << "the reader does not advance";
      break;
    }
  }
  return lines;
}

TEST(ReadLine, LinesKeepTheirEndsAndTheLastNeedsNone) {
  EXPECT_EQ(readAllLines("a = 1\r\nb = 2\n\nlast"),
            (std::vector<std::string>{"a = 1\r\n", "b = 2\n", "\n", "last"}));
  EXPECT_EQ(readAllLines("x\n"), (std::vector<std::string>{"x\n"}));
  EXPECT_TRUE(readAllLines("").empty());
}

TEST(ReadLine, LongLinesComeInPiecesOf255Bytes) {
  // 300 bytes split as 255 + 45, and in the second case the LF joins the 45-byte tail.
  const std::string longLine(300, 'k');
  EXPECT_EQ(readAllLines(longLine),
            (std::vector<std::string>{longLine.substr(0, 255), longLine.substr(255)}));
  EXPECT_EQ(readAllLines(longLine + "\nnext"),
            (std::vector<std::string>{longLine.substr(0, 255), longLine.substr(255) + "\n",
                                      "next"}));
  // A line of exactly 255 bytes and its LF: the LF comes as a line of its own.
  const std::string full(255, 'f');
  EXPECT_EQ(readAllLines(full + "\nx"), (std::vector<std::string>{full, "\n", "x"}));
  // 254 bytes and the LF make exactly 255, so the line stays whole.
  const std::string fits(254, 'g');
  EXPECT_EQ(readAllLines(fits + "\nx"), (std::vector<std::string>{fits + "\n", "x"}));
}

// A source that cannot move back: the line is still returned, and nothing is
// read after it rather than a line starting at a wrong place.
TEST(ReadLine, AFailedStepBackEndsTheSource) {
  struct Context {
    std::string bytes = "one\ntwo\nthree\n";
    size_t position = 0;
  } context;
  velmora::ByteSource source{
      [](void* raw, void* buffer, u32 size) -> s32 {
        auto& self = *static_cast<Context*>(raw);
        // Hands out at most what is left, so a large request runs past the first LF and readLine
        // has to step back.
        const size_t count = std::min<size_t>(size, self.bytes.size() - self.position);
        std::memcpy(buffer, self.bytes.data() + self.position, count);
        self.position += count;
        return static_cast<s32>(count);
      },
      [](void*, u32) -> s32 { return -1; }, &context, 0};
  char line[kLineBytes];
  EXPECT_EQ(velmora::readLine(source, line, kLineBytes), 4u);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(velmora::readLine(source, line, kLineBytes), 0u);
}

TEST(ReadLine, AFailingOrOverclaimingSourceYieldsNothing) {
  velmora::ByteSource failing{[](void*, void*, u32) -> s32 { return -5; },
                              [](void*, u32) -> s32 { return 0; }, nullptr, 0};
  char line[kLineBytes];
  EXPECT_EQ(velmora::readLine(failing, line, kLineBytes), 0u);
  // Claims one byte more than was asked for; such a count must be refused before it is used to
  // index the buffer.
  velmora::ByteSource overclaiming{[](void*, void*, u32 size) -> s32 { return size + 1; },
                                   [](void*, u32) -> s32 { return 0; }, nullptr, 0};
  EXPECT_EQ(velmora::readLine(overclaiming, line, kLineBytes), 0u);
  EXPECT_EQ(line[0], '\0');
}

}  // namespace
