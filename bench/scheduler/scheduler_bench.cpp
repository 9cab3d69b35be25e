// What a switch between simulated threads costs on the host, and how fast a
// frame-driven scenario moves the virtual clock.
#include <benchmark/benchmark.h>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/kernel/scheduler.h"
#include "platform/kernel.h"

namespace {

// Two threads handing a semaphore to each other: every hand-over is two
// switches (through the run loop).
void BM_SemaphorePingPong(benchmark::State& state) {
  model::Console console;
  model::Scheduler& scheduler = console.scheduler();
  const SceUID ping = sceKernelCreateSema("ping", 0, 0, 1, nullptr);
  const SceUID pong = sceKernelCreateSema("pong", 0, 0, 1, nullptr);
  u64 handOvers = 0;
  scheduler.startThread(scheduler.createThread("a", 20, 0, [&] {
    for (;;) {
      sceKernelSignalSema(ping, 1);
      sceKernelWaitSema(pong, 1, nullptr);
    }
    return 0;
  }));
  scheduler.startThread(scheduler.createThread("b", 20, 0, [&] {
    for (;;) {
      sceKernelWaitSema(ping, 1, nullptr);
      ++handOvers;
      sceKernelSignalSema(pong, 1);
    }
    return 0;
  }));
  for (auto _ : state) {
    const u64 target = handOvers + 1000;
    scheduler.runUntil([&] { return handOvers >= target; }, ~0ULL);
  }
  state.SetItemsProcessed(static_cast<int64_t>(handOvers));
}
BENCHMARK(BM_SemaphorePingPong)->Unit(benchmark::kMillisecond);

// Three threads on the vertical blank, as a game runs: one virtual second a pass.
void BM_VirtualSecondOfFrames(benchmark::State& state) {
  model::Console console;
  model::Scheduler& scheduler = console.scheduler();
  for (const char* name : {"render", "logic", "sound"}) {
    scheduler.startThread(scheduler.createThread(name, 30, 0, [] {
      for (;;) sceDisplayWaitVblankStart();
      return 0;
    }));
  }
  for (auto _ : state) scheduler.runFor(1'000'000);
  state.counters["frames/s host"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1e6 / static_cast<double>(model::kVblankPeriodUs),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualSecondOfFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
