// Notices leave no trace and are seen. For every flow of the command thread
// (the menu opened and closed, a save and a load chosen in it, a quick save,
// a quick load, a quick load of an empty slot, a load the state module
// refuses) in every pixel format, over a game that has stopped drawing: the
// frame shown afterwards is the game's byte for byte, every screenshot is the
// game's picture, and each notice was on the shown frame at a vertical blank
// before the game went on or the state module was called.
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/core/hooks.h"
#include "menu/ui/drawing.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/text_boxes.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/sleep_plugins.h"
#include "platform/records.h"

namespace core_test {
namespace {

using namespace platform;  // button names

constexpr u32 kFrameUs = 16'683;
constexpr u32 kBufferWidth = 512;
constexpr u32 kRows = 272;
constexpr u32 kColumns = 480;
// The notice area at the top left: the widest notice's box.
constexpr u32 kNoticeColumns = 8 * 17;
constexpr u32 kNoticeRows = 24;

enum class Flow { kOpenClose, kMenuSave, kMenuLoad, kQuickSave, kQuickLoad, kQuickLoadEmpty, kRefusedLoad };

struct FlowCase {
  const char* name;
  Flow flow;
  bool noticeExpected;     // a notice or warning must be seen
  bool noticeFirst;        // ...before the state module is called
  const char* screenshot;  // the screenshot the flow writes, or null
};

const FlowCase kFlows[] = {
    {"open and close", Flow::kOpenClose, true, false, nullptr},
    {"save from the menu", Flow::kMenuSave, true, true, "ms0:/PSP/SAVESTATE/ABCD12345_d.bmp"},
    {"load from the menu", Flow::kMenuLoad, true, true, nullptr},
    {"quick save", Flow::kQuickSave, true, true, "ms0:/PSP/SAVESTATE/ABCD12345_u.bmp"},
    {"quick load", Flow::kQuickLoad, false, false, nullptr},
    {"quick load of an empty slot", Flow::kQuickLoadEmpty, true, false, nullptr},
    // The refusal's warning comes after the call, while the game is held.
    {"refused load", Flow::kRefusedLoad, true, false, nullptr},
};

// The BMP pixels of a frame pixel (Part of the screenshot format: channels
// widened by shifting, alpha dropped), in blue, green, red order.
void bmpPixelOf(const u8* p, s32 format, u8* out) {
  const u32 v = p[0] | (p[1] << 8);
  switch (format) {
    case 0: out[2] = static_cast<u8>((v & 0x1F) << 3); out[1] = static_cast<u8>(((v >> 5) & 0x3F) << 2);
            out[0] = static_cast<u8>(((v >> 11) & 0x1F) << 3); break;
    case 1: out[2] = static_cast<u8>((v & 0x1F) << 3); out[1] = static_cast<u8>(((v >> 5) & 0x1F) << 3);
            out[0] = static_cast<u8>(((v >> 10) & 0x1F) << 3); break;
    case 2: out[2] = static_cast<u8>((v & 0x0F) << 4); out[1] = static_cast<u8>(v & 0xF0);
            out[0] = static_cast<u8>(((v >> 8) & 0x0F) << 4); break;
    default: out[2] = p[0]; out[1] = p[1]; out[0] = p[2]; break;
  }
}

class NoticeTraces : public CoreTest, public ::testing::WithParamInterface<s32> {
 protected:
  s32 format() const { return GetParam(); }
  u32 bytes() const { return format() == 3 ? 4 : 2; }

  void start() {
    model::ConsoleConfig config = defaultConfig();
    config.gamePixelFormat = format();
    boot(config);
    writeSettings(settingsWith("StatePlugin = \"missing.prx\"\r\n"));
    console().modules().create(model::sleepPatchModule(true));
    ASSERT_EQ(startMenu(), 0);
    ASSERT_EQ(velmora::hookController(velmora::menuSettings().nid2), 0);
    startGame(300'000);
    // The memory card answers "idle" at once, so the freeze takes no time:
    // a notice is seen only if the menu holds it on screen.
    model::IoFault idleCard = model::IoFault::failing(model::IoCall::Devctl, "mscmhc0:", 0);
    idleCard.everyTimeAfter = true;
    console().io().injectFault(idleCard);
    // The game stops drawing, so that whatever changes on screen is the menu's.
    console().scheduler().suspendThread(threadNamed("game_main"));
    console().scheduler().suspendThread(threadNamed("game_sound"));
    console().runFor(2 * kFrameUs);
    model::sleepPatchCalls().onCall = [this] {
      ++calls;
      if (calls == 1) noticeSeenBeforeCall = noticeSeen;
    };
  }

  std::vector<u8> shownFrame() {
    const ConsoleAddress top = console().display().frameBuffer().topAddress;
    const u8* p = console().memory().bytes(top, kBufferWidth * kRows * bytes());
    return {p, p + kBufferWidth * kRows * bytes()};
  }
  bool noticeAreaDiffers(const std::vector<u8>& frame, const std::vector<u8>& picture) const {
    for (u32 y = 0; y < kNoticeRows; ++y) {
      const u32 at = y * kBufferWidth * bytes();
      if (std::memcmp(&frame[at], &picture[at], kNoticeColumns * bytes()) != 0) return true;
    }
    return false;
  }
  // Runs vertical blank by vertical blank, looking at the shown frame at each.
  void runWatching(const std::vector<u8>& picture, u64 microseconds) {
    const u64 end = console().now() + microseconds;
    while (console().now() < end) {
      console().runFor(model::Display::nextVblankAfter(console().now()) - console().now());
      if (noticeAreaDiffers(shownFrame(), picture)) noticeSeen = true;
    }
  }
  void play(Flow flow, const std::vector<u8>& picture) {
    MenuStandIn& menu = menuStandIn();
    u32 buttons = 0;
    switch (flow) {
      case Flow::kOpenClose: buttons = kButtonLTrigger | kButtonRTrigger; break;
      case Flow::kMenuSave:
      case Flow::kMenuLoad:
        menu.choose = true;
        menu.slot = 'd';
        menu.load = flow == Flow::kMenuLoad ? 1 : 0;
        buttons = kButtonLTrigger | kButtonRTrigger;
        break;
      case Flow::kQuickSave: buttons = kButtonRTrigger | kButtonUp; break;
      case Flow::kQuickLoad: buttons = kButtonLTrigger | kButtonDown; break;
      case Flow::kQuickLoadEmpty: buttons = kButtonLTrigger | kButtonLeft; break;
      case Flow::kRefusedLoad:
        model::sleepPatchCalls().loadResult = -1;
        buttons = kButtonLTrigger | kButtonDown;
        break;
    }
    console().controller().press(buttons, console().now(), 3 * kFrameUs);
    runWatching(picture, 2'500'000);
  }
  // The screenshot shows exactly the game's picture.
  u32 screenshotDifferences(const std::vector<u8>& bmp, const std::vector<u8>& picture) const {
    if (bmp.size() != 54u + kColumns * kRows * 3u) return 0xFFFFFFFF;
    u32 differing = 0;
    for (u32 y = 0; y < kRows; ++y) {
      for (u32 x = 0; x < kColumns; ++x) {
        u8 want[3];
        bmpPixelOf(&picture[(y * kBufferWidth + x) * bytes()], format(), want);
        if (std::memcmp(&bmp[54 + ((kRows - 1 - y) * kColumns + x) * 3], want, 3) != 0) ++differing;
      }
    }
    return differing;
  }

  u32 calls = 0;
  bool noticeSeen = false;
  bool noticeSeenBeforeCall = false;
};

TEST_P(NoticeTraces, EveryFlowLeavesTheGamesPictureAndShowsItsNotice) {
  for (const FlowCase& c : kFlows) {
    SCOPED_TRACE(c.name);
    calls = 0;
    noticeSeen = noticeSeenBeforeCall = false;
    model::sleepPatchCalls() = {};
    start();
    writeFile(statePath('d'), "a state");
    const std::vector<u8> picture = shownFrame();
    play(c.flow, picture);
    EXPECT_TRUE(shownFrame() == picture) << "the frame is the game's, the notice's area too";
    EXPECT_FALSE(core().frozen);
    EXPECT_EQ(noticeSeen, c.noticeExpected) << "on the shown frame at a vertical blank";
    if (c.noticeFirst) {
      EXPECT_EQ(calls, 1u);
      EXPECT_TRUE(noticeSeenBeforeCall) << "seen before the state module was called";
    }
    if (c.screenshot != nullptr) {
      EXPECT_EQ(screenshotDifferences(readFile(c.screenshot), picture), 0u) << c.screenshot;
    }
  }
}

// The game flipped to its other buffer before it froze: the notice goes to
// the frame on the display for its frame there, and both buffers get their
// pictures back.
class NoticeOnTheShownFrame : public CoreTest {};

TEST_F(NoticeOnTheShownFrame, MovesToTheBufferTheDisplayShows) {
  boot();
  constexpr ConsoleAddress kDrawnOn = 0x04000000;
  constexpr ConsoleAddress kShown = 0x04088000;
  constexpr u32 kBytes = kBufferWidth * kRows * 4;
  for (u32 i = 0; i < kBytes; i += 4) {
    console().memory().write32(kDrawnOn + i, 0xFF000000u | i);
    console().memory().write32(kShown + i, 0xFF800000u | (i * 7));
  }
  auto bytesAt = [&](ConsoleAddress a) {
    const u8* p = console().memory().bytes(a, kBytes);
    return std::vector<u8>(p, p + kBytes);
  };
  const std::vector<u8> drawnOnBefore = bytesAt(kDrawnOn);
  const std::vector<u8> shownBefore = bytesAt(kShown);
  std::vector<u8> shownDuringHold;
  inThread([&] {
    velmora::menuState().ui.drawTarget = {480, 272, static_cast<s32>(kBufferWidth), 3, kDrawnOn};
    const s32 length = velmora::showNotice(0, 0, "SAVING STATE...");
    console().display().setFrameBuffer(0, kShown, kBufferWidth, 3, 0);  // the flip
    velmora::holdNoticeOnScreen();
    shownDuringHold = bytesAt(kShown);
    velmora::eraseNotice(0, 0, length);
  });
  EXPECT_TRUE(bytesAt(kDrawnOn) == drawnOnBefore);
  EXPECT_FALSE(shownDuringHold == shownBefore) << "the notice was on the shown buffer";
  EXPECT_TRUE(bytesAt(kShown) == shownBefore);
}

std::string formatName(const ::testing::TestParamInfo<s32>& format) {
  static const char* const kNames[] = {"Rgb565", "Rgba5551", "Rgba4444", "Rgba8888"};
  return kNames[format.param & 3];
}

INSTANTIATE_TEST_SUITE_P(Formats, NoticeTraces, ::testing::Values(0, 1, 2, 3), formatName);

}  // namespace
}  // namespace core_test
