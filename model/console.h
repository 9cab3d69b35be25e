// The console model: the host's stand-in for the console that the modules run
// on. One Console exists at a time; the platform functions reach it through
// Console::current(). Every run is deterministic: one simulated CPU, exactly one
// thread running at a time, time from a virtual clock.
#pragma once
#include <functional>
#include <memory>

#include "model/config.h"
#include "platform/types.h"

namespace model {

class Memory;      // memory map and aliases (memory.h)
class Cpu;         // host functions, code dispatch, the emulated MIPS CPU (cpu.h)
class Scheduler;   // threads, semaphores, virtual clock (scheduler.h)
class Partitions;  // memory partitions, named blocks, volatile memory (partitions.h)
class Io;          // devices, files, directories, assignments, drivers (io.h)
class Modules;     // module registry, records and library tables (modules.h)
class Power;       // suspend cycle, standby, battery, system events, alarm (power.h)
class Display;     // display mode, frame buffer, vertical blank (display.h)
class Controller;  // scripted buttons (controller.h)
class KernelLog;   // what the kernel's printf printed (kernel_log.h)
class Game;        // the game that runs while states are taken (game.h)
class MediaEngine; // the second CPU and its own memory (media_engine.h)
class Tenants;     // the upper memory's other users (tenants/tenants.h)

class Console {
 public:
  explicit Console(ConsoleConfig config = {});
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The console that is running; fails the run when there is none.
  static Console& current();
  static bool exists();

  const ConsoleConfig& config() const { return config_; }

  Memory& memory() { return *memory_; }
  Cpu& cpu() { return *cpu_; }
  Scheduler& scheduler() { return *scheduler_; }
  Partitions& partitions() { return *partitions_; }
  Io& io() { return *io_; }
  Modules& modules() { return *modules_; }
  Power& power() { return *power_; }
  Display& display() { return *display_; }
  Controller& controller() { return *controller_; }
  KernelLog& log() { return *log_; }
  Game& game() { return *game_; }
  MediaEngine& mediaEngine() { return *mediaEngine_; }
  Tenants& tenants() { return *tenants_; }

  // Runs every simulated thread until the virtual clock has advanced by this
  // many microseconds. Called from the test's own thread, never a simulated one.
  void runFor(u64 microseconds);
  // Runs until `done` holds (tested at every switch) or the time runs out;
  // returns whether it held.
  bool runUntil(const std::function<bool()>& done, u64 maxMicroseconds);
  // The virtual clock, microseconds since boot.
  u64 now() const;

  // Starts the game: the "sceKernelLibrary" module start (every start-module
  // handler sees it) and then the game of the configuration (gameModule).
  void startGame();

 private:
  ConsoleConfig config_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<Cpu> cpu_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Partitions> partitions_;
  std::unique_ptr<Io> io_;
  std::unique_ptr<Modules> modules_;
  std::unique_ptr<Power> power_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<KernelLog> log_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<MediaEngine> mediaEngine_;
  std::unique_ptr<Tenants> tenants_;
};

}  // namespace model
