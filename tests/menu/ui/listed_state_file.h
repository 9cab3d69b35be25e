// A state file the menu's listing takes for a good one: its header holds for
// its length, its saved words lie in kernel memory, it has no checksum
// record. Its blocks hold `fill`, which only a load would find bad.
#pragma once
#include <cstring>
#include <string>

#include "stick/state_image.h"

namespace menu_test {

// `length` is at least 0x200 bytes.
inline std::string listedStateFile(u32 length, char fill = 's') {
  ambervale::StateImage header{};
  header.magicA = ambervale::suspend::kMagicA;
  header.magicB = ambervale::suspend::kMagicB;
  header.marker = ambervale::suspend::kMarkerSnapshot;
  header.block1Offset = ambervale::suspend::kBlock1Offset;
  header.block1Length = (length - 0x300) & ~ambervale::suspend::kBlockAlignMask;
  header.block2Offset = ambervale::suspend::block2OffsetFor(header.block1Length);
  header.block2Length = length - header.block2Offset;
  header.savedArgument = 0x88100000;
  header.savedReturn = 0x88100100;
  header.savedContinuation = 0x88100200;
  header.savedStack = 0x88100300;
  std::string file(length, fill);
  std::memcpy(file.data(), &header, sizeof header);
  return file;
}

}  // namespace menu_test
