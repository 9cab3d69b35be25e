// Pictures of the console's frame buffer as PNG files, for looking at what the
// menu drew in any of the display's four pixel formats.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/types.h"

namespace framebuffer_png {

// The display's visible area.
inline constexpr u32 kScreenWidth = 480;
inline constexpr u32 kScreenHeight = 272;

// 8-bit red, green, blue of one pixel of the display's format (0 5650, 1 5551,
// 2 4444, 3 8888); alpha is not shown by the display and is dropped. Each
// channel is widened by repeating its top bits, so full intensity stays 255.
struct Rgb {
  u8 red, green, blue;
  bool operator==(const Rgb&) const = default;
};
Rgb pixelToRgb(u32 pixel, s32 pixelFormat);

// width x height pixels starting at `top`, rows bufferWidth pixels apart, as
// rows of RGB bytes. An unknown format gives an empty result.
std::vector<u8> frameToRgb(const u8* top, u32 bufferWidth, s32 pixelFormat, u32 width = kScreenWidth,
                           u32 height = kScreenHeight);

// Writes RGB rows as an 8-bit RGB PNG, each pixel blown up to scale x scale.
// False with a one-line reason in `error` when the file cannot be written.
bool writeRgbPng(const std::filesystem::path& file, const std::vector<u8>& rgb, u32 width, u32 height,
                 std::string& error, u32 scale = 1);

// The 480 x 272 frame at a console address of the running console model.
bool writeFrameBufferPng(const std::filesystem::path& file, ConsoleAddress topAddr, u32 bufferWidth,
                         s32 pixelFormat, std::string& error, u32 scale = 1);

}  // namespace framebuffer_png
