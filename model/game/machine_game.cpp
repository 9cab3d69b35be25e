/*
 * Runs a game module inside the modelled console and reads its progress back from console memory.
 * start() only queues a loader thread; when the scheduler runs it, load() announces the kernel
 * library, loads and starts the module and finds the block holding the game's record. The query
 * methods read that record afresh at each call, so they follow the game without keeping a copy.
 * Until the block is found, record_ is 0 and they answer with zero or empty values, apart from the
 * pixel format, which comes from the configuration.
 */
#include "model/game/machine_game.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "console/game/game_scene.h"
#include "model/console.h"
#include "model/fail.h"
#include "model/firmware/boot_end.h"
#include "model/kernel/modules.h"
#include "model/kernel/partitions.h"
#include "model/kernel/prx_loader.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"

namespace model {
namespace {

constexpr s32 kLoaderPriority = 0x20;

// Takes in one byte at a time, so any length counts in full. Handing a previous result in as
// `hash` joins separate ranges into one digest.
u64 digest(const u8* data, usize length, u64 hash = 1469598103934665603ull) {
  for (usize i = 0; i < length; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

MachineGame::MachineGame(Console& console) : console_(console) {}
MachineGame::~MachineGame() = default;

const std::vector<std::string>& MachineGame::threadNames() {
  static const std::vector<std::string> names = {"game_main", "game_worker", "game_vblank", "game_sound"};
  return names;
}

const std::vector<std::string>& MachineGame::semaphoreNames() {
  static const std::vector<std::string> names = {"game_vsync", "game_work", "game_done"};
  return names;
}

void MachineGame::start() {
  if (started_) fail("the game was started twice");
  started_ = true;
  Scheduler& scheduler = console_.scheduler();
  // The thread's body holds `this`, so the game object must outlive the loader thread.
  const SceUID loader = scheduler.createThread(kLoaderThread, kLoaderPriority, 0, [this] { return load(); });
  scheduler.startThread(loader);
}

int MachineGame::load() {
  ModuleDescription library;
  library.name = "sceKernelLibrary";
  library.attribute = 0x0000;
  // Announced before the game is loaded, so start-module handlers see the library first.
  console_.modules().announceStart(console_.modules().create(library));

  module_ = loadPrx(console_, console_.config().gameModule);
  const s32 format = pixelFormat();
  // The module receives the pixel format as its start argument, the bytes of one s32.
  const s32 result = console_.modules().start(module_, sizeof format, &format);
  if (result != 0) fail("the game in machine code declined its start (" + std::to_string(result) + ")");
  // The record is found by its block's name in the user partition, so the game must have allocated
  // it by the time its start returns.
  for (const BlockInfo& block : console_.partitions().blocks()) {
    if (block.partition == kPartitionUser && block.name == square_and_ball::kRecordBlockName) {
      record_ = block.address;
    }
  }
  if (record_ == 0) fail("the game in machine code started without its record");
  firmware::finishBoot(console_);
  return 0;
}

std::optional<square_and_ball::GameRecord> MachineGame::record() const {
  if (record_ == 0) return std::nullopt;
  square_and_ball::GameRecord r;
  std::memcpy(&r, console_.memory().bytes(record_, sizeof r), sizeof r);
  return r;
}

u32 MachineGame::frameCounter() const {
  const auto r = record();
  return r ? r->frame : 0;
}

// Masking keeps the format within 0 to 3; a configured 5 becomes 1.
s32 MachineGame::pixelFormat() const { return console_.config().gamePixelFormat & 3; }

ConsoleAddress MachineGame::shownFrameBuffer() const {
  const auto r = record();
  // A frame count of 0 means that nothing has been shown yet, even though the record exists.
  if (!r || r->frame == 0) return 0;
  return square_and_ball::kVideoMemory + (r->shown & 1) * square_and_ball::kFrameBufferBytes;
}

u64 MachineGame::stateDigest() const {
  const auto r = record();
  if (!r) return 0;
  u64 hash = digest(console_.memory().bytes(record_, sizeof *r), sizeof *r);
  // The world lies in a block of its own, so its bytes are chained on; a null pointer leaves the
  // record's digest alone.
  if (r->world != 0) hash = digest(console_.memory().bytes(r->world, r->worldBytes), r->worldBytes, hash);
  return hash;
}

u64 MachineGame::shownPictureDigest() const {
  const ConsoleAddress buffer = shownFrameBuffer();
  if (buffer == 0) return 0;
  const u32 line = square_and_ball::kBufferWidth * square_and_ball::bytesPerPixel(pixelFormat());
  const u32 visible = square_and_ball::kScreenWidth * square_and_ball::bytesPerPixel(pixelFormat());
  u64 hash = 1469598103934665603ull;
  for (u32 y = 0; y < square_and_ball::kScreenHeight; ++y) {
    hash = digest(console_.memory().bytes(buffer + y * line, visible), visible, hash);
  }
  return hash;
}

std::vector<u8> MachineGame::pictureOfItsState() const {
  const auto r = record();
  if (!r) return {};
  return machineGamePicture(*r);
}

std::vector<u8> readMachineGameFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // A file that cannot be opened gives the same empty vector as an empty one.
  if (!in) return {};
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace model
