#include "model/console.h"

#include "model/fail.h"
#include "model/memory.h"
#include "model/modules.h"
#include "platform/module_state.h"

// Subsystems arrive one by one; each is built when its header is there.
#if __has_include("model/cpu.h")
#include "model/cpu.h"
#define MODEL_HAS_CPU 1
#else
namespace model { class Cpu {}; }
#endif
#if __has_include("model/scheduler.h")
#include "model/scheduler.h"
#define MODEL_HAS_SCHEDULER 1
#else
namespace model { class Scheduler {}; }
#endif
#if __has_include("model/partitions.h")
#include "model/partitions.h"
#define MODEL_HAS_PARTITIONS 1
#else
namespace model { class Partitions {}; }
#endif
#if __has_include("model/io.h")
#include "model/io.h"
#define MODEL_HAS_IO 1
#else
namespace model { class Io {}; }
#endif
#if __has_include("model/power.h")
#include "model/power.h"
#define MODEL_HAS_POWER 1
#else
namespace model { class Power {}; }
#endif
#if __has_include("model/display.h")
#include "model/display.h"
#define MODEL_HAS_DISPLAY 1
#else
namespace model { class Display {}; }
#endif
#if __has_include("model/controller.h")
#include "model/controller.h"
#define MODEL_HAS_CONTROLLER 1
#else
namespace model { class Controller {}; }
#endif
#if __has_include("model/kernel_log.h")
#include "model/kernel_log.h"
#define MODEL_HAS_KERNEL_LOG 1
#else
namespace model { class KernelLog {}; }
#endif
#if __has_include("model/toy_game.h")
#include "model/toy_game.h"
#define MODEL_HAS_TOY_GAME 1
#else
namespace model { class ToyGame {}; }
#endif
#if __has_include("model/console_modules.h")
#include "model/console_modules.h"
#define MODEL_HAS_CONSOLE_MODULES 1
#endif

namespace model {
namespace {
Console* currentConsole = nullptr;
u32 generation = 0;
}  // namespace

Console::Console(ConsoleConfig config) : config_(std::move(config)) {
  if (currentConsole != nullptr) fail("a console model is already running; only one may exist");
  currentConsole = this;
  ++generation;
  memory_ = std::make_unique<Memory>(*this);
#ifdef MODEL_HAS_CPU
  cpu_ = std::make_unique<Cpu>(*this);
#endif
#ifdef MODEL_HAS_SCHEDULER
  scheduler_ = std::make_unique<Scheduler>(*this);
#endif
#ifdef MODEL_HAS_PARTITIONS
  partitions_ = std::make_unique<Partitions>(*this);
#endif
#ifdef MODEL_HAS_IO
  io_ = std::make_unique<Io>(*this);
#endif
  modules_ = std::make_unique<Modules>(*this);
#ifdef MODEL_HAS_POWER
  power_ = std::make_unique<Power>(*this);
#endif
#ifdef MODEL_HAS_DISPLAY
  display_ = std::make_unique<Display>(*this);
#endif
#ifdef MODEL_HAS_CONTROLLER
  controller_ = std::make_unique<Controller>(*this);
#endif
#ifdef MODEL_HAS_KERNEL_LOG
  log_ = std::make_unique<KernelLog>(*this);
#endif
#ifdef MODEL_HAS_CONSOLE_MODULES
  bootConsoleModules(*this);
#endif
#ifdef MODEL_HAS_TOY_GAME
  game_ = std::make_unique<ToyGame>(*this);
#endif
}

Console::~Console() {
#ifdef MODEL_HAS_SCHEDULER
  // Every simulated thread ends before anything it could touch goes away.
  scheduler_->shutdown();
#endif
#ifdef MODEL_HAS_TOY_GAME
  game_.reset();
#endif
#ifdef MODEL_HAS_KERNEL_LOG
  log_.reset();
#endif
#ifdef MODEL_HAS_CONTROLLER
  controller_.reset();
#endif
#ifdef MODEL_HAS_DISPLAY
  display_.reset();
#endif
#ifdef MODEL_HAS_POWER
  power_.reset();
#endif
  modules_.reset();
#ifdef MODEL_HAS_IO
  io_.reset();
#endif
#ifdef MODEL_HAS_PARTITIONS
  partitions_.reset();
#endif
#ifdef MODEL_HAS_SCHEDULER
  scheduler_.reset();
#endif
#ifdef MODEL_HAS_CPU
  cpu_.reset();
#endif
  memory_.reset();
  currentConsole = nullptr;
}

Console& Console::current() {
  if (currentConsole == nullptr) fail("no console model is running");
  return *currentConsole;
}

bool Console::exists() { return currentConsole != nullptr; }

void Console::runFor(u64 microseconds) {
#ifdef MODEL_HAS_SCHEDULER
  scheduler_->runFor(microseconds);
#else
  (void)microseconds;
  fail("the scheduler is not part of this build");
#endif
}

bool Console::runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
#ifdef MODEL_HAS_SCHEDULER
  return scheduler_->runUntil(done, maxMicroseconds);
#else
  (void)done;
  (void)maxMicroseconds;
  fail("the scheduler is not part of this build");
#endif
}

u64 Console::now() const {
#ifdef MODEL_HAS_SCHEDULER
  return scheduler_->now();
#else
  return 0;
#endif
}

void Console::startGame() {
#ifdef MODEL_HAS_TOY_GAME
  game_->start();
#else
  fail("the toy game is not part of this build");
#endif
}

}  // namespace model

namespace platform {
u32 hostConsoleGeneration() { return model::generation; }
}  // namespace platform
