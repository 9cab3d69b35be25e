/*
 * Looks up a button name's mask and finds the text that separates names in a settings value. Both
 * functions walk a table until they meet a pair whose mask is 0, so a table without one would be
 * read past its end.
 */
#include "menu/config/button_names.h"

#include "menu/config/settings_text.h"
#include "platform/records.h"

namespace velmora {

// Add new pairs above the last one, since the search stops at mask 0 and reaches nothing below it.
const ButtonName ButtonNameTable[] = {
    {platform::kButtonSelect, "SELECT"},
    {platform::kButtonStart, "START"},
    {platform::kButtonUp, "UP"},
    {platform::kButtonRight, "RIGHT"},
    {platform::kButtonDown, "DOWN"},
    {platform::kButtonLeft, "LEFT"},
    {platform::kButtonLTrigger, "LTRIGGER"},
    {platform::kButtonLTrigger, "L_TRI"},
    {platform::kButtonRTrigger, "RTRIGGER"},
    {platform::kButtonRTrigger, "R_TRI"},
    {platform::kButtonTriangle, "TRIANGLE"},
    {platform::kButtonCircle, "CIRCLE"},
    {platform::kButtonCross, "CROSS"},
    {platform::kButtonSquare, "SQUARE"},
    {platform::kButtonHome, "HOME"},
    {platform::kButtonNote, "NOTE"},
    {platform::kButtonScreen, "SCREEN"},
    {platform::kButtonVolUp, "VOLUP"},
    {platform::kButtonVolDown, "VOLDOWN"},
    {0, "+"},
};

u32 buttonMask(const char* piece, const ButtonName* table) {
  for (const ButtonName* pair = table; pair->mask != 0; ++pair) {
    if (equalsNoCase(pair->name, piece)) {
      return pair->mask;
    }
  }
  // The closing pair is never compared, so the separator "+" gives 0 too.
  return 0;
}

const char* buttonSeparator(const ButtonName* table) {
  const ButtonName* pair = table;
  while (pair->mask != 0) {
    ++pair;
  }
  return pair->name;
}

}  // namespace velmora
