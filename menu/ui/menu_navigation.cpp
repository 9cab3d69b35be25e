/*
 * Turns controller samples into menu actions by trying a table of rules in order. navigate tests a
 * rule's fresh and held buttons separately, and both tests resolve names through buttonsOf at that
 * moment, so changed settings apply from the next sample.
 */
#include "menu/ui/menu_navigation.h"

#include "menu/config/menu_settings.h"
#include "menu/core/menu_state.h"
#include "menu/ui/menu_screens.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

// How often waitButtonsReleased looks again.
constexpr SceUInt kReleasePollUs = 10000;

// One of the named buttons is enough here, while matchesHeld wants all of them.
bool matchesPressed(MenuKeys keys, u32 pressed) {
  if (keys == MenuKeys::kNone) return true;
  return (pressed & buttonsOf(keys)) != 0;
}

bool matchesHeld(MenuKeys keys, u32 held) {
  if (keys == MenuKeys::kNone) return true;
  const u32 buttons = buttonsOf(keys);
  // Without the zero test an unset combination would always match, because held & 0 equals 0.
  return buttons != 0 && (held & buttons) == buttons;
}

}  // namespace

u32 buttonsOf(MenuKeys keys) {
  const MenuSettings& settings = menuSettings();
  switch (keys) {
    case MenuKeys::kUp: return platform::kButtonUp;
    case MenuKeys::kDown: return platform::kButtonDown;
    case MenuKeys::kLeft: return platform::kButtonLeft;
    case MenuKeys::kRight: return platform::kButtonRight;
    case MenuKeys::kSquare: return platform::kButtonSquare;
    case MenuKeys::kTriangle: return platform::kButtonTriangle;
    case MenuKeys::kHome: return platform::kButtonHome;
    case MenuKeys::kSelect: return selectButton();
    case MenuKeys::kBack: return backButton();
    case MenuKeys::kResetKey: return settings.resetKey;
    case MenuKeys::kShutdownKey: return settings.shutdownKey;
    case MenuKeys::kNone: break;
  }
  return 0;
}

MenuAction navigate(const NavigationRule* rules, u32 ruleCount, u32 held, u32 pressed) {
  for (u32 i = 0; i < ruleCount; ++i) {
    const NavigationRule& rule = rules[i];
    // A rule that names nothing on either side would match every sample and hide the rules after
    // it.
    if (rule.pressed == MenuKeys::kNone && rule.held == MenuKeys::kNone) continue;
    if (matchesPressed(rule.pressed, pressed) && matchesHeld(rule.held, held)) return rule.action;
  }
  return MenuAction::kNone;
}

u32 readButtons() {
  platform::CtrlData record{};
  // A failed read looks like all buttons released, so it also ends waitButtonsReleased.
  if (sceCtrlPeekBufferPositive(&record, 1) < 1) return 0;
  return record.buttons;
}

void waitButtonsReleased() {
  while ((readButtons() & kMenuButtons) != 0) sceKernelDelayThread(kReleasePollUs);
}

}  // namespace velmora
