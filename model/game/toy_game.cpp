/*
 * Plays a small game on the simulated kernel and reads its state back for the outside. start()
 * only creates a loader thread; the loader allocates two user-partition blocks, fills them,
 * uploads the texture, starts the main and sound threads and ends the boot. The main thread works
 * each frame on a copy of the state block and stores it back, while the sound thread counts
 * directly in the same block. The digests and pictures are computed from emulated memory, and give
 * 0 or an empty picture until the loader has set state_.
 */
#include "model/game/toy_game.h"

#include "model/firmware/boot_end.h"

#include <cstring>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "model/game/toy_game_scene.h"
#include "model/game/toy_game_texture.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace model {
namespace {

constexpr u32 kScreenWidth = 480;
constexpr u32 kScreenHeight = 272;
constexpr u32 kBufferWidth = 512;
// Two frame buffers at the start of video memory, room for 32-bit pixels.
constexpr u32 kFrameBufferBytes = kBufferWidth * kScreenHeight * 4;
// Each buffer takes 512 * 272 * 4 = 0x88000 bytes, so the second starts at 0x04088000 and ends at
// 0x04110000, exactly where kToyGameTexture begins.
constexpr ConsoleAddress kFrameBuffers[2] = {0x04000000, 0x04000000 + kFrameBufferBytes};

constexpr u32 kWorldBytes = 0x00100000;
// Words of the world the game stirs each frame.
constexpr u32 kStirsPerFrame = 512;
constexpr u32 kStateMagic = 0x47414d45;  // "GAME"

constexpr s32 kUserPartition = 2;
constexpr s32 kLoaderPriority = 0x20;
constexpr s32 kMainPriority = 0x20;
// A lower number is more urgent on this kernel, so sound goes ahead of the main thread and the
// loader, which share 0x20.
constexpr s32 kSoundPriority = 0x18;

// Everything the game is, in its own memory.
struct GameState {
  u32 magic;
  u32 seed;
  u32 soundTicks;
  u32 shown;  // index of the frame buffer on screen
  u32 pixelFormat;
  ToySceneState scene;  // what its picture is drawn from, the frame count too
};

// The seed is both input and output; the arithmetic wraps at 32 bits, so the same seed gives the
// same sequence after a restore.
u32 nextRandom(u32& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed;
}

// Passing an earlier result as `hash` continues it, so several ranges can be hashed as one run of
// bytes.
u64 digest(const u8* data, usize length, u64 hash = 1469598103934665603ull) {
  for (usize i = 0; i < length; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

struct ToyGameThreads {
  static int mainThread(ToyGame& game) {
    Memory& memory = game.console_.memory();
    for (;;) {
      GameState s;
      std::memcpy(&s, memory.bytes(game.state_, sizeof s), sizeof s);
      advanceToyScene(s.scene);
      for (u32 i = 0; i < kStirsPerFrame; ++i) {
        // The remainder picks a word and the factor 4 makes it an aligned byte offset: 262147 %
        // 262144 = 3 gives offset 12.
        const u32 offset = (nextRandom(s.seed) % (kWorldBytes / 4)) * 4;
        memory.write32(game.world_ + offset, memory.read32(game.world_ + offset) + s.scene.frame);
      }
      // Drawing goes to the buffer not on screen, so a half-drawn picture is never shown.
      const u32 back = s.shown ^ 1;
      drawToyScene(s.scene, static_cast<s32>(s.pixelFormat), memory.bytes(kFrameBuffers[back], kFrameBufferBytes),
                   kBufferWidth);
      s.shown = back;
      // This stores the whole struct, soundTicks included, so a wait put between the copy out and
      // this line would let it overwrite the sound thread's counts.
      std::memcpy(memory.bytes(game.state_, sizeof s), &s, sizeof s);
      game.console_.display().setFrameBuffer(0, kFrameBuffers[back], kBufferWidth, static_cast<s32>(s.pixelFormat), 0);
      // Paces the loop: without this wait the thread would run on without giving way to the
      // display.
      sceDisplayWaitVblankStart();
    }
  }

  static int soundThread(ToyGame& game) {
    Memory& memory = game.console_.memory();
    for (;;) {
      const ConsoleAddress ticks = game.state_ + offsetof(GameState, soundTicks);
      // Only this one word is written, which leaves the main thread's fields alone.
      memory.write32(ticks, memory.read32(ticks) + 1);
      sceKernelDelayThread(5000);
    }
  }

  static int loader(ToyGame& game) {
    Console& console = game.console_;
    ModuleDescription library;
    library.name = "sceKernelLibrary";
    library.attribute = 0x0000;
    const SceUID module = console.modules().create(library);
    console.modules().announceStart(module);

    const SceUID stateBlock =
        sceKernelAllocPartitionMemory(kUserPartition, "toy_game_state", platform::kPlaceLow, 0x1000, nullptr);
    const SceUID worldBlock =
        sceKernelAllocPartitionMemory(kUserPartition, "toy_game_world", platform::kPlaceLow, kWorldBytes, nullptr);
    // Kernel errors are negative ids, so one test covers both failure and 0.
    if (stateBlock <= 0 || worldBlock <= 0) fail("the toy game cannot get its memory");
    game.state_ = platform::pointerToAddress(sceKernelGetBlockHeadAddr(stateBlock));
    game.world_ = platform::pointerToAddress(sceKernelGetBlockHeadAddr(worldBlock));
    GameState s{};
    s.magic = kStateMagic;
    s.seed = 0x12345678;
    s.scene = toySceneStart();
    // Masked to 0..3 as in pixelFormat(), so the stored format and the reported one agree.
    s.pixelFormat = static_cast<u32>(console.config().gamePixelFormat) & 3;
    std::memcpy(console.memory().bytes(game.state_, sizeof s), &s, sizeof s);
    // A fixed fill, wrapping at 32 bits, makes every run start from the same world: offset 0 holds
    // 0 and offset 4 holds 0x78dde6c4.
    for (u32 i = 0; i < kWorldBytes; i += 4) console.memory().write32(game.world_ + i, i * 2654435761u);
    uploadToyGameTexture(console.memory(), static_cast<s32>(s.pixelFormat));

    Scheduler& scheduler = console.scheduler();
    // The threads hold a reference to the game, so it must outlive them. State, world and texture
    // are complete before either is started.
    const SceUID main = scheduler.createThread("game_main", kMainPriority, platform::kThreadAttrUser,
                                               [&game] { return mainThread(game); });
    const SceUID sound = scheduler.createThread("game_sound", kSoundPriority, platform::kThreadAttrUser,
                                                [&game] { return soundThread(game); });
    scheduler.startThread(main);
    scheduler.startThread(sound);
    firmware::finishBoot(console);
    return 0;
  }
};

ToyGame::ToyGame(Console& console) : console_(console) {}
ToyGame::~ToyGame() = default;

// started_ is set before the loader has run, so started() can be true while the addresses are
// still 0.
void ToyGame::start() {
  if (started_) fail("the toy game was started twice");
  started_ = true;
  Scheduler& scheduler = console_.scheduler();
  const SceUID loader = scheduler.createThread("game_loader", kLoaderPriority, 0,
                                               [this] { return ToyGameThreads::loader(*this); });
  scheduler.startThread(loader);
}

u32 ToyGame::frameCounter() const {
  if (state_ == 0) return 0;
  return console_.memory().read32(state_ + offsetof(GameState, scene) + offsetof(ToySceneState, frame));
}

u32 ToyGame::worldBytes() const { return kWorldBytes; }

s32 ToyGame::pixelFormat() const { return console_.config().gamePixelFormat & 3; }

ConsoleAddress ToyGame::shownFrameBuffer() const {
  if (state_ == 0) return 0;
  // The mask keeps the index inside the two-entry table whatever the memory holds.
  return kFrameBuffers[console_.memory().read32(state_ + offsetof(GameState, shown)) & 1];
}

// Covers soundTicks and the seed as well as the scene, then the world, so two moments with the
// same frame count can still differ.
u64 ToyGame::stateDigest() const {
  if (state_ == 0) return 0;
  u64 hash = digest(console_.memory().bytes(state_, sizeof(GameState)), sizeof(GameState));
  hash = digest(console_.memory().bytes(world_, kWorldBytes), kWorldBytes, hash);
  return hash;
}

std::vector<u8> ToyGame::pictureOfItsState() const {
  if (state_ == 0) return {};
  GameState s;
  std::memcpy(&s, console_.memory().bytes(state_, sizeof s), sizeof s);
  // Sized for 32-bit pixels and zero-filled, then cut to the format's real length: 278528 bytes at
  // two bytes a pixel. The 32 columns right of the screen stay 0.
  std::vector<u8> picture(kFrameBufferBytes);
  drawToyScene(s.scene, static_cast<s32>(s.pixelFormat), picture.data(), kBufferWidth);
  picture.resize(kBufferWidth * kScreenHeight * (s.pixelFormat == 3 ? 4 : 2));
  return picture;
}

u64 ToyGame::shownPictureDigest() const {
  const ConsoleAddress buffer = shownFrameBuffer();
  if (buffer == 0) return 0;
  const u32 bytesPerPixel = pixelFormat() == 3 ? 4 : 2;
  u64 hash = 1469598103934665603ull;
  for (u32 y = 0; y < kScreenHeight; ++y) {
    // Hashes the 480 visible pixels of each row and steps by 512, so what lies in the padding does
    // not change the result.
    hash = digest(console_.memory().bytes(buffer + y * kBufferWidth * bytesPerPixel, kScreenWidth * bytesPerPixel),
                  kScreenWidth * bytesPerPixel, hash);
  }
  return hash;
}

}  // namespace model
