// The game in machine code (console/game) on the console model: started as
// the console starts a game, its four threads run on the emulated CPU, and
// every frame it shows is the picture its record stands for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/game/machine_game.h"
#include "model/game/toy_game_texture.h"
#include "model/kernel/modules.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "platform/records.h"

namespace {

std::vector<u8> gameFile() { return model::readMachineGameFile(MACHINE_GAME_PRX); }

model::ConsoleConfig gameConfig(s32 pixelFormat = 3) {
  model::ConsoleConfig config;
  config.gameModule = gameFile();
  config.gamePixelFormat = pixelFormat;
  return config;
}

model::MachineGame& machineGame(model::Console& console) {
  return dynamic_cast<model::MachineGame&>(console.game());
}

// The shown frame buffer's visible pixels against the picture the record
// stands for; the first differing pixel as "x,y", or "".
std::string firstWrongPixel(model::Console& console) {
  const model::MachineGame& game = machineGame(console);
  const std::vector<u8> picture = game.pictureOfItsState();
  const u32 bytes = model::bytesPerPixel(game.pixelFormat());
  const ConsoleAddress shown = game.shownFrameBuffer();
  if (shown == 0) return "nothing shown";
  for (u32 y = 0; y < 272; ++y) {
    const u8* line = console.memory().bytes(shown + y * 512 * bytes, 480 * bytes);
    for (u32 x = 0; x < 480; ++x) {
      if (std::memcmp(line + x * bytes, picture.data() + (y * 512 + x) * bytes, bytes) != 0) {
        return std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

TEST(MachineGame, StartsAsAGameAndItsThreadsRun) {
  ASSERT_FALSE(gameFile().empty()) << MACHINE_GAME_PRX;
  model::Console console(gameConfig());
  console.startGame();
  console.runFor(1'000'000);
  model::MachineGame& game = machineGame(console);

  // A user module, in the user partition.
  const platform::ModuleRecord* module = console.modules().find(model::MachineGame::kModuleName);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->attribute & 0x1000, 0);
  EXPECT_EQ(console.partitions().ownerOf(module->textAddress).first, model::kPartitionUser);
  ASSERT_NE(console.modules().find("sceKernelLibrary"), nullptr);

  for (const std::string& name : model::MachineGame::threadNames()) {
    const SceUID id = console.scheduler().findThread(name);
    ASSERT_GT(id, 0) << name;
    EXPECT_NE(console.scheduler().thread(id)->attribute & platform::kThreadAttrUser, 0u) << name;
  }
  for (const std::string& name : model::MachineGame::semaphoreNames()) {
    EXPECT_GT(console.scheduler().findSemaphore(name), 0) << name;
  }
  // Between frames each waits where its loop waits.
  const struct {
    const char* thread;
    const char* waitingOn;
  } waits[] = {{"game_main", "semaphore \"game_vsync\""},
               {"game_worker", "semaphore \"game_work\""},
               {"game_vblank", "the vertical blank"},
               {"game_sound", "a delay"}};
  for (const auto& w : waits) {
    const auto thread = console.scheduler().thread(console.scheduler().findThread(w.thread));
    ASSERT_TRUE(thread.has_value()) << w.thread;
    EXPECT_EQ(thread->waitingOn.rfind(w.waitingOn, 0), 0u) << w.thread << ": " << thread->waitingOn;
  }

  // A frame per vertical blank, the worker fed once a frame, the sound on
  // its delay.
  const auto record = game.record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->magic, square_and_ball::kRecordMagic);
  EXPECT_GE(record->frame, 57u);
  EXPECT_LE(record->frame, 60u);
  EXPECT_EQ(record->worldRounds, record->frame);
  EXPECT_GE(record->vblanks, record->frame);
  EXPECT_LE(record->vblanks, record->frame + 2);
  EXPECT_GE(record->soundTicks, 150u);

  // It shows what it drew, and what it drew is its state's picture.
  EXPECT_EQ(console.display().frameBuffer().topAddress, game.shownFrameBuffer());
  EXPECT_EQ(console.display().frameBuffer().pixelFormat, 3);
  EXPECT_EQ(firstWrongPixel(console), "");
  EXPECT_TRUE(model::toyGameTextureIntact(console.memory(), game.pixelFormat()));

  // Frames go on, each in the other buffer.
  const u32 frame = record->frame;
  const ConsoleAddress shown = game.shownFrameBuffer();
  ASSERT_TRUE(console.runUntil([&] { return game.frameCounter() == frame + 1; }, 100'000));
  EXPECT_NE(game.shownFrameBuffer(), shown);
  EXPECT_EQ(firstWrongPixel(console), "");
}

TEST(MachineGame, DrawsInEveryPixelFormat) {
  for (s32 format = 0; format < 4; ++format) {
    model::Console console(gameConfig(format));
    console.startGame();
    console.runFor(200'000);
    ASSERT_GT(console.game().frameCounter(), 5u) << format;
    EXPECT_EQ(console.display().frameBuffer().pixelFormat, format);
    EXPECT_EQ(firstWrongPixel(console), "") << "pixel format " << format;
    EXPECT_TRUE(model::toyGameTextureIntact(console.memory(), format)) << format;
  }
}

// The game loop counts its frames in a register and only writes the count to
// its record: a record put back alone does not set the game back, which is
// why a load must bring back its threads' registers as well as its memory.
TEST(MachineGame, KeepsItsFrameCountInARegister) {
  model::Console console(gameConfig());
  console.startGame();
  console.runFor(300'000);
  model::MachineGame& game = machineGame(console);
  const u32 frame = game.frameCounter();
  console.memory().write32(game.recordAddress() + offsetof(square_and_ball::GameRecord, frame), 1000);
  ASSERT_TRUE(console.runUntil([&] { return game.frameCounter() != 1000; }, 100'000));
  EXPECT_EQ(game.frameCounter(), frame + 1);
}

TEST(MachineGame, SameScenarioSameGame) {
  u64 digests[2];
  for (u64& d : digests) {
    model::Console console(gameConfig(0));
    console.startGame();
    console.runFor(300'000);
    d = console.game().stateDigest() ^ console.game().shownPictureDigest();
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
