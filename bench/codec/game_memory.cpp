/*
 * Builds repeatable test memory one page at a time. generate picks a kind for each page and fill
 * passes the page to the matching builder, which writes up to 4096 bytes in place. One Random goes
 * by reference through all of them, so a page's content depends on how many numbers the earlier
 * pages drew. Adding, removing or reordering a draw therefore changes the bytes that follow, and
 * with them the measured ratios.
 */
#include "bench/codec/game_memory.h"

#include <algorithm>
#include <cstring>

namespace game_memory {
namespace {

constexpr std::size_t kPage = 4096;

// A 32-bit xorshift generator. Its state must not be zero, because the shifts and xors would then
// return zero for ever; the constructor sets the low bit to rule that out.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u | 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Gives 0 to n - 1 and uses one draw; n must not be zero.
  std::uint32_t below(std::uint32_t n) { return next() % n; }

 private:
  std::uint32_t state_;
};

// Stores the low byte first whatever the host's byte order: 0x27bdffe0 becomes e0 ff bd 27.
void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Places 0 to 5 words in a cleared page. Two words may land on the same slot, in which case the
// later one wins.
void zeroHeavyPage(std::uint8_t* p, std::size_t n, Random& r) {
  std::fill(p, p + n, 0);
  // A few live words: a heap block header, a counter, a pointer.
  const std::uint32_t words = r.below(6);
  for (std::uint32_t i = 0; i < words; ++i) {
    // Picks a whole word slot, so the write stays aligned and inside the page: 4096 bytes give
    // slots 0 to 1023, the last at offset 4092.
    const std::size_t at = (r.below(static_cast<std::uint32_t>(n / 4))) * 4;
    // One word in three looks like a pointer. The mask clears the two low bits and keeps the
    // offset below 8 MiB, giving 0x08800000 to 0x08fffffc; the others are small values up to 255.
    put32(p + at, r.below(3) == 0 ? 0x08800000 + (r.next() & 0x7ffffc) : r.below(256));
  }
}

void codePage(std::uint8_t* p, std::size_t n, Random& r) {
  // Functions: a prologue, a body of loads, stores, arithmetic, calls and
  // branches with varying registers and offsets, and an epilogue.
  static constexpr std::uint32_t kPrologue[] = {0x27bdffe0, 0xafbf001c, 0xafb00018, 0xafb10014};
  static constexpr std::uint32_t kEpilogue[] = {0x8fbf001c, 0x8fb10014, 0x8fb00018, 0x03e00008, 0x27bd0020};
  std::size_t at = 0;
  // Drops words that no longer fit, so the code below can emit freely and the last function is
  // simply cut off at the page end.
  auto emit = [&](std::uint32_t word) {
    if (at + 4 <= n) {
      put32(p + at, word);
      at += 4;
    }
  };
  while (at + 4 <= n) {
    for (std::uint32_t w : kPrologue) emit(w);
    const std::uint32_t body = 4 + r.below(40);
    for (std::uint32_t i = 0; i < body; ++i) {
      // The registers are drawn before the switch, whichever case follows, and in separate
      // statements so that the order of the draws is fixed.
      const std::uint32_t rs = 4 + r.below(12);
      const std::uint32_t rt = 2 + r.below(14);
      switch (r.below(8)) {
        // With rs 4, rt 2 and a drawn 2, the word is 0x8c000000 | 0x00800000 | 0x00020000 | 8 =
        // 0x8c820008.
        case 0: emit(0x8c000000 | rs << 21 | rt << 16 | (r.below(32) * 4)); break;  // lw
        case 1: emit(0xac000000 | rs << 21 | rt << 16 | (r.below(32) * 4)); break;  // sw
        case 2: emit(0x24000000 | rs << 21 | rt << 16 | r.below(64)); break;        // addiu
        // The shift binds tighter than the or, so just the target is divided by 4: the words run
        // from 0x0c880000 to 0x0c883fff. The nop fills the delay slot and is not counted in body.
        case 3: emit(0x0c000000 | (0x02200000 + r.below(0x4000) * 4) >> 2); emit(0); break;  // jal; nop
        case 4: emit(0x3c000000 | rt << 16 | 0x0880 | r.below(4)); break;           // lui
        case 5: emit(0x10000000 | rs << 21 | rt << 16 | r.below(32)); emit(0); break;  // beq; nop
        case 6: emit(0x00000021 | rs << 21 | rt << 16 | (2 + r.below(8)) << 11); break;  // addu
        default: emit(0x00000000); break;                                           // nop
      }
    }
    for (std::uint32_t w : kEpilogue) emit(w);
  }
  std::fill(p + at, p + n, 0);
}

void dataPage(std::uint8_t* p, std::size_t n, Random& r) {
  std::fill(p, p + n, 0);
  if (r.below(4) == 0) {
    // A string table.
    static const char* const kWords[] = {"player", "enemy_", "stage", "sound/", "menu", ".bin", "item", "_01",
                                         "texture", "model", "boss", "save", "\0", "effect", "anim", "SCE"};
    std::size_t at = 0;
    while (at < n) {
      const char* w = kWords[r.below(16)];
      // strlen gives 0 for the "\0" entry; the minimum of 1 makes it write one zero byte. The
      // other words are stored without a terminator.
      const std::size_t len = std::max<std::size_t>(1, std::strlen(w));
      for (std::size_t i = 0; i < len && at < n; ++i) p[at++] = static_cast<std::uint8_t>(w[i]);
    }
    return;
  }
  // An array of 32-byte records: id, flags, two pointers, a position of
  // three floats, a counter.
  const std::uint32_t base = 0x08900000 + r.below(0x1000) * 0x100;
  // Ids rise by one from record to record, so neighbouring records differ in few bytes.
  std::uint32_t id = r.below(1000);
  for (std::size_t at = 0; at + 32 <= n; at += 32) {
    put32(p + at, id++);
    put32(p + at + 4, r.below(4) == 0 ? r.below(16) : 1);
    // A page's 128 records share 64 possible targets, so pointer values recur.
    put32(p + at + 8, base + r.below(64) * 16);
    put32(p + at + 12, r.below(2) ? base + 0x4000 : 0);
    // Random bits fill the middle two bytes, which gives floats from 128.0 to just under 512.0
    // with a zero low byte.
    for (int f = 0; f < 3; ++f) put32(p + at + 16 + 4 * f, 0x43000000 | (r.next() & 0x00ffff00));
    put32(p + at + 28, r.below(8) == 0 ? r.below(100) : 0);
  }
}

void texturePage(std::uint8_t* p, std::size_t n, Random& r) {
  const bool photo = r.below(2) == 0;
  std::uint16_t colour = static_cast<std::uint16_t>(r.next());
  for (std::size_t at = 0; at + 2 <= n; at += 2) {
    std::uint16_t pixel;
    if (photo) {
      // A smooth gradient with noise in the low bits of each channel.
      const std::uint32_t x = static_cast<std::uint32_t>(at / 2);
      // Red steps every 8 pixels, green every 16 and blue every 32. At x = 100, red is 12 to 15,
      // green 6 to 9 and blue 3 or 4.
      const std::uint32_t red = ((x >> 3) + (r.next() & 3)) & 31;
      const std::uint32_t green = ((x >> 4) + (r.next() & 3)) & 63;
      const std::uint32_t blue = ((x >> 5) + (r.next() & 1)) & 31;
      pixel = static_cast<std::uint16_t>(red | green << 5 | blue << 11);
    } else {
      // Flat art: runs of a colour, changing at edges.
      if (r.below(24) == 0) colour = static_cast<std::uint16_t>(r.next() | 0x8000);
      // A new colour comes with a chance of 1 in 24 per pixel, so runs average about 24 pixels, or
      // 48 bytes.
      pixel = colour;
    }
    p[at] = static_cast<std::uint8_t>(pixel);
    p[at + 1] = static_cast<std::uint8_t>(pixel >> 8);
  }
}

void randomPage(std::uint8_t* p, std::size_t n, Random& r) {
  for (std::size_t at = 0; at < n; ++at) p[at] = static_cast<std::uint8_t>(r.next() >> 24);
}

void fill(Kind kind, std::uint8_t* p, std::size_t n, Random& r) {
  switch (kind) {
    case Kind::ZeroHeavy: zeroHeavyPage(p, n, r); break;
    case Kind::Code: codePage(p, n, r); break;
    case Kind::Data: dataPage(p, n, r); break;
    case Kind::Texture16: texturePage(p, n, r); break;
    case Kind::Incompressible: randomPage(p, n, r); break;
    // generate replaces Mixed with a concrete kind before it calls here.
    case Kind::Mixed: break;
  }
}

}  // namespace

std::string nameOf(Kind kind) {
  switch (kind) {
    case Kind::Mixed: return "mixed";
    case Kind::ZeroHeavy: return "zero_heavy";
    case Kind::Code: return "code";
    case Kind::Data: return "data";
    case Kind::Texture16: return "texture16";
    case Kind::Incompressible: return "incompressible";
  }
  return "?";
}

std::vector<std::uint8_t> generate(Kind kind, std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // Offsets the seed by kind, so that kinds given the same seed start from different states.
  Random r(seed + static_cast<std::uint32_t>(kind) * 7919);
  std::size_t at = 0;
  while (at < size) {
    Kind here = kind;
    std::size_t pages = 1;
    if (kind == Kind::Mixed) {
      // Regions of 1 to 64 pages: about 45% zero-heavy, 15% code, 15% data,
      // 17% textures and 8% incompressible.
      const std::uint32_t pick = r.below(100);
      // The limits are cumulative: a pick of 80 fails the test for 75, passes the one for 92 and
      // gives Texture16.
      here = pick < 45 ? Kind::ZeroHeavy
             : pick < 60 ? Kind::Code
             : pick < 75 ? Kind::Data
             : pick < 92 ? Kind::Texture16
                         : Kind::Incompressible;
      pages = 1 + r.below(64);
    }
    for (std::size_t i = 0; i < pages && at < size; ++i) {
      // The last page is shorter when size is not a multiple of 4096.
      const std::size_t n = std::min(kPage, size - at);
      fill(here, out.data() + at, n, r);
      at += n;
    }
  }
  return out;
}

}  // namespace game_memory
