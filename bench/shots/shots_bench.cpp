// What the screenshots and thumbnails cost on the host: the BMP of one frame
// per pixel format (built and written to the memory stick), one thumbnail
// loaded from it per blur level, and the scaling and the blurs alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/screenshot.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "model/console.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"

namespace {

using namespace velmora;

constexpr char kPath[] = "ms0:/PSP/SAVESTATE/BENCH0001_u.bmp";

// Boots one console on the first call and keeps it until the process exits, so benchmarks that
// need it share its memory, files and menu state. They call this for its side effects, before
// writeShot.
model::Console& console() {
  static model::Console* booted = [] {
    auto* c = new model::Console();
    std::strcpy(menuState().core.stateDir, "ms0:/PSP/SAVESTATE");
    // kPath lies in this directory, so it is created before a shot is written.
    sceIoMkdir("ms0:/PSP/SAVESTATE", 0777);
    u8* frame = platform::toPointer<u8>(platform::kVideoMemory);
    // Fills 512 x 272 pixels at 4 bytes each, the widest format, with varied bytes: bits 13 to 20
    // of the wrapped product.
    for (u32 i = 0; i < 512 * 272 * 4; ++i) frame[i] = static_cast<u8>(i * 2654435761u >> 13);
    return c;
  }();
  return *booted;
}

// Allocates and frees the file buffer on every call, so BM_ScreenshotFile times that as well as
// building and writing the file. The frame must already be in video memory.
void writeShot(s32 format) {
  SceUID id = -1;
  u8* block = static_cast<u8*>(allocShotBlock(bmp::kShotFileBytes, &id));
  writeScreenshotBmp(platform::kVideoMemory, block, format, kPath);
  freeShotBlock(id);
}

void BM_ScreenshotFile(benchmark::State& state) {
  console();
  const s32 format = static_cast<s32>(state.range(0));
  for (auto _ : state) writeShot(format);
  // The rate counts bytes of the finished file, which is the same size for each pixel format.
  state.SetBytesProcessed(static_cast<s64>(state.iterations()) * bmp::kShotFileBytes);
}
BENCHMARK(BM_ScreenshotFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ThumbnailFromFile(benchmark::State& state) {
  console();
  // Writes the file before timing starts, in format 3 for every level, so the runs differ in blur
  // level alone. The thumbnail's memory is likewise allocated once and released after the loop.
  writeShot(3);
  ImageBuffer thumb{};
  allocThumbnail(thumb);
  const s32 level = static_cast<s32>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(loadThumbnailBmp(kPath, thumb, level));
  releaseImage(thumb);
}
BENCHMARK(BM_ThumbnailFromFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Works on plain host vectors, so it needs no console and includes no file access.
void BM_ScaleOnly(benchmark::State& state) {
  std::vector<u8> rows(bmp::kShotPixelBytes, 0x5A);
  std::vector<u16> thumb(kThumbnailWidth * kThumbnailHeight);
  for (auto _ : state) {
    scaleToThumbnail(rows.data(), bmp::kShotPixelBytes, bmp::kShotWidth, bmp::kShotHeight, thumb.data(),
                     kThumbnailWidth, kThumbnailHeight);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleOnly)->Unit(benchmark::kMicrosecond);

void BM_BlurOnly(benchmark::State& state) {
  // The blur gets a single buffer and works in place, so each pass starts from the result of the
  // one before.
  std::vector<u16> thumb(kThumbnailWidth * kThumbnailHeight, 0x7FFF);
  const s32 level = static_cast<s32>(state.range(0));
  for (auto _ : state) {
    // Chooses the routine by level: from kBlurHalving upwards the halving blur runs, below it the
    // binomial one, whose last argument is true for kBlurWide.
    if (level >= kBlurHalving) {
      blurHalving(thumb.data(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, kHalvingRadius);
    } else {
      blurBinomial(thumb.data(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, level == kBlurWide);
    }
    benchmark::ClobberMemory();
  }
}
// Starts at level 1, while the thumbnail benchmark also runs level 0.
BENCHMARK(BM_BlurOnly)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
