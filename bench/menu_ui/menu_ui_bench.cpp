// What one redraw of the menu costs on the host: the slot screen's panel, its
// nine lines of text, the size box and the 240 x 136 thumbnail, per pixel
// format; and the restore of the 242 x 214 area under the menu.
#include <benchmark/benchmark.h>

#include "menu/core/menu_state.h"
#include "menu/shots/image_memory.h"
#include "menu/ui/drawing.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "model/console.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace velmora {
// One fixed block in the user partition stands in for the image memory.
void* allocShotBlock(u32 /*size*/, SceUID* blockId) {
  *blockId = 1;
  return platform::toPointer<void>(0x08800000);
}
void freeShotBlock(SceUID /*blockId*/) {}
}  // namespace velmora

namespace {

using namespace velmora;

constexpr ConsoleAddress kThumbnailPixels = 0x08C00000;

void useTarget(s32 format) {
  menuState().ui.drawTarget = {480, 272, 512, format, platform::kVideoMemory};
  MenuSettings& s = menuState().config.settings;
  s.foregroundColor = 0xFFFFFF;
  s.foregroundInfoColor = 0xC8C8C8;
  s.localGlobalSaveColor = 0xFF;
}

void drawSlotScreen(const ImageBuffer& thumbnail) {
  const MenuSettings& s = menuState().config.settings;
  drawPanel(0, 0, 242, 110);
  printAt(6, 20, s.foregroundInfoColor, s.backgroundColor, "<%s>", "LOCAL SAVE MODE");
  for (int i = 0; i < 9; ++i) {
    printAt(6, 31 + 8 * i, i == 0 ? s.localGlobalSaveColor : s.foregroundColor, s.backgroundColor,
            "%cSLOT%d: 2024/05/01 09:41:07", i == 0 ? '>' : ':', i + 1);
  }
  drawBox(0, 109, 242, 26, s.backgroundColor, s.foregroundColor);
  printAt(79, 118, s.foregroundColor, s.backgroundColor, "< %5d KB >", 23456);
  drawPanel(0, 134, 242, 138);
  blitImage(1, 135, thumbnail);
}

void BM_SlotScreenRedraw(benchmark::State& state) {
  model::Console console;
  const s32 format = static_cast<s32>(state.range(0));
  useTarget(format);
  const ImageBuffer thumbnail{kThumbnailPixels, 240 * 136 * 2, 240, 136, 1};
  for (auto _ : state) drawSlotScreen(thumbnail);
  state.SetLabel(format == 3 ? "8888" : format == 0 ? "5650" : format == 1 ? "5551" : "4444");
}
BENCHMARK(BM_SlotScreenRedraw)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_RestoreMenuBacking(benchmark::State& state) {
  model::Console console;
  useTarget(static_cast<s32>(state.range(0)));
  ImageBuffer backing{};
  captureImage(backing, 0, 0, 242, 214);
  for (auto _ : state) restoreImage(backing, 0, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * backing.byteSize);
}
BENCHMARK(BM_RestoreMenuBacking)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
