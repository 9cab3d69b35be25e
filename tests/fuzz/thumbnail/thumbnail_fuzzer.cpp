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
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "model/console.h"
#include "model/io/io.h"
#include "model/kernel/partitions.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace {

constexpr char kPath[] = "ms0:/PSP/SAVESTATE/FUZZ00001_u.bmp";
constexpr u16 kBefore = 0x4321;
constexpr u8 kCanary = 0xA5;
// Pixels for the host-side scale are capped so that one input stays fast (a
// 256 x 256 source already takes every path of the scaler).
constexpr u64 kMaxHostRows = 1u << 16;

model::Console* console = nullptr;
velmora::ImageBuffer thumb{};
std::filesystem::path hostFile;
// The bytes of the thumbnail's block past its pixels.
u32 slackBytes = 0;

void check(bool holds) {
  if (!holds) std::abort();
}

u16* thumbPixels() { return platform::toPointer<u16>(thumb.pixels); }
// The bytes of the thumbnail's block past its first `pixels` pixels.
u8* slack(u32 pixels) { return platform::toPointer<u8>(thumb.pixels + pixels * 2); }
// What the fence must still hold: the largest fence is the whole block.
u8 canaries[1u << 17];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  console = new model::Console();
  std::strcpy(velmora::menuState().core.stateDir, "ms0:/PSP/SAVESTATE");
  sceIoMkdir("ms0:/PSP/SAVESTATE", 0777);
  check(velmora::allocThumbnail(thumb) == 0);
  const auto block = console->partitions().block(thumb.blockId);
  check(block.has_value());
  slackBytes = block->address + block->size - thumb.pixels - thumb.byteSize;
  check(slackBytes > 0 && slackBytes + thumb.byteSize <= sizeof canaries);
  std::memset(canaries, kCanary, sizeof canaries);
  hostFile = console->io().memoryStickRoot() / "PSP" / "SAVESTATE" / "FUZZ00001_u.bmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // Written over and cut to length, never truncated to zero first: on ext4
    // a file truncated and written again is flushed on close, which made each
    // run wait milliseconds for the disk.
    const int fd = ::open(hostFile.c_str(), O_WRONLY | O_CREAT, 0644);
    check(fd >= 0);
    check(::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    check(::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ::close(fd);
  }
  // The thumbnail's size comes from the BMP's reserved bytes, which the loader
  // never reads: zeros (every real file) give the menu's 240 x 136, anything
  // else a smaller one, so that most runs scale and blur a few hundred pixels
  // instead of 32,640 and still take every path.
  const bool menuSize = size < 8 || (data[6] == 0 && data[7] == 0);
  thumb.width = menuSize ? velmora::kThumbnailWidth : 1 + data[6] % 64u;
  thumb.height = menuSize ? velmora::kThumbnailHeight : 1 + data[7] % 40u;
  const u32 count = thumb.width * thumb.height;
  const u32 fenceBytes = slackBytes + velmora::kThumbnailBytes - count * 2;
  std::fill(thumbPixels(), thumbPixels() + count, kBefore);
  std::memset(slack(count), kCanary, fenceBytes);
  const s32 level = size > 1 ? static_cast<s32>(data[1] % 6) - 1 : 0;  // -1 to 4

  const s32 result = velmora::loadThumbnailBmp(kPath, thumb, level);
  check(result == velmora::kThumbnailLoaded || result == velmora::kThumbnailBadHeader ||
        result == velmora::kThumbnailNoMemory || result == velmora::kThumbnailShortPixels);
  const u16* pixels = thumbPixels();
  if (result != velmora::kThumbnailLoaded) {
    check(std::all_of(pixels, pixels + count, [](u16 p) { return p == kBefore; }));
  } else if (level >= velmora::kBlurNarrow) {
    check(std::none_of(pixels, pixels + count, [](u16 p) { return (p & 0x8000) != 0; }));
  } else {
    check(std::all_of(pixels, pixels + count, [](u16 p) { return (p & 0x8000) != 0; }));
  }
  // Nothing past the thumbnail's rows, up to its block's end, was written.
  check(std::memcmp(slack(count), canaries, fenceBytes) == 0);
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
