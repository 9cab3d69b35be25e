/*
 * Builds the parts of one simulated console in a fixed order, takes them down again, and passes
 * the run and clock calls on to the scheduler. Each part receives the console while it is still
 * under construction, so a part's constructor can use only the parts made before it. The live
 * instance is held in a file-level pointer, which the constructor claims and the destructor
 * clears.
 */
#include "model/console.h"

#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "platform/module_state.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/cpu/cpu.h"
#include "model/devices/display.h"
#include "model/devices/edram_copy.h"
#include "model/io/io.h"
#include "model/kernel/kernel_log.h"
#include "model/devices/media_engine.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/tenants/tenants.h"
#include "model/game/machine_game.h"
#include "model/game/toy_game.h"

namespace model {
namespace {
Console* currentConsole = nullptr;
// Goes up with each console constructed and is not reset by the destructor, so a value remembered
// from an earlier console no longer matches.
u32 generation = 0;
}  // namespace

Console::Console(ConsoleConfig config) : config_(std::move(config)) {
  if (currentConsole != nullptr) fail("a console model is already running; only one may exist");
  // Set before the parts are made, so Console::current() already works inside their constructors.
  currentConsole = this;
  ++generation;
  memory_ = std::make_unique<Memory>(*this);
  // Cpu's constructor takes a reference to console.memory(), so memory_ must exist by now.
  cpu_ = std::make_unique<Cpu>(*this);
  scheduler_ = std::make_unique<Scheduler>(*this);
  partitions_ = std::make_unique<Partitions>(*this);
  io_ = std::make_unique<Io>(*this);
  modules_ = std::make_unique<Modules>(*this);
  power_ = std::make_unique<Power>(*this);
  display_ = std::make_unique<Display>(*this);
  controller_ = std::make_unique<Controller>(*this);
  log_ = std::make_unique<KernelLog>(*this);
  // The drivers' suspend handlers, registered before any module's.
  registerGraphicsSuspend(*this);
  mediaEngine_ = std::make_unique<MediaEngine>(*this);
  bootConsoleModules(*this);
  tenants_ = std::make_unique<Tenants>(*this);
  if (config_.gameModule.empty()) {
    game_ = std::make_unique<ToyGame>(*this);
  } else {
    game_ = std::make_unique<MachineGame>(*this);
  }
}

Console::~Console() {
  // Every simulated thread ends before anything it could touch goes away.
  scheduler_->shutdown();
  game_.reset();
  mediaEngine_.reset();
  tenants_.reset();
  log_.reset();
  controller_.reset();
  display_.reset();
  power_.reset();
  modules_.reset();
  io_.reset();
  partitions_.reset();
  scheduler_.reset();
  cpu_.reset();
  // After cpu_, which holds a reference to this memory.
  memory_.reset();
  // Cleared last, so Console::current() still answers in the parts' destructors; only now may
  // another Console be made.
  currentConsole = nullptr;
}

Console& Console::current() {
  if (currentConsole == nullptr) fail("no console model is running");
  return *currentConsole;
}

bool Console::exists() { return currentConsole != nullptr; }

void Console::runFor(u64 microseconds) { scheduler_->runFor(microseconds); }

bool Console::runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
  return scheduler_->runUntil(done, maxMicroseconds);
}

u64 Console::now() const { return scheduler_->now(); }

void Console::startGame() {
  game_->start();
  // Its sound runs on the Media Engine.
  mediaEngine_->start();
}

}  // namespace model

namespace platform {
u32 hostConsoleGeneration() { return model::generation; }
}  // namespace platform
