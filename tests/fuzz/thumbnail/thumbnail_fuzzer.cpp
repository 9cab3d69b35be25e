// Arbitrary screenshot files through the thumbnail loader on a booted console:
// the result is one of the loader's, a refused file leaves the thumbnail as it
// was, nothing is written past the thumbnail, and every block and descriptor
// is given back. The scaler also gets the file's header and pixels on a host
// buffer of exactly the size the header claims rows for, so that the
// sanitizers see any read outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "model/console.h"
#include "model/io.h"
#include "model/partitions.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace {

constexpr char kPath[] = "ms0:/PSP/SAVESTATE/FUZZ00001_u.bmp";
constexpr u16 kBefore = 0x4321;
constexpr u8 kCanary = 0xA5;
// Rows for the host-side scale are capped so that one input stays fast.
constexpr u64 kMaxHostRows = 1u << 22;

model::Console* console = nullptr;
velmora::ImageBuffer thumb{};
std::filesystem::path hostFile;
// The bytes of the thumbnail's block past its pixels.
u32 slackBytes = 0;

void check(bool holds) {
  if (!holds) std::abort();
}

u16* thumbPixels() { return platform::toPointer<u16>(thumb.pixels); }
u8* slack() { return platform::toPointer<u8>(thumb.pixels + thumb.byteSize); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  console = new model::Console();
  std::strcpy(velmora::menuState().core.stateDir, "ms0:/PSP/SAVESTATE");
  sceIoMkdir("ms0:/PSP/SAVESTATE", 0777);
  check(velmora::allocThumbnail(thumb) == 0);
  const auto block = console->partitions().block(thumb.blockId);
  check(block.has_value());
  slackBytes = block->address + block->size - thumb.pixels - thumb.byteSize;
  check(slackBytes > 0);
  hostFile = console->io().memoryStickRoot() / "PSP" / "SAVESTATE" / "FUZZ00001_u.bmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(hostFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::fill(thumbPixels(), thumbPixels() + velmora::kThumbnailWidth * velmora::kThumbnailHeight, kBefore);
  std::memset(slack(), kCanary, slackBytes);
  const s32 level = size > 1 ? static_cast<s32>(data[1] % 6) - 1 : 0;  // -1 to 4

  const s32 result = velmora::loadThumbnailBmp(kPath, thumb, level);
  check(result == velmora::kThumbnailLoaded || result == velmora::kThumbnailBadHeader ||
        result == velmora::kThumbnailNoMemory || result == velmora::kThumbnailShortPixels);
  const u16* pixels = thumbPixels();
  const u32 count = velmora::kThumbnailWidth * velmora::kThumbnailHeight;
  if (result != velmora::kThumbnailLoaded) {
    check(std::all_of(pixels, pixels + count, [](u16 p) { return p == kBefore; }));
  } else if (level >= velmora::kBlurNarrow) {
    check(std::none_of(pixels, pixels + count, [](u16 p) { return (p & 0x8000) != 0; }));
  } else {
    check(std::all_of(pixels, pixels + count, [](u16 p) { return (p & 0x8000) != 0; }));
  }
  const u8* fence = slack();
  for (u32 i = 0; i < slackBytes; ++i) check(fence[i] == kCanary);
  usize shotBlocks = 0;
  for (const model::BlockInfo& b : console->partitions().blocks()) shotBlocks += b.name == "shot_blk";
  check(shotBlocks == 1);
  check(console->partitions().volatileHolder() == model::VolatileHolder::None);
  check(console->io().openDescriptors().empty());
  console->io().clearCalls();

  // The scaler alone, on rows that end exactly where the host buffer does.
  if (size >= velmora::bmp::kHeaderBytes) {
    const u32 width = velmora::bmp::readLe32(data + velmora::bmp::kOffsetWidth) % 2048;
    const u32 height = velmora::bmp::readLe32(data + velmora::bmp::kOffsetHeight) % 2048;
    const u64 rows = static_cast<u64>(width) * height;
    if (rows == 0) {
      u16 out = 0;
      check(velmora::scaleToThumbnail(data, 0, width, height, &out, 1, 1) == -1);
    } else if (rows <= kMaxHostRows) {
      std::vector<u8> exact(rows * 3);
      const size_t available = size - velmora::bmp::kHeaderBytes;
      std::memcpy(exact.data(), data + velmora::bmp::kHeaderBytes, std::min(available, exact.size()));
      const u32 destinationWidth = 1 + data[2] % 250;
      const u32 destinationHeight = 1 + data[3] % 150;
      std::vector<u16> out(destinationWidth * destinationHeight);
      const s32 scaled = velmora::scaleToThumbnail(exact.data(), static_cast<u32>(exact.size()), width, height,
                                                   out.data(), destinationWidth, destinationHeight);
      check(scaled == 0);
    }
  }
  return 0;
}
