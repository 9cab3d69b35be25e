/*
 * Backs the console's address space with three host buffers and translates between console
 * addresses and host pointers. An address is first reduced to its physical form, then matched
 * against main plus upper memory, video memory and the scratchpad; the typed reads and writes and
 * the string helpers all go through that one bounds check. A bump allocator hands out the model's
 * own area and remembers each block's label for reports. The buffers belong to the process, so
 * constructing a Memory zeroes bytes that an earlier one used.
 */
#include "model/memory/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory_layout.h"

namespace model {
namespace {

// Physical ranges behind the segments.
constexpr u32 kPhysicalMain = platform::kMainMemory & platform::kPhysicalMask;  // 0x08000000
// Upper memory follows main memory directly, so both share one buffer and an access may run across
// the border at 0x8a000000.
constexpr u32 kPhysicalMainAndUpperSize = platform::kMainMemorySize + platform::kUpperMemorySize;
constexpr u32 kPhysicalVideo = platform::kVideoMemory & platform::kPhysicalMask;  // 0x04000000

// One mapping per process: the bytes never move, so host pointers handed to
// module code stay valid for as long as the program runs.
struct Buffers {
  u8* mainAndUpper;
  u8* video;
  u8* scratchpad;
};

Buffers& buffers() {
  // A function-local static runs the mapping once, on first use; nothing unmaps it, which keeps
  // old host pointers valid after a console is gone.
  static Buffers b = [] {
    auto map = [](usize size) {
      void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) fail("cannot map the simulated memory");
      return static_cast<u8*>(p);
    };
    return Buffers{map(kPhysicalMainAndUpperSize), map(platform::kVideoMemorySize),
                   map(platform::kScratchpadSize)};
  }();
  return b;
}

// Kernel (0x8/0xA) and user (0x0/0x4) segments reach the same physical bytes.
bool physicalOf(ConsoleAddress address, u32& physical) {
  // The top three bits pick the segment: 0x88200000 gives 4, 0xa8200000 gives 5 and 0x48200000
  // gives 2, and all three lead to physical 0x08200000.
  const u32 segment = address >> 29;
  switch (segment) {
    case 0: case 2:  // user, user uncached (bit 30)
      physical = address & 0x3fffffff & platform::kPhysicalMask;
      return (address & 0xbfffffff) < 0x20000000;
    case 4: case 5:  // kernel cached, kernel uncached
      physical = address & platform::kPhysicalMask;
      return true;
    default:
      return false;
  }
}

}  // namespace

Memory::Memory(Console&) : reserveNext_(layout::kModelArea) {
  Buffers& b = buffers();
  mainAndUpper_ = b.mainAndUpper;
  video_ = b.video;
  scratchpad_ = b.scratchpad;
  std::memset(mainAndUpper_, 0, kPhysicalMainAndUpperSize);
  std::memset(video_, 0, platform::kVideoMemorySize);
  std::memset(scratchpad_, 0, platform::kScratchpadSize);
}

Memory::~Memory() = default;

// A length of zero fails like an address outside the map. Ranges are tested by subtraction so that
// address plus length can't wrap: 4 bytes at 0x8bfffffe sit at offset 0x03fffffe, where only 2
// bytes remain, so the call fails.
u8* Memory::bytes(ConsoleAddress address, u32 length) {
  u32 physical = 0;
  if (physicalOf(address, physical) && length > 0) {
    if (physical >= kPhysicalMain && physical - kPhysicalMain < kPhysicalMainAndUpperSize &&
        length <= kPhysicalMainAndUpperSize - (physical - kPhysicalMain)) {
      return mainAndUpper_ + (physical - kPhysicalMain);
    }
    if (physical >= kPhysicalVideo && physical - kPhysicalVideo < platform::kVideoMemorySize &&
        length <= platform::kVideoMemorySize - (physical - kPhysicalVideo)) {
      return video_ + (physical - kPhysicalVideo);
    }
    if (physical >= platform::kScratchpad && physical - platform::kScratchpad < platform::kScratchpadSize &&
        length <= platform::kScratchpadSize - (physical - platform::kScratchpad)) {
      return scratchpad_ + (physical - platform::kScratchpad);
    }
  }
  fail("access outside the memory map at " + hexWord(address) + " (" + std::to_string(length) +
       " bytes)");
}

bool Memory::contains(const void* pointer) const {
  const u8* p = static_cast<const u8*>(pointer);
  return (p >= mainAndUpper_ && p < mainAndUpper_ + kPhysicalMainAndUpperSize) ||
         (p >= video_ && p < video_ + platform::kVideoMemorySize) ||
         (p >= scratchpad_ && p < scratchpad_ + platform::kScratchpadSize);
}

// The segment first used is not recovered: a pointer obtained for 0x08800000 comes back as
// 0x88800000.
ConsoleAddress Memory::addressOf(const void* pointer) const {
  const u8* p = static_cast<const u8*>(pointer);
  if (p >= mainAndUpper_ && p < mainAndUpper_ + kPhysicalMainAndUpperSize) {
    return platform::kMainMemory + static_cast<u32>(p - mainAndUpper_);
  }
  if (p >= video_ && p < video_ + platform::kVideoMemorySize) {
    return platform::kVideoMemory + static_cast<u32>(p - video_);
  }
  if (p >= scratchpad_ && p < scratchpad_ + platform::kScratchpadSize) {
    return platform::kScratchpad + static_cast<u32>(p - scratchpad_);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%p", pointer);
  fail(std::string("pointer ") + text + " does not point into simulated memory");
}

// Copying with memcpy lets the address be unaligned; the bytes are taken in the host's order.
u32 Memory::read32(ConsoleAddress address) {
  u32 value;
  std::memcpy(&value, bytes(address, 4), 4);
  return value;
}
void Memory::write32(ConsoleAddress address, u32 value) { std::memcpy(bytes(address, 4), &value, 4); }
u16 Memory::read16(ConsoleAddress address) {
  u16 value;
  std::memcpy(&value, bytes(address, 2), 2);
  return value;
}
void Memory::write16(ConsoleAddress address, u16 value) { std::memcpy(bytes(address, 2), &value, 2); }
u8 Memory::read8(ConsoleAddress address) { return *bytes(address, 1); }
void Memory::write8(ConsoleAddress address, u8 value) { *bytes(address, 1) = value; }

// The terminator counts towards maxLength: with 4, "abc" is read but "abcd" fails. Checking byte
// by byte means only the bytes up to the terminator need to be mapped.
std::string Memory::readString(ConsoleAddress address, u32 maxLength) {
  std::string text;
  for (u32 i = 0; i < maxLength; ++i) {
    const char c = static_cast<char>(read8(address + i));
    if (c == 0) return text;
    text.push_back(c);
  }
  fail("string at " + hexWord(address) + " is not terminated within " + std::to_string(maxLength) +
       " bytes");
}

void Memory::writeString(ConsoleAddress address, const std::string& text) {
  // The whole range, terminator included, is checked before the first byte is written.
  u8* p = bytes(address, static_cast<u32>(text.size() + 1));
  std::memcpy(p, text.c_str(), text.size() + 1);
}

// Blocks are never given back. The next free address is a host member, outside simulated memory,
// so restoring that memory doesn't rewind it.
ConsoleAddress Memory::reserve(u32 size, u32 alignment, const char* what) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 4;
  // Rounds up to the alignment, which must be a power of two for this mask: 0x88200006 aligned to
  // 16 becomes 0x88200010.
  const u32 start = (reserveNext_ + alignment - 1) & ~(alignment - 1);
  const u32 end = layout::kModelArea + layout::kModelAreaSize;
  // Rounding can carry start past end, so that is tested first; otherwise end - start would wrap
  // to a huge size.
  if (start > end || size > end - start) {
    fail(std::string("the model's kernel area is full reserving ") + std::to_string(size) +
         " bytes for " + what);
  }
  reserveNext_ = start + size;
  reservations_.push_back({start, size, what});
  // bytes refuses a length of zero, so an empty reservation asks for one byte and clears none.
  std::memset(bytes(start, size == 0 ? 1 : size), 0, size);
  return start;
}

std::string Memory::describe(ConsoleAddress address) const {
  const u32 physical = address & platform::kPhysicalMask;
  for (const Reservation& r : reservations_) {
    // Comparing physical addresses finds a block through any segment alias; an empty reservation
    // never matches.
    if (physical >= (r.start & platform::kPhysicalMask) && physical - (r.start & platform::kPhysicalMask) < r.size) {
      return r.what + " +" + hexWord(physical - (r.start & platform::kPhysicalMask));
    }
  }
  return {};
}

u32 Memory::readHardwareRegister(ConsoleAddress address) {
  // Any alias of the register matches, and each read that gets here is counted.
  if ((address & platform::kPhysicalMask) == (platform::kMemoryCardRegister & platform::kPhysicalMask)) {
    ++memoryCardRegisterReads_;
    return memoryCardRegister_;
  }
  fail("read of an unknown hardware register at " + hexWord(address));
}

}  // namespace model
