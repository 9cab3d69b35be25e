/*
 * Draws framed notices and the menu panel through drawBox and printAt, in the colours of the
 * current settings. showNotice and showWarning differ only in the text colour they hand to
 * drawNoticeBox, which goes through the notice backup both before and after it draws.
 */
#include "menu/ui/text_boxes.h"

#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/text.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

}  // namespace

s32 drawNoticeBox(s32 x, s32 y, const char* text, MenuColor textColor) {
  const MenuSettings& settings = menuState().config.settings;
  const char* shown = keepUnderNotice(x, y, text, textColor);
  // Measured on the string keepUnderNotice returned, not on the caller's, so the box width, the
  // drawn text and the returned length agree when a long text was cut.
  const s32 length = static_cast<s32>(strlen(shown));
  drawBox(x, y, kNoticeCharWidth * length, kNoticeHeight, settings.backgroundColor,
          settings.foregroundColor);
  printAt(x + kNoticeInset, y + kNoticeInset, textColor, settings.backgroundColor, "%s", shown);
  noteNoticeDrawn();
  return length;
}

s32 showNotice(s32 x, s32 y, const char* text) {
  return drawNoticeBox(x, y, text, menuState().config.settings.foregroundColor);
}

s32 showWarning(s32 x, s32 y, const char* text) { return drawNoticeBox(x, y, text, kWarningColor); }

void drawPanel(s32 x, s32 y, s32 w, s32 h) {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  drawBox(x, y, w, h, settings.backgroundColor, settings.foregroundColor);
  const bool warned = (state.core.firmwareWarning & kFirmwareWarningTitleBit) != 0;
  printAt(kTitleX, kTitleY, settings.foregroundColor, settings.backgroundColor, "%s",
          warned ? kFirmwareWarningTitle : kMenuTitle);
}

}  // namespace velmora
