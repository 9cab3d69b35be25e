/*
 * Records what a running game leaves in memory, on screen and in its thread list, and puts the
 * first difference between two such recordings into words. Each record hashes a masked copy of
 * main memory page by page and stores only the pages whose digest changed. The comparison pairs
 * frames by the game's own count, looks at the digests first, and rebuilds page contents through
 * pageAt only where they differ. frames_ and pages_ grow together, so one index serves both.
 */
#include "model/game/game_trace.h"

#include <cstdio>
#include <cstring>

#include "model/fail.h"
#include "model/console.h"
#include "model/devices/display.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "platform/memory_map.h"

namespace model {
namespace {

constexpr u32 kPages = platform::kMainMemorySize / kTracePageBytes;
// Differing words named per page, and pages per report.
constexpr u32 kWordsNamed = 8;
constexpr u32 kPagesNamed = 6;

// Hashes whole 8-byte words; a tail shorter than 8 bytes is left out, so lengths should be
// multiples of 8. Passing an earlier result as `hash` chains several ranges into one digest that
// depends on their order.
u64 digestWords(const u8* bytes, usize length, u64 hash = 0x9e3779b97f4a7c15ull) {
  for (usize i = 0; i + 8 <= length; i += 8) {
    u64 word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 0x100000001b3ull;
    hash ^= hash >> 29;
  }
  return hash;
}

std::string describeThread(const TracedThread& t) {
  char text[96];
  // The three numbers need at most 61 characters, so the buffer holds them; the name and the wait,
  // of any length, are joined as strings instead.
  std::snprintf(text, sizeof text, "priority %d, status 0x%x, wake-ups %d", t.priority, t.status, t.wakeupCount);
  return "\"" + t.name + "\" (" + text + (t.waitingOn.empty() ? "" : ", waiting on " + t.waitingOn) + ")";
}

std::string describeThreads(const std::vector<TracedThread>& threads) {
  std::string text;
  for (const TracedThread& t : threads) text += "    " + describeThread(t) + "\n";
  return text;
}

// The first difference of two thread lists, in words.
std::string threadDifference(const std::vector<TracedThread>& first, const std::vector<TracedThread>& later) {
  // Compares by position, so the order of the lists counts too. Running to the longer length lets
  // a thread missing at the end, or an extra one there, be reported.
  for (usize i = 0; i < first.size() || i < later.size(); ++i) {
    if (i >= later.size()) return "thread " + describeThread(first[i]) + " is gone";
    if (i >= first.size()) return "thread " + describeThread(later[i]) + " was not there";
    if (!(first[i] == later[i])) return "thread " + describeThread(first[i]) + " is now " + describeThread(later[i]);
  }
  return "";
}

}  // namespace

GameTrace::GameTrace(Masks masks) : masks_(std::move(masks)) {}

void GameTrace::record(Console& console, u32 frame) {
  Memory& memory = console.memory();
  // The masks are zeroed in this copy; the console's own memory must stay untouched, since the
  // game runs on from it.
  std::vector<u8> main(memory.bytes(platform::kMainMemory, platform::kMainMemorySize),
                       memory.bytes(platform::kMainMemory, platform::kMainMemorySize) + platform::kMainMemorySize);
  const TraceMasks masks = masks_(console);
  for (const MaskedRange& mask : masks.words) {
    const u32 offset = mask.address - platform::kMainMemory;
    // An address below main memory wraps to a large offset, so this one test rejects both sides. A
    // mask that runs past the end is cut to what is left.
    if (offset < platform::kMainMemorySize) {
      std::memset(main.data() + offset, 0, std::min<u32>(mask.bytes, platform::kMainMemorySize - offset));
    }
  }

  TracedFrame traced;
  traced.frame = frame;
  traced.pageDigests.resize(kPages);
  u64 whole = 0x9e3779b97f4a7c15ull;
  std::map<u32, std::vector<u8>> changed;
  for (u32 page = 0; page < kPages; ++page) {
    const u8* bytes = main.data() + page * kTracePageBytes;
    traced.pageDigests[page] = digestWords(bytes, kTracePageBytes);
    whole = (whole ^ traced.pageDigests[page]) * 0x100000001b3ull;
    // frames_ does not hold this record yet, so back() is the one before. With no earlier record
    // every page is kept, which is what gives pageAt something to find for each later index.
    if (frames_.empty() || frames_.back().pageDigests[page] != traced.pageDigests[page]) {
      changed[page].assign(bytes, bytes + kTracePageBytes);
    }
  }
  traced.memoryDigest = whole;

  const FrameBuffer shown = console.display().frameBuffer();
  traced.shownBuffer = shown.topAddress;
  // With no frame buffer set the digest stays 0. Otherwise only the visible part of each row is
  // hashed, so what lies between the line's end and the stride makes no difference.
  if (shown.topAddress != 0) {
    const u32 line = static_cast<u32>(kDisplayWidth) * bytesPerPixel(shown.pixelFormat);
    const u32 stride = static_cast<u32>(shown.bufferWidth) * bytesPerPixel(shown.pixelFormat);
    u64 hash = 0x9e3779b97f4a7c15ull;
    for (u32 y = 0; y < static_cast<u32>(kDisplayHeight); ++y) {
      hash = digestWords(memory.bytes(shown.topAddress + y * stride, line), line, hash);
    }
    traced.shownDigest = hash;
  }

  for (const ThreadSnapshot& t : console.scheduler().threads()) {
    bool masked = false;
    for (const MaskedThread& m : masks.threads) masked = masked || m.name == t.name;
    if (masked) continue;
    std::string waiting = t.waitingOn;
    // The end time is cut off: a wait of "x until 500 us" is kept as "x", so two runs at different
    // clock times still compare equal.
    const usize until = waiting.find(" until ");
    if (until != std::string::npos) waiting.resize(until);
    traced.threads.push_back({t.name, t.priority, t.status, waiting, t.wakeupCount});
  }
  // Both lists must get their entry in the same call, or pageAt would look up the wrong record.
  frames_.push_back(std::move(traced));
  pages_.push_back(std::move(changed));
}

// Walks back from the record to the latest one that stored the page: if page 7 changed at records
// 0 and 3, index 5 gives record 3's bytes. `index` must be below the number of records; a page
// number out of range gives an empty vector.
std::vector<u8> GameTrace::pageAt(std::size_t index, u32 page) const {
  for (std::size_t i = index + 1; i-- > 0;) {
    const auto found = pages_[i].find(page);
    if (found != pages_[i].end()) return found->second;
  }
  return {};
}

std::string firstTraceDifference(const GameTrace& first, const GameTrace& later,
                                 const std::function<std::string(ConsoleAddress)>& describe) {
  // Stops at the first frame that differs, but reports its memory, picture and threads together.
  for (std::size_t i = 0; i < first.frames().size(); ++i) {
    const TracedFrame& a = first.frames()[i];
    std::size_t j = 0;
    while (j < later.frames().size() && later.frames()[j].frame != a.frame) ++j;
    const std::string where = "frame " + std::to_string(a.frame) + " (the " + std::to_string(i + 1) +
                              ". after the moment)";
    if (j == later.frames().size()) {
      std::string seen;
      for (const TracedFrame& b : later.frames()) seen += " " + std::to_string(b.frame);
      return where + " never came; frames seen:" + seen;
    }
    const TracedFrame& b = later.frames()[j];
    std::string differences;
    if (a.memoryDigest != b.memoryDigest) {
      std::string text = where + ": main memory differs";
      u32 pages = 0;
      for (u32 page = 0; page < kPages; ++page) {
        if (a.pageDigests[page] == b.pageDigests[page]) continue;
        // Counting goes on past the limit so that the closing line can give the full number; the
        // words below are counted the same way.
        if (++pages > kPagesNamed) continue;
        // The same frame may sit at different indexes in the two traces, so each is asked with its
        // own.
        const std::vector<u8> was = first.pageAt(i, page);
        const std::vector<u8> is = later.pageAt(j, page);
        u32 words = 0;
        std::string list;
        for (u32 offset = 0; offset < kTracePageBytes; offset += 4) {
          u32 x;
          u32 y;
          std::memcpy(&x, was.data() + offset, 4);
          std::memcpy(&y, is.data() + offset, 4);
          if (x == y) continue;
          const ConsoleAddress word = platform::kMainMemory + page * kTracePageBytes + offset;
          if (words++ < kWordsNamed) list += "\n  " + hexWord(word) + " " + describe(word) + ": " + hexWord(x) + " then " + hexWord(y);
        }
        text += list;
        if (words > kWordsNamed) text += "\n  ... " + std::to_string(words) + " words of that page";
      }
      if (pages > kPagesNamed) text += "\n  ... " + std::to_string(pages) + " pages in all";
      differences += text;
    }
    if (a.shownBuffer != b.shownBuffer || a.shownDigest != b.shownDigest) {
      differences += "\n" + where + ": the picture on screen differs (buffer " + hexWord(a.shownBuffer) + " then " +
                     hexWord(b.shownBuffer) + ")";
    }
    const std::string threads = threadDifference(a.threads, b.threads);
    if (!threads.empty()) {
      differences += "\n" + where + ": " + threads + "\n  first:\n" + describeThreads(a.threads) + "  then:\n" +
                     describeThreads(b.threads);
    }
    if (!differences.empty()) return differences;
  }
  return "";
}

}  // namespace model
