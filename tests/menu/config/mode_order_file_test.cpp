#include <string>

#include "config_files_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/menu_state.h"

namespace configtest {
namespace {

using velmora::ModeOrder;
using velmora::swapModePositions;

constexpr char kOrderFile[] = "velmora_glint_order.bin";

using ModeOrderFile = ConfigFiles;

TEST_F(ModeOrderFile, MissingEmptyAndPresent) {
  ModeOrder& order = velmora::menuState().config.modeOrder;
  order = 0x00;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, velmora::kDefaultModeOrder);
  EXPECT_FALSE(existsOnHost(kOrderFile));

  // An empty file opens but yields no byte, and counts like a missing one.
  writeHost(kOrderFile, "");
  order = 0x00;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, velmora::kDefaultModeOrder);

  // Only the first byte is the order; the 0x99 after it is ignored.
  writeHost(kOrderFile, std::string("\x27\x99", 2));
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x27);

  // Zero is a valid stored order and must not be taken for "no file".
  writeHost(kOrderFile, std::string(1, '\0'));
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x00);
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

TEST_F(ModeOrderFile, SavingWritesExactlyOneByte) {
  writeHost(kOrderFile, "longer content");
  ModeOrder& order = velmora::menuState().config.modeOrder;
  // Two bits per position, position 0 lowest: 0xE4 is 11 10 01 00, and swapping the outer pairs
  // gives 00 10 01 11, 0x27.
  order = swapModePositions(velmora::kDefaultModeOrder, 0, 3);
  EXPECT_EQ(velmora::saveModeOrder(kPluginDir), 0);
  EXPECT_EQ(readHost(kOrderFile), std::string(1, '\x27'));
  order = 0;
  velmora::loadModeOrder(kPluginDir);
  EXPECT_EQ(order, 0x27);
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

TEST_F(ModeOrderFile, ASaveThatFailsSaysSo) {
  console.io().injectFault({model::IoCall::Open, kOrderFile, -1, 0, 1, false, {}});
  EXPECT_EQ(velmora::saveModeOrder(kPluginDir), -1);
  EXPECT_FALSE(existsOnHost(kOrderFile));

  console.io().injectFault({model::IoCall::Write, kOrderFile, {}, 1, 1, false, {}});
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
