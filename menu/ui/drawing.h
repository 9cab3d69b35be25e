// Drawing straight into the frame buffer of DrawTarget (UiState) by the
// processor: boxes, 5551 images, erasing, and saving and restoring a screen
// rectangle so that the game's image comes back when the menu closes.
//
// Coordinates are pixels from the top-left corner. Every operation keeps to
// the visible area of the target (width x height, and never past a row's
// bufferWidth): a rectangle reaching outside it is cut, and nothing is drawn
// into a target with no frame buffer. The menu's own rectangles all lie
// inside, so for them the cut changes nothing.
#pragma once
#include "menu/ui/image_buffer.h"
#include "menu/ui/menu_color.h"
#include "platform/types.h"

namespace velmora {

// Fills the rectangle between the corners (x0, y0) and (x1, y1), given in any
// order, with black: it starts at the smaller coordinates and is |x1 - x0| by
// |y1 - y0| (the far corner's row and column stay). Every pixel of the
// target's size becomes 0 in every format. Only what has no picture to put
// back (a menu area whose capture found no memory) is cleared this way.
void fillEraseRect(s32 x0, s32 y0, s32 x1, s32 y1);

// A notice box (showNotice, showWarning) is 8 pixels a character wide and 24 high.
inline constexpr s32 kNoticeCharWidth = 8;
inline constexpr s32 kNoticeHeight = 24;

// Removes a notice box drawn by showNotice or showWarning for a text of
// `length` characters at (x, y): the picture kept under it goes back, on the
// frame buffer it was drawn on (notice_backup.h).
void eraseNotice(s32 x, s32 y, s32 length);

// A w x h box at (x, y): a one-pixel frame (rows y and y + h - 1, the first and
// last pixel of every other row) around the fill. Nothing when the pixel
// format is unknown or the box has no area.
void drawBox(s32 x, s32 y, s32 w, s32 h, MenuColor fill, MenuColor frame);

// Draws a 5551 image with its top-left corner at (x, y), every pixel converted
// to the target's format (no transparency).
void blitImage(s32 x, s32 y, const ImageBuffer& image);

// Takes a block for w x h pixels of the target's format and copies the screen
// rectangle at (x, y) into it. An image that still holds a block gives it back
// first. 0, or -1 with the image empty (byteSize 0) when there is no memory.
s32 captureImage(ImageBuffer& image, s32 x, s32 y, s32 w, s32 h);

// Copies the image back to the screen at (x, y). An empty image (or one whose
// pixels do not cover its rectangle in the target's format) fills its
// rectangle with black instead, so a failed capture still clears the area.
void restoreImage(const ImageBuffer& image, s32 x, s32 y);

// Gives the image's block back; an empty image is left alone.
void releaseImage(ImageBuffer& image);

}  // namespace velmora
