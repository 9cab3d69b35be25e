#include <string>

#include "config_files_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/menu_state.h"

namespace configtest {
namespace {

using velmora::ModeOrder;
using velmora::modeAtPosition;
using velmora::positionOfMode;
using velmora::swapModePositions;

constexpr char kOrderFile[] = "velmora_glint_order.bin";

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
  EXPECT_EQ(swapModePositions(0x1B, 1, 3), 0x33);
}

using ModeOrderFile = ConfigFiles;

TEST_F(ModeOrderFile, MissingEmptyAndPresent) {
  ModeOrder& order = velmora::menuState().config.modeOrder;
  order = 0x00;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, velmora::kDefaultModeOrder);
  EXPECT_FALSE(existsOnHost(kOrderFile));

  writeHost(kOrderFile, "");
  order = 0x00;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, velmora::kDefaultModeOrder);

  writeHost(kOrderFile, std::string("\x27\x99", 2));
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x27);

  writeHost(kOrderFile, std::string(1, '\0'));
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x00);
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

TEST_F(ModeOrderFile, SavingWritesExactlyOneByte) {
  writeHost(kOrderFile, "longer content");
  ModeOrder& order = velmora::menuState().config.modeOrder;
  order = swapModePositions(velmora::kDefaultModeOrder, 0, 3);
  EXPECT_EQ(velmora::saveModeOrder(kPluginDir), 0);
  EXPECT_EQ(readHost(kOrderFile), std::string(1, '\x27'));
  order = 0;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x27);
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

TEST_F(ModeOrderFile, ASaveThatFailsSaysSo) {
  console.io().injectFault({model::IoCall::Open, kOrderFile, -1, 0, 1, false});
  EXPECT_EQ(velmora::saveModeOrder(kPluginDir), -1);
  EXPECT_FALSE(existsOnHost(kOrderFile));

  console.io().injectFault({model::IoCall::Write, kOrderFile, {}, 1, 1, false});
  EXPECT_EQ(velmora::saveModeOrder(kPluginDir), -1);
  EXPECT_TRUE(console.io().openDescriptors().empty());

  const std::string tooLong = "ms0:/" + std::string(250, 'd') + "/";
  EXPECT_EQ(velmora::saveModeOrder(tooLong.c_str()), -1);
}

// The settings load reads the order from beside the settings file each time.
TEST_F(ModeOrderFile, EverySettingsLoadReadsTheOrderAgain) {
  writeHost(kOrderFile, std::string(1, '\x27'));
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuState().config.modeOrder, 0x27);
  writeHost(kOrderFile, std::string(1, '\x1B'));
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuState().config.modeOrder, 0x1B);
}

}  // namespace
}  // namespace configtest
