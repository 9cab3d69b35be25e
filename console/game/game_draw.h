// Drawing the scene into a frame buffer by the CPU. Every store costs the
// console's CPU time, so the parts that never change are drawn once, into the
// background image that the DMA controller copies into the frame buffer at the
// start of each frame; the CPU then draws only what moves and the counter.
#pragma once
#include "console/game/game_scene.h"
#include "platform/types.h"

namespace square_and_ball {

// The sky, the ground and the counter's box: 272 lines of kBufferWidth pixels.
void drawBackground(void* pixels, s32 format);
// The square, the ball over it, and the frame count's digits.
void drawMovingParts(void* pixels, s32 format, const Scene& scene, u32 frame);
// The texture, kTextureSide pixels square.
void drawTexture(void* pixels, s32 format);

}  // namespace square_and_ball
