// Image memory for the drawing tests: the real allocator lives with the
// screenshots and is tested there.
#include "menu/shots/image_memory.h"
#include "platform/address.h"
#include "tests/menu/ui/ui_fixture.h"

namespace ui_test {

ShotBlocks& shotBlocks() {
  static ShotBlocks blocks;
  return blocks;
}

}  // namespace ui_test

namespace velmora {

namespace {
// The user partition: nothing else uses it while no game runs.
constexpr u32 kTestBlockArea = 0x08800000;
}  // namespace

void* allocShotBlock(u32 size, SceUID* blockId) {
  ui_test::ShotBlocks& blocks = ui_test::shotBlocks();
  blocks.allocatedSizes.push_back(size);
  if (!blocks.available) return nullptr;
  const u32 at = kTestBlockArea + blocks.next;
  blocks.next += (size + 63) & ~63u;
  *blockId = blocks.nextId++;
  return platform::toPointer<void>(at);
}

void freeShotBlock(SceUID blockId) { ui_test::shotBlocks().freedIds.push_back(blockId); }

}  // namespace velmora
