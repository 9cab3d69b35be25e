// What the buttons do on the menu screens: one table of rules per screen,
// tried from the top for every controller sample; the first rule that
// matches decides. Moves and choices fire on a fresh press only (no key
// repeat); reset and standby on their combinations held.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace velmora {

enum class MenuAction : u8 {
  kNone,
  kMoveUp,     // highlight the line above, the last after the first
  kMoveDown,   // highlight the line below, the first after the last
  kCarryUp,    // the same, taking the highlighted mode or slot along
  kCarryDown,
  kChoose,     // the select button
  kBack,       // the back button on the slot screen
  kDelete,     // TRIANGLE on the slot screen
  kToPrevious, // RIGHT on the slot screen: the slot's previous generation
  kToCurrent,  // LEFT on the slot screen: the slot's own state
  kClose,      // HOME, or back on the mode screen
  kReset,      // the ResetKey combination
  kStandby,    // the ShutdownKey combination
};

// The buttons a rule names: fixed ones, or the ones the settings choose.
enum class MenuKeys : u8 {
  kNone,
  kUp,
  kDown,
  kLeft,
  kRight,
  kSquare,
  kTriangle,
  kHome,
  kSelect,       // selectButton(): CROSS, or CIRCLE when SwapButtons is false
  kBack,         // backButton()
  kResetKey,     // the ResetKey setting
  kShutdownKey,  // the ShutdownKey setting
};

// A rule matches when one of `pressed` is fresh in this sample and every one of
// `held` is down (kNone asks nothing of that side). Buttons that resolve to
// no button at all never match, so an empty combination cannot fire by itself.
struct NavigationRule {
  MenuKeys pressed;
  MenuKeys held;
  MenuAction action;
};

// UP wins over DOWN when both are new, and SQUARE held turns a move into a carry.
inline constexpr NavigationRule kModeScreenRules[] = {
    {MenuKeys::kUp, MenuKeys::kSquare, MenuAction::kCarryUp},
    {MenuKeys::kDown, MenuKeys::kSquare, MenuAction::kCarryDown},
    {MenuKeys::kUp, MenuKeys::kNone, MenuAction::kMoveUp},
    {MenuKeys::kDown, MenuKeys::kNone, MenuAction::kMoveDown},
    {MenuKeys::kSelect, MenuKeys::kNone, MenuAction::kChoose},
    {MenuKeys::kBack, MenuKeys::kNone, MenuAction::kClose},
    {MenuKeys::kHome, MenuKeys::kNone, MenuAction::kClose},
    {MenuKeys::kNone, MenuKeys::kResetKey, MenuAction::kReset},
    {MenuKeys::kNone, MenuKeys::kShutdownKey, MenuAction::kStandby},
};

inline constexpr NavigationRule kSlotScreenRules[] = {
    {MenuKeys::kUp, MenuKeys::kSquare, MenuAction::kCarryUp},
    {MenuKeys::kDown, MenuKeys::kSquare, MenuAction::kCarryDown},
    {MenuKeys::kUp, MenuKeys::kNone, MenuAction::kMoveUp},
    {MenuKeys::kDown, MenuKeys::kNone, MenuAction::kMoveDown},
    {MenuKeys::kSelect, MenuKeys::kNone, MenuAction::kChoose},
    {MenuKeys::kBack, MenuKeys::kNone, MenuAction::kBack},
    {MenuKeys::kTriangle, MenuKeys::kNone, MenuAction::kDelete},
    {MenuKeys::kRight, MenuKeys::kNone, MenuAction::kToPrevious},
    {MenuKeys::kLeft, MenuKeys::kNone, MenuAction::kToCurrent},
    {MenuKeys::kHome, MenuKeys::kNone, MenuAction::kClose},
    {MenuKeys::kNone, MenuKeys::kResetKey, MenuAction::kReset},
    {MenuKeys::kNone, MenuKeys::kShutdownKey, MenuAction::kStandby},
};

// Every button the menu knows; none of them may still be held when a screen
// is left.
inline constexpr u32 kMenuButtons =
    platform::kButtonSelect | platform::kButtonStart | platform::kButtonUp | platform::kButtonRight |
    platform::kButtonDown | platform::kButtonLeft | platform::kButtonLTrigger | platform::kButtonRTrigger |
    platform::kButtonTriangle | platform::kButtonCircle | platform::kButtonCross | platform::kButtonSquare |
    platform::kButtonHome | platform::kButtonVolUp | platform::kButtonVolDown | platform::kButtonScreen |
    platform::kButtonNote;
static_assert(kMenuButtons == 0xF1F3F9);

// The buttons `keys` stands for under the current settings.
u32 buttonsOf(MenuKeys keys);

// The action of the first rule that matches, kNone when none does.
MenuAction navigate(const NavigationRule* rules, u32 ruleCount, u32 held, u32 pressed);
template <u32 Count>
inline MenuAction navigate(const NavigationRule (&rules)[Count], u32 held, u32 pressed) {
  return navigate(rules, Count, held, pressed);
}

// One controller record's buttons (none when the read fails).
u32 readButtons();

// The buttons of the last sample, and those of them that were not down in the
// sample before. The first sample of a screen counts everything held as new.
struct ButtonSample {
  u32 held = 0;
  u32 pressed = 0;
  void next() {
    const u32 now = readButtons();
    pressed = now & ~held;
    held = now;
  }
};

}  // namespace velmora
