// The game's start and its four threads. module_start takes the game's
// memory, makes its semaphores and starts:
//  - "game_main", the game loop: one frame each time the vertical-blank thread
//    lets it go; it feeds the worker, draws the frame into the frame buffer
//    off screen and, once the worker is done, shows it;
//  - "game_worker", fed a round of work through a semaphore each frame: it
//    stirs the game's world and says when it is done;
//  - "game_vblank", which waits on each vertical blank and lets the game
//    loop go;
//  - "game_sound", which ticks on a delay of its own.
// Each keeps its counts in registers and its data on its stack across every
// wait, and writes them to the game's record once a round.
#include "console/game/game_draw.h"
#include "console/game/game_record.h"
#include "console/game/game_scene.h"
#include "console/game/game_services.h"

namespace square_and_ball {
namespace {

constexpr SceUID kUserPartition = 2;
// The game's blocks go to the top of the user partition, away from the pages
// of its code at the bottom (a store to a page of code costs the emulated
// CPU a flush of what it translated there).
constexpr s32 kPlaceHigh = 1;
constexpr u32 kUserThread = 0x80000000;
constexpr u32 kRecordBytes = 0x1000;
constexpr u32 kWorldBytes = 0x40000;
constexpr u32 kWorldWords = kWorldBytes / 4;
constexpr u32 kStirsPerRound = 512;
constexpr u32 kWorldSeed = 0x12345678;
// The world's first contents: each word its index times Knuth's
// multiplicative hash constant, so that no two words are alike.
constexpr u32 kWorldFill = 2654435761u;
// The worker's generator, a linear congruential one (Numerical Recipes').
constexpr u32 kRandomMultiplier = 1664525u;
constexpr u32 kRandomIncrement = 1013904223u;
constexpr s32 kMainPriority = 0x20;
constexpr s32 kWorkerPriority = 0x22;
constexpr s32 kVblankPriority = 0x12;
constexpr s32 kSoundPriority = 0x18;
constexpr s32 kStackBytes = 0x2000;
constexpr u32 kSoundPeriodUs = 5000;
// sceDisplaySetFrameBuf: the buffer is shown from the next vertical blank.
constexpr s32 kSyncNextFrame = 1;
// A semaphore that counts at most one outstanding signal.
constexpr s32 kOneSignal = 1;

// What every thread is given: the kernel copies it to the top of its stack.
struct Setup {
  GameRecord* record;
  u32* world;
  void* background;
  SceUID vsync;  // the vertical-blank thread lets the game loop go
  SceUID work;   // the game loop feeds the worker
  SceUID done;   // the worker is done
  s32 pixelFormat;
};

void* frameBuffer(u32 index) { return reinterpret_cast<void*>(kVideoMemory + index * kFrameBufferBytes); }

u32 nextRandom(u32& seed) {
  seed = seed * kRandomMultiplier + kRandomIncrement;
  return seed;
}

int gameLoop(SceSize, void* argument) {
  const Setup setup = *static_cast<const Setup*>(argument);
  GameRecord* record = setup.record;
  const s32 format = setup.pixelFormat;
  const u32 frameBytes = kBufferWidth * kScreenHeight * bytesPerPixel(format);
  // What never changes, drawn once: the texture in video memory, the
  // background image, the world.
  drawTexture(reinterpret_cast<void*>(kTextureAddress), format);
  drawBackground(setup.background, format);
  for (u32 i = 0; i < kWorldWords; ++i) setup.world[i] = i * kWorldFill;
  sceKernelDcacheWritebackAll();
  record->magic = kRecordMagic;

  Scene scene = sceneStart();
  u32 frame = 0;
  u32 shown = 0;
  for (;;) {
    sceKernelWaitSema(setup.vsync, 1, nullptr);
    ControllerRecord pad{};
    sceCtrlPeekBufferPositive(&pad, 1);
    advanceScene(scene);
    ++frame;
    sceKernelSignalSema(setup.work, 1);
    const u32 back = shown ^ 1;
    sceDmacMemcpy(frameBuffer(back), setup.background, frameBytes);
    drawMovingParts(frameBuffer(back), format, scene, frame);
    sceKernelDcacheWritebackAll();
    sceKernelWaitSema(setup.done, 1, nullptr);
    sceDisplaySetFrameBuf(frameBuffer(back), kBufferWidth, format, kSyncNextFrame);
    shown = back;
    record->frame = frame;
    record->shown = shown;
    record->squareX = scene.squareX;
    record->squareY = scene.squareY;
    record->squareVelocityX = scene.squareVelocityX;
    record->squareVelocityY = scene.squareVelocityY;
    record->ballX = scene.ballX;
    record->ballY = scene.ballY;
    record->ballVelocityX = scene.ballVelocityX;
    record->ballVelocityY = scene.ballVelocityY;
    record->buttons = pad.buttons;
  }
}

int worker(SceSize, void* argument) {
  const Setup setup = *static_cast<const Setup*>(argument);
  u32 seed = kWorldSeed;
  u32 rounds = 0;
  u32 sum = 0;
  for (;;) {
    sceKernelWaitSema(setup.work, 1, nullptr);
    ++rounds;
    for (u32 i = 0; i < kStirsPerRound; ++i) {
      u32& word = setup.world[nextRandom(seed) % kWorldWords];
      word += rounds;
      sum += word;
    }
    setup.record->worldSeed = seed;
    setup.record->worldRounds = rounds;
    setup.record->worldSum = sum;
    sceKernelSignalSema(setup.done, 1);
  }
}

int vblankWaiter(SceSize, void* argument) {
  const Setup setup = *static_cast<const Setup*>(argument);
  u32 vblanks = 0;
  for (;;) {
    sceDisplayWaitVblankStart();
    ++vblanks;
    setup.record->vblanks = vblanks;
    sceKernelSignalSema(setup.vsync, 1);
  }
}

int sound(SceSize, void* argument) {
  const Setup setup = *static_cast<const Setup*>(argument);
  u32 ticks = 0;
  for (;;) {
    sceKernelDelayThread(kSoundPeriodUs);
    ++ticks;
    setup.record->soundTicks = ticks;
  }
}

void* block(const char* name, u32 bytes) {
  const SceUID id = sceKernelAllocPartitionMemory(kUserPartition, name, kPlaceHigh, bytes, nullptr);
  return id < 0 ? nullptr : sceKernelGetBlockHeadAddr(id);
}

bool startThread(const char* name, ThreadEntry entry, s32 priority, Setup& setup) {
  const SceUID thread = sceKernelCreateThread(name, entry, priority, kStackBytes, kUserThread, nullptr);
  return thread >= 0 && sceKernelStartThread(thread, sizeof setup, &setup) >= 0;
}

}  // namespace

// The argument, when given, is the pixel format of the game's frame buffers
// (0 5650, 1 5551, 2 4444, 3 8888); 8888 otherwise. Declines to stay (1) when
// the console cannot give it its memory, semaphores or threads.
}  // namespace square_and_ball

int module_start(SceSize argumentSize, void* argument) {
  using namespace square_and_ball;
  s32 format = 3;
  if (argumentSize >= sizeof(s32) && argument != nullptr) format = *static_cast<const s32*>(argument) & 3;
  Setup setup{};
  setup.record = static_cast<GameRecord*>(block(kRecordBlockName, kRecordBytes));
  setup.world = static_cast<u32*>(block("game_world", kWorldBytes));
  setup.background = block("game_background", kFrameBufferBytes);
  if (setup.record == nullptr || setup.world == nullptr || setup.background == nullptr) return 1;
  *setup.record = GameRecord{};
  setup.record->pixelFormat = static_cast<u32>(format);
  setup.record->world = reinterpret_cast<ConsoleAddress>(setup.world);
  setup.record->worldBytes = kWorldBytes;
  setup.record->background = reinterpret_cast<ConsoleAddress>(setup.background);
  setup.pixelFormat = format;
  setup.vsync = sceKernelCreateSema("game_vsync", 0, 0, kOneSignal, nullptr);
  setup.work = sceKernelCreateSema("game_work", 0, 0, kOneSignal, nullptr);
  setup.done = sceKernelCreateSema("game_done", 0, 0, kOneSignal, nullptr);
  if (setup.vsync < 0 || setup.work < 0 || setup.done < 0) return 1;
  const bool started = startThread("game_main", &gameLoop, kMainPriority, setup) &&
                       startThread("game_worker", &worker, kWorkerPriority, setup) &&
                       startThread("game_vblank", &vblankWaiter, kVblankPriority, setup) &&
                       startThread("game_sound", &sound, kSoundPriority, setup);
  return started ? 0 : 1;
}
