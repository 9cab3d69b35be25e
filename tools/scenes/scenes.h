// Pictures the host tools and tests draw the menu over: a game-like scene in
// the frame buffer, and screenshot files as the menu itself writes them.
#pragma once
#include <string>

#include "menu/ui/menu_color.h"
#include "platform/types.h"

namespace scenes {

// A 0xAABBGGRR menu colour from 8-bit channels.
constexpr velmora::MenuColor rgb(u32 r, u32 g, u32 b) { return (b << 16) | (g << 8) | r; }

// Sky, hills, a chequered floor and a yellow box, over the whole of the menu's
// draw target, with the sky's colour at its top.
void drawGameBackground(velmora::MenuColor skyTop = rgb(40, 90, 200));

// A 480 x 272 24-bit screenshot file with its header and black pixels.
std::string blankScreenshot();
// The byte offset of pixel (x, y) in such a file (rows run bottom up, each
// pixel blue, green, red).
u32 screenshotPixelOffset(u32 x, u32 y);

}  // namespace scenes
