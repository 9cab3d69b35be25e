// Whether a screenshot is the game's own picture: the game's scene is a
// function of how many frames it has run (the square and the ball move one
// step a frame from where they start), so a screenshot with no notice and no
// patch in it is exactly the picture of one frame.
#pragma once
#include <optional>
#include <vector>

#include "platform/types.h"

namespace demo {

// The frame in [first, last] whose 8888 picture the 480 x 272 BMP file shows
// byte for byte; none when it shows anything else.
std::optional<u32> sceneFrameOfScreenshot(const std::vector<u8>& bmp, u32 first, u32 last);

}  // namespace demo
