// amberstate sheet DIR OUT.png: the screenshots of a SAVESTATE folder as one
// contact sheet, each at half size under its slot's name, so that a player
// sees at a glance which slot holds which moment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/amberstate/verdicts.h"

namespace amberstate {

// A picture as rows of 8-bit red, green, blue.
struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgb;
};

// Pictures wider or higher than this are refused (the menu's are 480 x 272).
inline constexpr std::uint32_t kLargestPictureSide = 4096;

// An uncompressed 24- or 32-bit BMP (rows bottom-up or top-down, as the
// header says); empty, with the one line why, for anything else.
std::string readBmp(const Bytes& file, RgbPicture& picture);

// One tile of the sheet.
struct SheetTile {
  std::string label;            // drawn in capitals
  const RgbPicture* picture;    // null: the tile says why there is none
  std::string missing;          // what the tile says then
};

// The sheet: the tiles in rows of kSheetColumns, each picture scaled to
// kTileWidth x kTileHeight by its nearest pixels.
inline constexpr std::uint32_t kSheetColumns = 3;
inline constexpr std::uint32_t kTileWidth = 240;
inline constexpr std::uint32_t kTileHeight = 136;
RgbPicture drawSheet(const std::vector<SheetTile>& tiles);

// The picture as an 8-bit RGB PNG file's bytes; empty when libpng fails.
Bytes encodePng(const RgbPicture& picture);

}  // namespace amberstate
