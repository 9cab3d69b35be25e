/*
 * Turns frame buffer memory into packed RGB rows and hands them to libpng. writeFrameBufferPng
 * takes the pixels from the current console's memory, so a console must be running; frameToRgb
 * converts them one by one and writeRgbPng enlarges and writes them. Failures in the two writers
 * come back as false with a reason in the error string.
 */
#include "tools/framebuffer_png/framebuffer_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/console.h"
#include "model/memory/memory.h"

namespace framebuffer_png {
namespace {

// The mask drops the higher channels that callers leave in the value. Five bits 10110 become
// 10110000, then their top three bits fill the gap: 10110101, or 181.
u8 widen(u32 value, u32 bits) {
  value &= (1u << bits) - 1;
  u32 wide = value << (8 - bits);
  for (u32 filled = bits; filled < 8; filled += bits) wide |= value << (8 - bits) >> filled;
  return static_cast<u8>(wide);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Rgb pixelToRgb(u32 pixel, s32 pixelFormat) {
  // Red sits in the lowest bits: 0x07E0 in format 0 has just the six green bits set and gives (0,
  // 255, 0).
  switch (pixelFormat) {
    case 0: return {widen(pixel, 5), widen(pixel >> 5, 6), widen(pixel >> 11, 5)};
    case 1: return {widen(pixel, 5), widen(pixel >> 5, 5), widen(pixel >> 10, 5)};
    case 2: return {widen(pixel, 4), widen(pixel >> 4, 4), widen(pixel >> 8, 4)};
    default:
      return {static_cast<u8>(pixel), static_cast<u8>(pixel >> 8), static_cast<u8>(pixel >> 16)};
  }
}

std::vector<u8> frameToRgb(const u8* top, u32 bufferWidth, s32 pixelFormat, u32 width, u32 height) {
  if (pixelFormat < 0 || pixelFormat > 3) return {};
  const u32 bytes = pixelFormat == 3 ? 4 : 2;
  std::vector<u8> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      // Cleared first because a two-byte pixel fills only the low half on a little-endian host.
      u32 pixel = 0;
      std::memcpy(&pixel, top + (static_cast<std::size_t>(y) * bufferWidth + x) * bytes, bytes);
      const Rgb c = pixelToRgb(pixel, pixelFormat);
      rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    }
  }
  return rgb;
}

bool writeRgbPng(const std::filesystem::path& file, const std::vector<u8>& rgb, u32 width, u32 height,
                 std::string& error, u32 scale) {
  // The size check keeps the row reads below inside the vector, and turns frameToRgb's empty
  // result into an error.
  if (scale == 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    error = "picture of " + std::to_string(rgb.size()) + " bytes is not " + std::to_string(width) +
            " x " + std::to_string(height) + " RGB pixels";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) {
    error = "cannot create " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // A null info covers both failed creations; png_destroy_write_struct accepts a null png.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "libpng could not start";
    return false;
  }
  std::vector<u8> row(static_cast<std::size_t>(width) * scale * 3);
  // libpng reports failures by longjmp; nothing with a destructor lives past this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write " + file.string();
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, width * scale, height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (u32 y = 0; y < height; ++y) {
    const u8* source = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    // At scale 3, output pixels 0 to 2 copy source pixel 0 and 3 to 5 copy pixel 1; the finished
    // row is then written three times.
    for (u32 x = 0; x < width * scale; ++x) std::memcpy(&row[x * 3], source + (x / scale) * 3, 3);
    for (u32 repeat = 0; repeat < scale; ++repeat) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may fail only now, for instance on a full disk, and FileCloser ignores what
  // fclose returns.
  if (std::fflush(out.get()) != 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool writeFrameBufferPng(const std::filesystem::path& file, ConsoleAddress topAddr, u32 bufferWidth,
                         s32 pixelFormat, std::string& error, u32 scale) {
  if (pixelFormat < 0 || pixelFormat > 3) {
    error = "pixel format " + std::to_string(pixelFormat) + " is not one of 0 to 3";
    return false;
  }
  if (bufferWidth < kScreenWidth) {
    error = "buffer width " + std::to_string(bufferWidth) + " is narrower than the screen";
    return false;
  }
  const u32 bytes = pixelFormat == 3 ? 4 : 2;
  // The last row ends at its visible pixels: width 512 in format 3 gives (271 * 512 + 480) * 4 =
  // 556928 bytes, just what frameToRgb reads.
  const u32 span = ((kScreenHeight - 1) * bufferWidth + kScreenWidth) * bytes;
  const u8* top = model::Console::current().memory().bytes(topAddr, span);
  return writeRgbPng(file, frameToRgb(top, bufferWidth, pixelFormat), kScreenWidth, kScreenHeight,
                     error, scale);
}

}  // namespace framebuffer_png
