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

// The scratch is a set of arrays of `width` words, each with two words of
// zeros before and after it, so that the loops reach two columns past either
// edge without a test. A row within reach has a slot of arrays (slot r % rows).
constexpr u32 kPad = 2;
u32 arrayStride(u32 width) { return width + 2 * kPad; }
u32* arrayAt(u32* scratch, u32 width, u32 index) { return scratch + index * arrayStride(width) + kPad; }

// narrow: 3 slots of horizontal sums, and zeros for the rows outside.
constexpr u32 kNarrowArrays = 4;
// wide: 5 slots of spread pixels and pairs of sums (sum / 16, sum % 16; two
// arrays' room), and zero pairs for the rows outside.
constexpr u32 kWideSlotArrays = 3;
constexpr u32 kWideZeros = 5 * kWideSlotArrays;
constexpr u32 kWideArrays = kWideZeros + 2;
// halving: 5 slots of (spread pixels, 2 R).
constexpr u32 kHalvingArrays = 10;

u32 arraysOf(Kind kind) {
  switch (kind) {
    case Kind::kNarrow: return kNarrowArrays;
    case Kind::kWide: return kWideArrays;
    case Kind::kHalving: return kHalvingArrays;
    default: return 0;
  }
}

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

void narrowRow(u16* pixels, u32 width, u32 height, u32 y, u32* scratch) {
  auto slot = [&](u32 r) { return arrayAt(scratch, width, r % 3); };
  if (y + 1 < height) sums121(pixels + static_cast<usize>(y + 1) * width, width, slot(y + 1));
  const u32* zeros = arrayAt(scratch, width, 3);
  const u32* above = y > 0 ? slot(y - 1) : zeros;
  const u32* below = y + 1 < height ? slot(y + 1) : zeros;
  // The sums of this row once blurred, for the row below: written one pixel
  // behind, over this row's own sampled sums, which nothing reads any more.
  u32* blurred = slot(y);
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

// A row's sums are kept in pairs, sum / 16 then sum % 16, one pair a column.
void storePair(u32* pairs, u32 x, u32 sum) {
  pairs[2 * x] = (sum >> 4) & kFive;
  pairs[2 * x + 1] = sum & kFour;
}

// The pairs of slot k take two arrays' room; they start two words in, so
// that the pairs of columns -2 and -1 (written and never read) stay in it.
u32* pairsAt(u32* scratch, u32 width, u32 index) { return arrayAt(scratch, width, index) + kPad; }

// A sampled row entering the reach: its spread pixels and their sums, each
// pixel spread as it comes into the window.
void enterWide(const u16* row, u32 width, u32* spreadOut, u32* pairs) {
  u32 a = 0, b = 0, c = spread(row[0]), d = width > 1 ? spread(row[1]) : 0;
  spreadOut[0] = c;
  if (width > 1) spreadOut[1] = d;
  u32* out = pairs;
  const u16* ahead = row + 2;
  u32* spreadAhead = spreadOut + 2;
  // The spread pixels past the edge are the padding's zeros.
  for (const u16* end = row + width; ahead < end; ++ahead, ++spreadAhead, out += 2) {
    const u32 e = spread(*ahead);
    *spreadAhead = e;
    const u32 sum = sum14641(a, b, c, d, e);
    out[0] = (sum >> 4) & kFive;
    out[1] = sum & kFour;
    a = b;
    b = c;
    c = d;
    d = e;
  }
  // The last two columns (or fewer), their windows past the edge.
  for (u32 x = width >= 2 ? width - 2 : 0; x < width; ++x) {
    storePair(pairs, x, sum14641(a, b, c, d, 0));
    a = b;
    b = c;
    c = d;
    d = 0;
  }
}

void wideRow(u16* pixels, u32 width, u32 height, u32 y, u32* scratch) {
  auto spreadOf = [&](u32 r) { return arrayAt(scratch, width, (r % 5) * kWideSlotArrays); };
  auto pairsOf = [&](u32 r) { return pairsAt(scratch, width, (r % 5) * kWideSlotArrays + 1); };
  auto enter = [&](u32 r) {
    if (r < height) enterWide(pixels + static_cast<usize>(r) * width, width, spreadOf(r), pairsOf(r));
  };
  if (y == 0) {
    enter(0);
    enter(1);
  }
  enter(y + 2);
  const u32* zeros = pairsAt(scratch, width, kWideZeros);
  const u32* above2 = y >= 2 ? pairsOf(y - 2) : zeros;
  const u32* above1 = y >= 1 ? pairsOf(y - 1) : zeros;
  const u32* below1 = y + 1 < height ? pairsOf(y + 1) : zeros;
  const u32* below2 = y + 2 < height ? pairsOf(y + 2) : zeros;
  const u32* sampled = spreadOf(y);
  // This row's sums once blurred, for the rows below, two columns behind.
  u32* blurred = pairsOf(y) - 4;
  u16* row = pixels + static_cast<usize>(y) * width;
  // Pixel x from the blurred x - 2, x - 1 and the sampled x ... x + 2.
  auto blurAt = [&](u32 x, u32 a, u32 b, u32 c, u32 d, u32 e) {
    const u32 centre = sum14641(a, b, c, d, e);
    const u32 q0 = (centre >> 4) & kFive;
    const u32 r0 = centre & kFour;
    const u32 at = 2 * x;
    const u32 q = above2[at] + below2[at] + ((above1[at] + below1[at]) << 2) + (q0 << 2) + (q0 << 1);
    const u32 r = above2[at + 1] + below2[at + 1] + ((above1[at + 1] + below1[at + 1]) << 2) + (r0 << 2) + (r0 << 1);
    const u32 v = ((q + ((r >> 4) & kFour)) >> 4) & kFive;
    row[x] = gather(v);
    return v;
  };
  // Blurred x - 4 ... x - 1, sampled x and x + 1; two pixels a turn, so that
  // the values move along by naming rather than by copying.
  u32 n4 = 0, n3 = 0, n2 = 0, n1 = 0;
  u32 c = sampled[0], d = sampled[1];
  u32 x = 0;
  for (; x + 1 < width; x += 2) {
    const u32 e = sampled[x + 2];
    const u32 f = sampled[x + 3];
    const u32 v0 = blurAt(x, n2, n1, c, d, e);
    storePair(blurred, x, sum14641(n4, n3, n2, n1, v0));
    const u32 v1 = blurAt(x + 1, n1, v0, d, e, f);
    storePair(blurred, x + 1, sum14641(n3, n2, n1, v0, v1));
    n4 = n2;
    n3 = n1;
    n2 = v0;
    n1 = v1;
    c = e;
    d = f;
  }
  if (x < width) {
    const u32 v = blurAt(x, n2, n1, c, d, sampled[x + 2]);
    storePair(blurred, x, sum14641(n4, n3, n2, n1, v));
    n4 = n3;
    n3 = n2;
    n2 = n1;
    n1 = v;
  }
  // The last two columns' blurred sums: their windows end past the edge.
  storePair(blurred, width, sum14641(n4, n3, n2, n1, 0));
  storePair(blurred, width + 1, sum14641(n3, n2, n1, 0, 0));
}

// ---- Halving -------------------------------------------------------------------

u32 step(u32 v, u32 twiceRow, u32 columns) { return ((v + twiceRow) >> columns) & kFive; }

// The window's columns of x, first ... first + count - 1.
struct Columns {
  u32 first, count;
};
Columns columnsOf(u32 x, u32 width) {
  const u32 first = x >= 2 ? x - 2 : 0;
  const u32 last = x + 2 < width ? x + 2 : width - 1;
  return {first, last - first + 1};
}

// 2 R of the window of column x over spread pixels.
u32 twiceRAt(const u32* spreadRow, u32 x, u32 width) {
  const Columns columns = columnsOf(x, width);
  u32 sum = 0;
  for (u32 j = 0; j < columns.count; ++j) sum += half(spreadRow[columns.first + j]) << j;
  return sum << 1;
}
u32 twiceROfRow(const u16* row, u32 x, u32 width) {
  const Columns columns = columnsOf(x, width);
  u32 sum = 0;
  for (u32 j = 0; j < columns.count; ++j) sum += half(spread(row[columns.first + j])) << j;
  return sum << 1;
}
u32 twiceRFull(u32 h0, u32 h1, u32 h2, u32 h3, u32 h4) {
  return (h0 + (h1 << 1) + (h2 << 2) + (h3 << 3) + (h4 << 4)) << 1;
}

// A sampled row entering the reach: its spread pixels and 2 R.
void enterHalving(const u16* row, u32 width, u32* spreadOut, u32* twiceR) {
  if (width < 5) {
    for (u32 x = 0; x < width; ++x) spreadOut[x] = spread(row[x]);
    for (u32 x = 0; x < width; ++x) twiceR[x] = twiceRAt(spreadOut, x, width);
    return;
  }
  for (u32 x = 0; x < 4; ++x) spreadOut[x] = spread(row[x]);
  // The columns whose windows are whole, each pixel spread as it comes.
  u32 h0 = half(spreadOut[0]), h1 = half(spreadOut[1]), h2 = half(spreadOut[2]), h3 = half(spreadOut[3]);
  const u16* ahead = row + 4;
  u32* spreadAhead = spreadOut + 4;
  u32* out = twiceR + 2;
  for (u32* end = twiceR + width - 2; out != end; ++out, ++ahead, ++spreadAhead) {
    const u32 s4 = spread(*ahead);
    *spreadAhead = s4;
    const u32 h4 = half(s4);
    *out = twiceRFull(h0, h1, h2, h3, h4);
    h0 = h1;
    h1 = h2;
    h2 = h3;
    h3 = h4;
  }
  const u32 edges[] = {0, 1, width - 2, width - 1};
  for (const u32 x : edges) twiceR[x] = twiceRAt(spreadOut, x, width);
}

// The window's rows other than the centre, in order: above, then below.
struct OtherRows {
  const u32* rows[4];
  u32 above, count;
};

// Pixel (x, y) by the rule itself: the columns left of x as blurred (in
// `row`), the rest as sampled (`sampled`).
u32 halvingPixel(const u16* row, const u32* sampled, u32 x, u32 width, const OtherRows& others) {
  const Columns columns = columnsOf(x, width);
  u32 v = sampled[x];
  for (u32 i = 0; i < others.above; ++i) v = step(v, others.rows[i][x], columns.count);
  u32 centre = 0;
  for (u32 j = 0; j < columns.count; ++j) {
    const u32 column = columns.first + j;
    centre += half(column < x ? spread(row[column]) : sampled[column]) << j;
  }
  v = step(v, centre << 1, columns.count);
  for (u32 i = others.above; i < others.count; ++i) v = step(v, others.rows[i][x], columns.count);
  return v;
}

// Columns 2 ... width - 3 of a row with all five rows of its window: the
// blurred 2 R of column x - 2 is made as x is done (columns 0 and 1, whose
// windows are cut, are made again after the row).
void innerColumns(u16* row, const u32* sampled, u32* blurred, u32 width, const u32* above2, const u32* above1,
                  const u32* below1, const u32* below2) {
  // Pixel x from its sampled value, the four other rows and the centre row's
  // halves: blurred x - 2, x - 1 and sampled x ... x + 2.
  auto blurAt = [&](u32 x, u32 b2, u32 b1, u32 h0, u32 h1, u32 h2) {
    u32 v = step(step(sampled[x], above2[x], 5), above1[x], 5);
    v = step(v, twiceRFull(b2, b1, h0, h1, h2), 5);
    v = step(step(v, below1[x], 5), below2[x], 5);
    row[x] = gather(v);
    return half(v);
  };
  // Halves of the blurred x - 4 ... x - 1 and of the sampled x, x + 1; two
  // pixels a turn, so that they move along by naming rather than copying.
  u32 b4 = 0, b3 = 0;
  u32 b2 = half(spread(row[0])), b1 = half(spread(row[1]));
  u32 h0 = half(sampled[2]), h1 = half(sampled[3]);
  u32 x = 2;
  for (; x + 3 < width; x += 2) {
    const u32 h2 = half(sampled[x + 2]);
    const u32 h3 = half(sampled[x + 3]);
    const u32 v0 = blurAt(x, b2, b1, h0, h1, h2);
    blurred[x - 2] = twiceRFull(b4, b3, b2, b1, v0);
    const u32 v1 = blurAt(x + 1, b1, v0, h1, h2, h3);
    blurred[x - 1] = twiceRFull(b3, b2, b1, v0, v1);
    b4 = b2;
    b3 = b1;
    b2 = v0;
    b1 = v1;
    h0 = h2;
    h1 = h3;
  }
  if (x + 2 < width) {
    const u32 v = blurAt(x, b2, b1, h0, h1, half(sampled[x + 2]));
    blurred[x - 2] = twiceRFull(b4, b3, b2, b1, v);
  }
}

// The same for the rows at the top and bottom, whose windows have fewer rows.
void innerColumnsCut(u16* row, const u32* sampled, u32* blurred, u32 width, const OtherRows& others) {
  u32 b4 = 0, b3 = 0;
  u32 b2 = half(spread(row[0])), b1 = half(spread(row[1]));
  u32 h0 = half(sampled[2]), h1 = half(sampled[3]);
  for (u32 x = 2; x + 2 < width; ++x) {
    const u32 h2 = half(sampled[x + 2]);
    u32 v = sampled[x];
    for (u32 i = 0; i < others.above; ++i) v = step(v, others.rows[i][x], 5);
    v = step(v, twiceRFull(b2, b1, h0, h1, h2), 5);
    for (u32 i = others.above; i < others.count; ++i) v = step(v, others.rows[i][x], 5);
    row[x] = gather(v);
    const u32 hv = half(v);
    blurred[x - 2] = twiceRFull(b4, b3, b2, b1, hv);
    b4 = b3;
    b3 = b2;
    b2 = b1;
    b1 = hv;
    h0 = h1;
    h1 = h2;
  }
}

void halvingRow(u16* pixels, u32 width, u32 height, u32 y, u32* scratch) {
  auto slot = [&](u32 r, u32 which) { return arrayAt(scratch, width, (r % 5) * 2 + which); };
  auto enter = [&](u32 r) {
    if (r < height) enterHalving(pixels + static_cast<usize>(r) * width, width, slot(r, 0), slot(r, 1));
  };
  if (y == 0) {
    enter(0);
    enter(1);
  }
  enter(y + 2);
  OtherRows others{};
  for (u32 r = y >= 2 ? y - 2 : 0; r < y; ++r) others.rows[others.count++] = slot(r, 1);
  others.above = others.count;
  for (u32 r = y + 1; r <= y + 2 && r < height; ++r) others.rows[others.count++] = slot(r, 1);

  const u32* sampled = slot(y, 0);
  u32* blurred = slot(y, 1);  // this row's 2 R, once blurred, for the rows below
  u16* row = pixels + static_cast<usize>(y) * width;
  // The inner columns, whose windows are five wide, go by the loops below;
  // the two at each edge by the rule itself.
  const bool inner = width >= 5;
  u32 x = 0;
  if (inner) {
    for (; x < 2; ++x) row[x] = gather(halvingPixel(row, sampled, x, width, others));
    if (others.above == 2 && others.count == 4) {
      innerColumns(row, sampled, blurred, width, others.rows[0], others.rows[1], others.rows[2], others.rows[3]);
    } else {
      innerColumnsCut(row, sampled, blurred, width, others);
    }
    x = width - 2;
  }
  for (; x < width; ++x) row[x] = gather(halvingPixel(row, sampled, x, width, others));
  // The blurred 2 R the loop did not make: every column when there was no
  // loop, else the two at each edge (cut windows) and the two it left behind.
  if (!inner) {
    for (u32 column = 0; column < width; ++column) blurred[column] = twiceROfRow(row, column, width);
  } else {
    const u32 left[] = {0, 1, width - 4, width - 3, width - 2, width - 1};
    for (const u32 column : left) blurred[column] = twiceROfRow(row, column, width);
  }
}

}  // namespace

u32 rowBlurReach(s32 blurLevel) {
  const Kind kind = kindOf(blurLevel);
  return kind == Kind::kNone ? 0 : kind == Kind::kNarrow ? 1 : 2;
}

u32 rowBlurScratchBytes(s32 blurLevel, u32 width) {
  return arraysOf(kindOf(blurLevel)) * arrayStride(width) * static_cast<u32>(sizeof(u32));
}

void blurThumbnailRows(u16* pixels, u32 width, u32 height, s32 blurLevel, u32* scratch, u32 first, u32 end) {
  const Kind kind = kindOf(blurLevel);
  if (kind == Kind::kNone || pixels == nullptr || scratch == nullptr || width == 0) return;
  // Zeros in the padding and in the arrays standing for rows outside.
  if (first == 0) {
    for (u32 i = 0; i < arraysOf(kind) * arrayStride(width); ++i) scratch[i] = 0;
  }
  for (u32 y = first; y < end && y < height; ++y) {
    if (kind == Kind::kNarrow) {
      narrowRow(pixels, width, height, y, scratch);
    } else if (kind == Kind::kWide) {
      wideRow(pixels, width, height, y, scratch);
    } else {
      halvingRow(pixels, width, height, y, scratch);
    }
  }
}

}  // namespace velmora
