/*
 * Turns a SAVESTATE folder into one PNG: commandSheet gathers the slots' files, decodes each BMP,
 * has the tiles drawn and encoded, and writes the result. Every decoded picture holds tightly
 * packed rows, top row first; readBmp produces that layout, drawSheet samples it and encodePng
 * hands it to libpng. Tiles only point at pictures that commandSheet owns, so those must outlive
 * the drawing. A slot whose picture is missing or unreadable still gets a tile saying so, and does
 * not fail the command.
 */
#include "tools/amberstate/contact_sheet.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>

#include "menu/ui/font_table.h"
#include "tools/amberstate/commands.h"
#include "tools/amberstate/output_files.h"
#include "tools/amberstate/state_folder.h"

namespace amberstate {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBmpFileHeaderBytes = 14;
constexpr std::uint32_t kBmpInfoHeaderBytes = 40;
constexpr std::uint32_t kBmpNoCompression = 0;
// Added once at the left and top and again after each cell, so the sheet has the same border on
// all four sides.
constexpr std::uint32_t kMargin = 8;
// The label under a tile: one line of the menu's 7-pixel font, a pixel apart.
constexpr std::uint32_t kLabelHeight = 14;
// With the 7-pixel font this is 8 pixels a character, so a 240-pixel tile has room for 30.
constexpr std::uint32_t kCellAdvance = velmora::kGlyphSize + 1;
constexpr std::uint8_t kBackground[3] = {0x20, 0x22, 0x28};
constexpr std::uint8_t kEmptyTile[3] = {0x40, 0x40, 0x48};
constexpr std::uint8_t kStroke[3] = {0xff, 0xff, 0xff};
constexpr std::uint8_t kOutline[3] = {0x00, 0x00, 0x00};

// Reads a little-endian number of at most 4 bytes. It does not check the range: the caller must
// know that all the bytes lie inside `b`.
std::uint32_t little(const Bytes& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{b[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

// Pixels outside the picture are dropped, so fill and drawText need no clipping of their own.
void setPixel(RgbPicture& p, std::uint32_t x, std::uint32_t y, const std::uint8_t* rgb) {
  if (x >= p.width || y >= p.height) return;
  std::memcpy(&p.rgb[(std::size_t{y} * p.width + x) * 3], rgb, 3);
}

void fill(RgbPicture& p, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, const std::uint8_t* rgb) {
  for (std::uint32_t y = y0; y < y0 + h; ++y) {
    for (std::uint32_t x = x0; x < x0 + w; ++x) setPixel(p, x, y, rgb);
  }
}

// Draws whole characters only and stops before the first that would pass `width`, so a long label
// is cut rather than run into the next tile. Pixels that are neither stroke nor outline keep what
// was there.
void drawText(RgbPicture& p, std::uint32_t x, std::uint32_t y, const std::string& text, std::uint32_t width) {
  for (std::size_t i = 0; i < text.size() && (i + 1) * kCellAdvance <= width; ++i) {
    const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[i])));
    // A character the font lacks leaves a blank cell; `i` still advances, so the rest of the text
    // keeps its place.
    if (c >= velmora::kFontCellCount) continue;
    const char* cell = velmora::kFontTable.cells[c];
    for (std::uint32_t row = 0; row < velmora::kGlyphSize; ++row) {
      for (std::uint32_t column = 0; column < velmora::kGlyphSize; ++column) {
        const char pixel = cell[row * velmora::kGlyphSize + column];
        const std::uint32_t px = x + static_cast<std::uint32_t>(i) * kCellAdvance + column;
        if (pixel == velmora::kStrokePixel) setPixel(p, px, y + row, kStroke);
        if (pixel == velmora::kOutlinePixel) setPixel(p, px, y + row, kOutline);
      }
    }
  }
}

}  // namespace

// `picture` is touched only after every check has passed, so a refused file leaves it as it was.
std::string readBmp(const Bytes& file, RgbPicture& picture) {
  if (file.size() < kBmpFileHeaderBytes + kBmpInfoHeaderBytes || file[0] != 'B' || file[1] != 'M') {
    return "not a BMP picture";
  }
  // The size check above covers 54 bytes, and the last field read here ends at byte 34.
  const std::uint32_t pixelsAt = little(file, 10, 4);
  const std::uint32_t infoBytes = little(file, 14, 4);
  const std::int32_t width = static_cast<std::int32_t>(little(file, 18, 4));
  const std::int32_t height = static_cast<std::int32_t>(little(file, 22, 4));
  const std::uint32_t bits = little(file, 28, 2);
  const std::uint32_t compression = little(file, 30, 4);
  if (infoBytes < kBmpInfoHeaderBytes || (bits != 24 && bits != 32) || compression != kBmpNoCompression) {
    return "a BMP picture of a kind amberstate does not read (it reads uncompressed 24- and 32-bit ones)";
  }
  // Widened before negating, because the most negative 32-bit height has no positive 32-bit
  // counterpart.
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
  if (width <= 0 || rows == 0 || width > static_cast<std::int32_t>(kLargestPictureSide) ||
      rows > kLargestPictureSide) {
    return "a BMP picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  }
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and the row
  // takes 16.
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * (bits / 8) + 3) & ~std::uint64_t{3};
  // The offset is checked first so that the subtraction cannot wrap. The side limit above keeps
  // the product small.
  if (pixelsAt > file.size() || stride * static_cast<std::uint64_t>(rows) > file.size() - pixelsAt) {
    return "a BMP picture cut short";
  }
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(rows);
  picture.rgb.assign(std::size_t{picture.width} * picture.height * 3, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // A positive height means the bottom row is stored first: with 272 rows, row 0 of the picture
    // is row 271 of the file.
    const std::uint32_t fileRow = height < 0 ? y : picture.height - 1 - y;
    const std::uint8_t* row = file.data() + pixelsAt + stride * fileRow;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* bgr = row + std::size_t{x} * (bits / 8);
      // BMP stores blue first; the fourth byte of a 32-bit pixel is ignored.
      const std::uint8_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
      setPixel(picture, x, y, rgb);
    }
  }
  return {};
}

// Four tiles give 3 columns and 2 rows of 248 x 158 cells, a sheet of 752 x 324 pixels. No tiles
// still give one blank cell, so the sheet never has a zero side.
RgbPicture drawSheet(const std::vector<SheetTile>& tiles) {
  const std::uint32_t count = static_cast<std::uint32_t>(tiles.size());
  const std::uint32_t columns = std::min(kSheetColumns, std::max(count, 1u));
  const std::uint32_t rows = std::max((count + kSheetColumns - 1) / kSheetColumns, 1u);
  const std::uint32_t cellWidth = kTileWidth + kMargin;
  const std::uint32_t cellHeight = kTileHeight + kLabelHeight + kMargin;
  RgbPicture sheet;
  sheet.width = kMargin + columns * cellWidth;
  sheet.height = kMargin + rows * cellHeight;
  sheet.rgb.assign(std::size_t{sheet.width} * sheet.height * 3, 0);
  fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);
  for (std::uint32_t i = 0; i < count; ++i) {
    const SheetTile& tile = tiles[i];
    const std::uint32_t x0 = kMargin + (i % kSheetColumns) * cellWidth;
    const std::uint32_t y0 = kMargin + (i / kSheetColumns) * cellHeight;
    if (tile.picture == nullptr) {
      fill(sheet, x0, y0, kTileWidth, kTileHeight, kEmptyTile);
      // Inset by 8 pixels on both sides, which leaves room for 28 characters.
      drawText(sheet, x0 + 8, y0 + kTileHeight / 2 - 4, tile.missing, kTileWidth - 16);
    } else {
      const RgbPicture& p = *tile.picture;
      for (std::uint32_t y = 0; y < kTileHeight; ++y) {
        // Rounding down keeps the source row below p.height even for the last tile row. A 272-row
        // picture gives every second row; one smaller than the tile has rows repeated. Columns
        // work the same way.
        const std::uint32_t sy = static_cast<std::uint32_t>(std::uint64_t{y} * p.height / kTileHeight);
        for (std::uint32_t x = 0; x < kTileWidth; ++x) {
          const std::uint32_t sx = static_cast<std::uint32_t>(std::uint64_t{x} * p.width / kTileWidth);
          setPixel(sheet, x0 + x, y0 + y, &p.rgb[(std::size_t{sy} * p.width + sx) * 3]);
        }
      }
    }
    drawText(sheet, x0, y0 + kTileHeight + 4, tile.label, kTileWidth);
  }
  return sheet;
}

Bytes encodePng(const RgbPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes into a buffer of
  // that size. The row stride of 0 tells it that the rows are packed without padding.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) return {};
  Bytes png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.rgb.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

// Relies on the two arguments being present. Nothing is written until the whole PNG exists in
// memory.
int commandSheet(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const fs::path folder = arguments[0];
  const std::string& outPath = arguments[1];
  StateFolder found;
  if (std::string problem = readStateFolder(folder, found); !problem.empty()) return fail(err, problem);
  // Every picture is read before the tiles point at them.
  std::vector<std::pair<std::string, const SlotFiles*>> named;
  for (const SetOfSlots& set : found.sets) {
    for (const SlotOfSet& slot : set.slots) {
      const std::string slotName = set.name + " slot " + std::to_string(slot.number) + " " +
                                   kSlotButtons[slot.number - 1];
      // A slot file set counts when it has either a state or a picture, so a state without a
      // screenshot still shows up as a tile. The pointers kept here refer into `found`, which must
      // not change afterwards.
      if (!slot.current.state.empty() || !slot.current.picture.empty()) named.push_back({slotName, &slot.current});
      if (!slot.previous.state.empty() || !slot.previous.picture.empty()) {
        named.push_back({set.name + " slot " + std::to_string(slot.number) + " previous", &slot.previous});
      }
    }
    if (!set.beforeLoad.state.empty() || !set.beforeLoad.picture.empty()) {
      named.push_back({set.name + " before the last load", &set.beforeLoad});
    }
  }
  if (named.empty()) return fail(err, folder.string() + ": no slots, so no pictures to show");
  // Sized once, up front: growing it later would move the pictures and leave the tiles' pointers
  // dangling.
  std::vector<RgbPicture> pictures(named.size());
  std::vector<SheetTile> tiles;
  for (std::size_t i = 0; i < named.size(); ++i) {
    SheetTile tile{named[i].first, nullptr, {}};
    const fs::path& picturePath = named[i].second->picture;
    if (picturePath.empty()) {
      tile.missing = "no picture";
    } else {
      Bytes file;
      // Both failures cost only this tile; the reason itself is not reported, just that the
      // picture is unreadable.
      if (std::string error = readWholeFile(picturePath.string(), 64u << 20, "a picture", file); !error.empty()) {
        tile.missing = "picture unreadable";
      } else if (std::string problem = readBmp(file, pictures[i]); !problem.empty()) {
        tile.missing = "picture unreadable";
      } else {
        tile.picture = &pictures[i];
      }
    }
    tiles.push_back(tile);
  }
  const Bytes png = encodePng(drawSheet(tiles));
  if (png.empty()) return fail(err, outPath + ": cannot write: the PNG could not be made");
  if (std::string problem = writeOutputs({{outPath, &png}}); !problem.empty()) return fail(err, problem);
  out << "wrote " << outPath << ": " << countOf(tiles.size(), "picture") << "\n";
  return 0;
}

}  // namespace amberstate
