// Row-wise forms of blurBinomial and blurHalving (thumbnail_blur.cpp), equal
// to them pixel for pixel.
//
// A pixel's three 5-bit channels travel "spread" in one word, red in bits
// 0-4, green 10-14 and blue 20-24, so one addition adds all three and a field
// holds sums up to 1023 without touching the next.
//
// Binomial: the window's sum is the sum over its rows of the row's weight
// times the row's horizontal sum. Rows above the centre hold blurred pixels
// and rows below the centre the sampled ones, whatever the pixel, so each
// row's horizontal sums are made once for the rows that use them: when the row
// comes within reach below, and again once it is blurred. Only the centre row
// mixes blurred pixels (left of the centre) with sampled ones, and is summed
// as it goes. The wide window's sums reach 7936, past a field: they are
// carried as sum / 16 and sum % 16, which give the same result:
// (16 q + r) / 256 = (q + r / 16) / 16, each division truncated.
//
// Halving: one sample halves the running value v and adds half the sample,
// v' = v / 2 + s / 2. Over the m samples s_0 ... s_m-1 of one window row this
// is v' = (v + 2 R) / 2^m with R = the sum of 2^j (s_j / 2), truncated once,
// as nested truncating divisions by 2 are one division by their product. R is
// at most 465 a field, so v + 2 R stays below 1024. The window's rows are
// taken in turn.
#include "menu/shots/thumbnail_row_blur.h"

#include "menu/shots/thumbnail.h"

namespace velmora {
namespace {

// The low five and four bits of each field.
constexpr u32 kFive = 0x1Fu | 0x1Fu << 10 | 0x1Fu << 20;
constexpr u32 kFour = 0xFu | 0xFu << 10 | 0xFu << 20;

u32 spread(u16 p) {
  const u32 v = p;
  return (v & 0x1F) | ((v & 0x3E0) << 5) | ((v & 0x7C00) << 10);
}
// Fields of at most 31 back into a 5551 pixel, alpha clear.
u16 gather(u32 s) { return static_cast<u16>((s & 0x1F) | ((s >> 5) & 0x3E0) | ((s >> 10) & 0x7C00)); }
u32 half(u32 s) { return (s >> 1) & kFour; }

enum class Kind { kNone, kNarrow, kWide, kHalving };

Kind kindOf(s32 level) {
  if (level >= kBlurHalving) return Kind::kHalving;
  if (level == kBlurWide) return Kind::kWide;
  if (level == kBlurNarrow) return Kind::kNarrow;
  return Kind::kNone;
}

// The scratch: one slot of arrays of `width` words per row in reach (rows
// y - reach ... y + reach, slot r % rows), and for the binomials one slot of
// zeros standing for the rows outside the image.
struct Layout {
  u32 rows;
  u32 arrays;
  bool zeroSlot;
};
Layout layoutOf(Kind kind) {
  switch (kind) {
    case Kind::kNarrow: return {3, 1, true};   // horizontal sums
    case Kind::kWide: return {5, 2, true};     // sums / 16, sums % 16
    case Kind::kHalving: return {5, 2, false};  // spread pixels, 2 R
    default: return {0, 0, false};
  }
}

class Slots {
 public:
  Slots(u32* scratch, u32 width, Layout layout) : scratch_(scratch), width_(width), layout_(layout) {}
  u32* array(u32 row, u32 which) const {
    return scratch_ + (static_cast<usize>(row % layout_.rows) * layout_.arrays + which) * width_;
  }
  u32* zeros(u32 which) const {
    return scratch_ + (static_cast<usize>(layout_.rows) * layout_.arrays + which) * width_;
  }

 private:
  u32* scratch_;
  u32 width_;
  Layout layout_;
};

// ---- 1-2-1 ------------------------------------------------------------------

// out[x] = s(x - 1) + 2 s(x) + s(x + 1), samples outside adding nothing.
void sums121(const u16* row, u32 width, u32* out) {
  u32 left = 0;
  u32 centre = spread(row[0]);
  for (u32 x = 0; x + 1 < width; ++x) {
    const u32 right = spread(row[x + 1]);
    out[x] = left + (centre << 1) + right;
    left = centre;
    centre = right;
  }
  out[width - 1] = left + (centre << 1);
}

void narrowRow(u16* pixels, u32 width, u32 height, u32 y, const Slots& slots) {
  if (y + 1 < height) sums121(pixels + static_cast<usize>(y + 1) * width, width, slots.array(y + 1, 0));
  const u32* above = y > 0 ? slots.array(y - 1, 0) : slots.zeros(0);
  const u32* below = y + 1 < height ? slots.array(y + 1, 0) : slots.zeros(0);
  // The sums of this row once blurred, for the row below: written one pixel
  // behind, over this row's own sampled sums, which nothing reads any more.
  u32* blurred = slots.array(y, 0);
  u16* row = pixels + static_cast<usize>(y) * width;
  u32 left = 0;      // blurred, x - 1
  u32 leftNew = 0;   // blurred, x - 2, for the blurred sums
  u32 centre = spread(row[0]);
  for (u32 x = 0; x < width; ++x) {
    const u32 right = x + 1 < width ? spread(row[x + 1]) : 0;
    const u32 sum = above[x] + below[x] + ((left + (centre << 1) + right) << 1);
    const u32 v = (sum >> 4) & kFive;
    row[x] = gather(v);
    if (x > 0) blurred[x - 1] = leftNew + (left << 1) + v;
    leftNew = left;
    left = v;
    centre = right;
  }
  blurred[width - 1] = leftNew + (left << 1);
}

// ---- 1-4-6-4-1 ----------------------------------------------------------------

u32 sum14641(u32 a, u32 b, u32 c, u32 d, u32 e) { return a + e + ((b + d) << 2) + (c << 2) + (c << 1); }

void store14641(u32 sum, u32* q, u32* r, u32 x) {
  q[x] = (sum >> 4) & kFive;
  r[x] = sum & kFour;
}

void sums14641(const u16* row, u32 width, u32* q, u32* r) {
  u32 a = 0, b = 0;
  u32 c = spread(row[0]);
  u32 d = width > 1 ? spread(row[1]) : 0;
  for (u32 x = 0; x < width; ++x) {
    const u32 e = x + 2 < width ? spread(row[x + 2]) : 0;
    store14641(sum14641(a, b, c, d, e), q, r, x);
    a = b;
    b = c;
    c = d;
    d = e;
  }
}

void wideRow(u16* pixels, u32 width, u32 height, u32 y, const Slots& slots) {
  auto enter = [&](u32 r) {
    if (r < height) sums14641(pixels + static_cast<usize>(r) * width, width, slots.array(r, 0), slots.array(r, 1));
  };
  if (y == 0) enter(1);
  enter(y + 2);
  const u32* q2u = y >= 2 ? slots.array(y - 2, 0) : slots.zeros(0);
  const u32* r2u = y >= 2 ? slots.array(y - 2, 1) : slots.zeros(1);
  const u32* q1u = y >= 1 ? slots.array(y - 1, 0) : slots.zeros(0);
  const u32* r1u = y >= 1 ? slots.array(y - 1, 1) : slots.zeros(1);
  const u32* q1d = y + 1 < height ? slots.array(y + 1, 0) : slots.zeros(0);
  const u32* r1d = y + 1 < height ? slots.array(y + 1, 1) : slots.zeros(1);
  const u32* q2d = y + 2 < height ? slots.array(y + 2, 0) : slots.zeros(0);
  const u32* r2d = y + 2 < height ? slots.array(y + 2, 1) : slots.zeros(1);
  u32* blurredQ = slots.array(y, 0);
  u32* blurredR = slots.array(y, 1);
  u16* row = pixels + static_cast<usize>(y) * width;
  // Blurred x - 4 ... x - 1, sampled x ... x + 2.
  u32 n4 = 0, n3 = 0, n2 = 0, n1 = 0;
  u32 c = spread(row[0]);
  u32 d = width > 1 ? spread(row[1]) : 0;
  for (u32 x = 0; x < width; ++x) {
    const u32 e = x + 2 < width ? spread(row[x + 2]) : 0;
    const u32 centre = sum14641(n2, n1, c, d, e);
    const u32 q0 = (centre >> 4) & kFive;
    const u32 r0 = centre & kFour;
    const u32 q = q2u[x] + q2d[x] + ((q1u[x] + q1d[x]) << 2) + (q0 << 2) + (q0 << 1);
    const u32 r = r2u[x] + r2d[x] + ((r1u[x] + r1d[x]) << 2) + (r0 << 2) + (r0 << 1);
    const u32 v = ((q + ((r >> 4) & kFour)) >> 4) & kFive;
    row[x] = gather(v);
    if (x >= 2) store14641(sum14641(n4, n3, n2, n1, v), blurredQ, blurredR, x - 2);
    n4 = n3;
    n3 = n2;
    n2 = n1;
    n1 = v;
    c = d;
    d = e;
  }
  // The last two blurred sums, and those of a row narrower than the window.
  for (u32 x = width >= 2 ? width - 2 : 0; x < width; ++x) {
    u32 n[5];
    for (u32 k = 0; k < 5; ++k) {
      const u32 at = x + k;  // x - 2 + k, shifted to stay unsigned
      n[k] = at >= 2 && at - 2 < width ? spread(row[at - 2]) : 0;
    }
    store14641(sum14641(n[0], n[1], n[2], n[3], n[4]), blurredQ, blurredR, x);
  }
}

// ---- Halving -------------------------------------------------------------------

// The window's columns of x: first ... last.
u32 firstColumn(u32 x) { return x >= 2 ? x - 2 : 0; }
u32 columnCount(u32 x, u32 width) { return (x + 2 < width ? x + 2 : width - 1) - firstColumn(x) + 1; }

// 2 R for the column window of x, from the halves of a row: h[k] is the half
// of column x - 2 + k (0 past the right edge, where the window ends anyway).
u32 twiceR(u32 x, u32 h0, u32 h1, u32 h2, u32 h3, u32 h4) {
  if (x >= 2) return (h0 + (h1 << 1) + (h2 << 2) + (h3 << 3) + (h4 << 4)) << 1;
  if (x == 1) return (h1 + (h2 << 1) + (h3 << 2) + (h4 << 3)) << 1;
  return (h2 + (h3 << 1) + (h4 << 2)) << 1;
}

// A sampled row entering the reach: its spread pixels and 2 R.
void enterHalving(const u16* row, u32 width, u32* spreadOut, u32* twiceROut) {
  for (u32 x = 0; x < width; ++x) spreadOut[x] = spread(row[x]);
  u32 h0 = 0, h1 = 0, h2 = half(spreadOut[0]);
  u32 h3 = width > 1 ? half(spreadOut[1]) : 0;
  for (u32 x = 0; x < width; ++x) {
    const u32 h4 = x + 2 < width ? half(spreadOut[x + 2]) : 0;
    twiceROut[x] = twiceR(x, h0, h1, h2, h3, h4);
    h0 = h1;
    h1 = h2;
    h2 = h3;
    h3 = h4;
  }
}

u32 step(u32 v, u32 twiceRow, u32 columns) { return ((v + twiceRow) >> columns) & kFive; }

void halvingRow(u16* pixels, u32 width, u32 height, u32 y, const Slots& slots) {
  auto enter = [&](u32 r) {
    if (r < height) enterHalving(pixels + static_cast<usize>(r) * width, width, slots.array(r, 0), slots.array(r, 1));
  };
  if (y == 0) {
    enter(0);
    enter(1);
  }
  enter(y + 2);
  // The window's rows other than the centre, in order: above, then below.
  const u32* others[4];
  u32 above = 0, count = 0;
  for (u32 r = y >= 2 ? y - 2 : 0; r < y; ++r) others[count++] = slots.array(r, 1);
  above = count;
  for (u32 r = y + 1; r <= y + 2 && r < height; ++r) others[count++] = slots.array(r, 1);
  const bool fullRows = above == 2 && count == 4;

  const u32* sampled = slots.array(y, 0);  // this row's spread pixels, as sampled
  u32* blurred = slots.array(y, 1);        // becomes this row's 2 R once blurred
  u16* row = pixels + static_cast<usize>(y) * width;
  // Halves of the blurred columns x - 4 ... x - 1 and of the sampled x ... x + 2.
  u32 b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  u32 h2 = half(sampled[0]);
  u32 h3 = width > 1 ? half(sampled[1]) : 0;
  for (u32 x = 0; x < width; ++x) {
    const u32 h4 = x + 2 < width ? half(sampled[x + 2]) : 0;
    const u32 centre = twiceR(x, b2, b3, h2, h3, h4);
    const u32 columns = columnCount(x, width);
    u32 v = sampled[x];
    if (fullRows) {
      v = step(step(v, others[0][x], columns), others[1][x], columns);
      v = step(v, centre, columns);
      v = step(step(v, others[2][x], columns), others[3][x], columns);
    } else {
      for (u32 i = 0; i < above; ++i) v = step(v, others[i][x], columns);
      v = step(v, centre, columns);
      for (u32 i = above; i < count; ++i) v = step(v, others[i][x], columns);
    }
    row[x] = gather(v);
    const u32 hv = half(v);
    // Column x - 2's window ends at x: its blurred 2 R is complete.
    if (x >= 2) blurred[x - 2] = twiceR(x - 2, b0, b1, b2, b3, hv);
    b0 = b1;
    b1 = b2;
    b2 = b3;
    b3 = hv;
    h2 = h3;
    h3 = h4;
  }
  // The last two columns (or fewer in a narrow row), their windows cut by the edge.
  for (u32 x = width >= 2 ? width - 2 : 0; x < width; ++x) {
    u32 h[5];
    for (u32 k = 0; k < 5; ++k) {
      const u32 at = x + k;  // column x - 2 + k, shifted to stay unsigned
      h[k] = at >= 2 && at - 2 < width ? half(spread(row[at - 2])) : 0;
    }
    blurred[x] = twiceR(x, h[0], h[1], h[2], h[3], h[4]);
  }
}

}  // namespace

u32 rowBlurReach(s32 blurLevel) {
  const Kind kind = kindOf(blurLevel);
  return kind == Kind::kNone ? 0 : kind == Kind::kNarrow ? 1 : 2;
}

u32 rowBlurScratchBytes(s32 blurLevel, u32 width) {
  const Layout layout = layoutOf(kindOf(blurLevel));
  const u32 slots = layout.rows + (layout.zeroSlot ? 1 : 0);
  return slots * layout.arrays * width * static_cast<u32>(sizeof(u32));
}

void blurThumbnailRows(u16* pixels, u32 width, u32 height, s32 blurLevel, u32* scratch, u32 first, u32 end) {
  const Kind kind = kindOf(blurLevel);
  if (kind == Kind::kNone || pixels == nullptr || scratch == nullptr || width == 0) return;
  const Layout layout = layoutOf(kind);
  const Slots slots(scratch, width, layout);
  if (first == 0 && layout.zeroSlot) {
    for (u32 i = 0; i < layout.arrays * width; ++i) slots.zeros(0)[i] = 0;
  }
  for (u32 y = first; y < end && y < height; ++y) {
    if (kind == Kind::kNarrow) {
      narrowRow(pixels, width, height, y, slots);
    } else if (kind == Kind::kWide) {
      wideRow(pixels, width, height, y, slots);
    } else {
      halvingRow(pixels, width, height, y, slots);
    }
  }
}

}  // namespace velmora
