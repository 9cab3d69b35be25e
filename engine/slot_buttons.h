// The rule that turns held buttons into a slot, for the whole system: the
// engine's shortcuts and the menu's quick requests compile in the same table,
// so a combination names the same slot with or without the menu.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale::slots {

struct SlotButton {
  u32 button;
  char letter;
};

// Precedence, first held wins. Not the menu's listing order.
inline constexpr SlotButton kSlotButtons[] = {
    {platform::kButtonLeft, 'l'},     {platform::kButtonUp, 'u'},       {platform::kButtonDown, 'd'},
    {platform::kButtonRight, 'r'},    {platform::kButtonSquare, 'q'},   {platform::kButtonTriangle, 't'},
    {platform::kButtonCross, 'x'},    {platform::kButtonCircle, 'c'},   {platform::kButtonStart, 's'},
};

// The slot letter the buttons name, or -1 when no slot button is held.
constexpr int slotForButtons(u32 buttons) {
  for (const SlotButton& b : kSlotButtons) {
    if ((buttons & b.button) != 0) return b.letter;
  }
  return -1;
}

static_assert(slotForButtons(platform::kButtonLeft | platform::kButtonUp) == 'l');
static_assert(slotForButtons(platform::kButtonRTrigger) == -1);

}  // namespace ambervale::slots
