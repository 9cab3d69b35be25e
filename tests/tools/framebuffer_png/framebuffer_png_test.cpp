/*
 * Checks the framebuffer-to-PNG tool at two levels: the conversion of single pixels, and whole
 * pictures written to disk. A written picture is read back through libpng and sampled, so the test
 * covers what a viewer would see. The refusal cases require both a false return and, where the
 * text is checked, a reason in the error string.
 */
#include "tools/framebuffer_png/framebuffer_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/console.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace {

using framebuffer_png::Rgb;
using framebuffer_png::pixelToRgb;

// Red sits in the lowest bits. 0x0841 in format 0 holds red 1, green 2 and blue 1, which widen to
// 8 each, while a full 31 must reach 255. In format 2 a channel of 8 becomes 0x88 = 136. The top
// bit in format 1 does not affect the colour.
TEST(FramebufferPng, EachFormatWidensItsChannelsToFullBytes) {
  const struct {
    u32 pixel;
    s32 format;
    Rgb rgb;
  } cases[] = {
      {0xFFFF, 0, {255, 255, 255}}, {0x001F, 0, {255, 0, 0}}, {0x07E0, 0, {0, 255, 0}},
      {0xF800, 0, {0, 0, 255}},     {0x0841, 0, {8, 8, 8}},   {0x7FFF, 1, {255, 255, 255}},
      {0x83E0, 1, {0, 255, 0}},     {0x7C00, 1, {0, 0, 255}}, {0xF00F, 2, {255, 0, 0}},
      {0x0F00, 2, {0, 0, 255}},     {0x0888, 2, {136, 136, 136}},
      {0xFF4080C0, 3, {0xC0, 0x80, 0x40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixelToRgb(c.pixel, c.format), c.rgb) << std::hex << c.pixel << " format " << c.format;
  }
}

std::filesystem::path scratch(const char* name) {
  // The plain and the sanitizer build run at the same time: one name per process.
  return std::filesystem::temp_directory_path() /
         ("framebuffer_png_test_" + std::to_string(::getpid()) + "_" + name);
}

TEST(FramebufferPng, WritesTheFrameAsAnRgbPictureBlownUpByTheScale) {
  model::Console console;
  u16* top = platform::toPointer<u16>(platform::kVideoMemory);
  top[0] = 0x001F;        // (0, 0) red in 5650
  top[1] = 0x07E0;        // (1, 0) green
  // Rows are 512 pixels apart though 480 are visible, so row 271, column 479 is the bottom right
  // corner. At scale 2 it covers up to (959, 543).
  top[512 * 271 + 479] = 0xF800;  // the last visible pixel, blue
  const auto file = scratch("frame.png");
  std::string error;
  ASSERT_TRUE(framebuffer_png::writeFrameBufferPng(file, platform::kVideoMemory, 512, 0, error, 2))
      << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  // The output format is set after the header is read and before the size is computed, because
  // PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<u8> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 960u);
  ASSERT_EQ(image.height, 544u);
  const auto at = [&](u32 x, u32 y) {
    const u8* p = &rgb[(y * 960 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(2, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(4, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(959, 543), (Rgb{0, 0, 255}));
  std::filesystem::remove(file);
}

TEST(FramebufferPng, RefusesWhatItCannotWriteWithAReason) {
  model::Console console;
  std::string error;
  EXPECT_FALSE(framebuffer_png::writeFrameBufferPng(scratch("x.png"), platform::kVideoMemory, 512, 4, error));
  EXPECT_NE(error.find("pixel format 4"), std::string::npos) << error;
  EXPECT_FALSE(framebuffer_png::writeFrameBufferPng("/nonexistent-folder/x.png", platform::kVideoMemory,
                                                    512, 1, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  // Two RGB pixels need 2 * 1 * 3 = 6 bytes, so a buffer of 5 must be refused.
  EXPECT_FALSE(framebuffer_png::writeRgbPng(scratch("y.png"), std::vector<u8>(5), 2, 1, error));
}

}  // namespace
