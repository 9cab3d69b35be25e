/*
 * Treats a one-byte order as four two-bit fields, position 0 in the lowest bits, to read, search
 * and exchange them.
 */
#include "menu/config/mode_order.h"


namespace velmora {

namespace {

constexpr u32 kBitsPerMode = 2;
constexpr u32 kModeMask = 0x3;

}  // namespace

u32 modeAtPosition(ModeOrder order, u32 position) {
  if (position >= kModeCount) {
    return 0;
  }
  // For position 2 of 0xE4: 0xE4 >> 4 is 0xE, and its low two bits give mode 2.
  return (static_cast<u32>(order) >> (kBitsPerMode * position)) & kModeMask;
}

u32 positionOfMode(ModeOrder order, u32 mode) {
  for (u32 position = 0; position < kModeCount; ++position) {
    if (modeAtPosition(order, position) == mode) {
      return position;
    }
  }
  return 0;
}

ModeOrder swapModePositions(ModeOrder order, u32 first, u32 second) {
  if (first >= kModeCount || second >= kModeCount || first == second) {
    return order;
  }
  const u32 firstMode = modeAtPosition(order, first);
  const u32 secondMode = modeAtPosition(order, second);
  u32 result = order;
  // Both fields are emptied first, since OR can only add bits. Exchanging positions 0 and 3 of
  // 0xE4 leaves 0x24 here, and the next line makes it 0x27.
  result &= ~((kModeMask << (kBitsPerMode * first)) | (kModeMask << (kBitsPerMode * second)));
  result |= (secondMode << (kBitsPerMode * first)) | (firstMode << (kBitsPerMode * second));
  return static_cast<ModeOrder>(result);
}

}  // namespace velmora
