// The toy game's one texture: 128 x 128 pixels in the game's pixel format, in
// video memory just above its two frame buffers. The game uploads it once at
// its start and never again, as games do: nothing but the console's own copy
// of the video memory across a suspend keeps it there.
#pragma once
#include "platform/types.h"

namespace model {

class Memory;

inline constexpr ConsoleAddress kToyGameTexture = 0x04110000;
inline constexpr u32 kToyGameTextureSide = 128;

u32 toyGameTextureBytes(s32 pixelFormat);
void uploadToyGameTexture(Memory& memory, s32 pixelFormat);
// Whether video memory still holds the texture as uploaded, byte for byte.
bool toyGameTextureIntact(Memory& memory, s32 pixelFormat);

}  // namespace model
