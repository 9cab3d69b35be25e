#include <gtest/gtest.h>

#include "menu/config/mode_order.h"

namespace {

using velmora::ModeOrder;
using velmora::modeAtPosition;
using velmora::positionOfMode;
using velmora::swapModePositions;

TEST(ModeOrderByte, EntriesPositionsAndSwaps) {
  const ModeOrder order = velmora::kDefaultModeOrder;
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(modeAtPosition(order, i), i);
    EXPECT_EQ(positionOfMode(order, i), i);
  }
  EXPECT_EQ(modeAtPosition(order, 4), 0u);

  // Modes 3, 1, 2, 0.
  EXPECT_EQ(swapModePositions(0xE4, 0, 3), 0x27);
  EXPECT_EQ(swapModePositions(0xE4, 3, 0), 0x27);
  EXPECT_EQ(swapModePositions(0x27, 0, 3), 0xE4);
  EXPECT_EQ(swapModePositions(0xE4, 1, 2), 0xD8);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(swapModePositions(0x9C, i, i), 0x9C);
  EXPECT_EQ(swapModePositions(0xE4, 0, 4), 0xE4);
  EXPECT_EQ(swapModePositions(0xE4, 7, 1), 0xE4);

  // Any byte is an order: with a mode missing, its position is 0; with a mode
  // twice, the first position counts.
  EXPECT_EQ(positionOfMode(0x00, 2), 0u);
  EXPECT_EQ(positionOfMode(0x55, 1), 0u);
  EXPECT_EQ(positionOfMode(0x54, 1), 1u);
  EXPECT_EQ(swapModePositions(0x1B, 1, 3), 0x93);  // modes 3, 0, 1, 2
}

}  // namespace
