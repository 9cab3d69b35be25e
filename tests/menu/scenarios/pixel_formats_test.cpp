// A save from the menu over a game in each of the display's pixel formats: the
// menu is drawn over the frozen frame, the game's image is put back, the
// screenshot shows it, and the engine writes the state.
#include <cstring>
#include <vector>

#include "menu/core/menu_state.h"
#include "model/config.h"
#include "model/devices/display.h"
#include "model/game/toy_game.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

constexpr u32 kOpenMenu = platform::kButtonLTrigger | platform::kButtonRTrigger;
constexpr u32 kConfirm = platform::kButtonCross;
constexpr u32 kBmpBytes = 391734;
constexpr u32 kBmpHeaderBytes = 54;

class PixelFormats : public Scenario, public ::testing::WithParamInterface<s32> {
 protected:
  u32 bytesPerPixel() const { return GetParam() == 3 ? 4 : 2; }
  // The visible pixels of two frames (rows 512 apart) are the same.
  bool sameFrame(const std::vector<u8>& a, const std::vector<u8>& b) const {
    const u32 row = 512 * bytesPerPixel();
    for (u32 y = 0; y < 272; ++y) {
      if (std::memcmp(&a[y * row], &b[y * row], 480 * bytesPerPixel()) != 0) return false;
    }
    return true;
  }
};

TEST_P(PixelFormats, SaveFromTheMenu) {
  model::ConsoleConfig config = core_test::defaultConfig();
  config.gamePixelFormat = GetParam();
  boot(config);
  ASSERT_EQ(startMenu(), 0);
  startGame(300'000);
  watchSuspends();
  stopGame();
  ASSERT_EQ(console().display().frameBuffer().pixelFormat, GetParam());
  const std::vector<u8> picture = shownFrame();

  tap(kOpenMenu, 4, 4);
  ASSERT_EQ(core().menuRequest, 1);
  EXPECT_FALSE(sameFrame(shownFrame(), picture)) << "the menu is drawn over the game";
  tap(kConfirm);
  tap(kConfirm);
  ASSERT_TRUE(console().runUntil([&] { return snapshotTaken; }, 3'000'000));
  EXPECT_TRUE(sameFrame(shownFrame(), picture)) << "the game's image is put back, the notice's area too";

  settle();  // the picture takes the slot's name together with the state
  const std::vector<u8> bmp = readFile(shotPath('u'));
  ASSERT_EQ(bmp.size(), kBmpBytes);
  // The toy game's orange square (red 255, green 192, blue 0) is in the
  // picture at its place: BMP rows run bottom up, in blue, green, red order.
  bool squareSeen = false;
  for (u32 i = kBmpHeaderBytes; i + 2 < bmp.size(); i += 3) {
    if (bmp[i] < 0x20 && bmp[i + 1] > 0xA0 && bmp[i + 2] > 0xE0) squareSeen = true;
  }
  EXPECT_TRUE(squareSeen);
  settle();
  EXPECT_GT(readFile(statePath('u')).size(), 0x100u);
}

std::string formatName(const ::testing::TestParamInfo<s32>& format) {
  static const char* const kNames[] = {"Rgb565", "Rgba5551", "Rgba4444", "Rgba8888"};
  return kNames[format.param & 3];
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelFormats, ::testing::Values(0, 1, 2, 3), formatName);

}  // namespace
}  // namespace scenario_test
