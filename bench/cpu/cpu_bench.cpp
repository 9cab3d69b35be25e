// Speed of the model's CPU: instructions per second on the emulated CPU with
// and without the counting and coprocessor hooks, the cost of stores, and the
// cost of each kind of call.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "tests/model/cpu/mips_assembler.h"

namespace {

using namespace cpu_test::mips;
using platform::callCode;

enum class Hooks { kNone, kCounting, kWatching };

ConsoleAddress place(model::Memory& memory, const std::vector<u32>& words) {
  const ConsoleAddress address = memory.reserve(static_cast<u32>(words.size() * 4), 16, "bench routine");
  for (u32 i = 0; i < words.size(); ++i) memory.write32(address + 4 * i, words[i]);
  return address;
}

void setHooks(model::Cpu& cpu, Hooks hooks) {
  if (hooks == Hooks::kCounting) cpu.countInstructions(true);
  if (hooks == Hooks::kWatching) cpu.setConfigRegister(model::Cpu::kEmulatedConfig);
}

// count(n): a loop of three instructions per round with a small block, the
// worst case for a block hook.
void BM_Loop(benchmark::State& state, Hooks hooks) {
  model::Console console;
  setHooks(console.cpu(), hooks);
  const ConsoleAddress loop = place(console.memory(), {
      addiu(t0, t0, -1), bne(t0, zero, -2), addiu(v0, v0, 1), jr(ra), nop,
  });
  constexpr u32 kRounds = 10'000'000;
  for (auto _ : state) benchmark::DoNotOptimize(callCode(loop, 0u, 0u, 0u, 0u, kRounds));
  state.counters["instructions/s"] =
      benchmark::Counter(3.0 * kRounds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Loop, no_hooks, Hooks::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, counting, Hooks::kCounting)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, watching, Hooks::kWatching)->Unit(benchmark::kMillisecond);

// copy(from, to, words): one load and one store per round of five.
void BM_Copy(benchmark::State& state, Hooks hooks) {
  model::Console console;
  setHooks(console.cpu(), hooks);
  const ConsoleAddress copy = place(console.memory(), {
      lw(t0, 0, a0), addiu(a2, a2, -1), sw(t0, 0, a1), addiu(a0, a0, 4), bne(a2, zero, -5),
      addiu(a1, a1, 4), jr(ra), nop,
  });
  constexpr u32 kWords = 1u << 20;  // 4 MiB, from the user partition to the upper memory
  for (auto _ : state) benchmark::DoNotOptimize(callCode(copy, 0x88800000u, 0x8a000000u, kWords));
  state.counters["stores/s"] =
      benchmark::Counter(static_cast<double>(kWords) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["instructions/s"] =
      benchmark::Counter(6.0 * kWords * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Copy, no_hooks, Hooks::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy, counting, Hooks::kCounting)->Unit(benchmark::kMillisecond);

u32 plusOne(u32 value) { return value + 1; }

// A host call of a tiny emulated routine, through a written jump: each
// outermost call drops the translated code first.
void BM_CallEmulatedFromHost(benchmark::State& state) {
  model::Console console;
  const ConsoleAddress add = place(console.memory(), {jr(ra), addu(v0, a0, a1)});
  const ConsoleAddress stub = place(console.memory(), {j(add), nop});
  for (auto _ : state) benchmark::DoNotOptimize(callCode(stub, 1u, 2u));
}
BENCHMARK(BM_CallEmulatedFromHost);

// A host function called through two written jumps (the controller read).
void BM_CallHostThroughJumps(benchmark::State& state) {
  model::Console console;
  const ConsoleAddress hook = place(console.memory(), {j(platform::codeAddressOf<&plusOne>()), nop});
  const ConsoleAddress stub = place(console.memory(), {j(hook), nop});
  for (auto _ : state) benchmark::DoNotOptimize(callCode(stub, 1u));
}
BENCHMARK(BM_CallHostThroughJumps);

// Emulated code calling a host function: the emulator stops, the function
// runs, the emulator goes on.
void BM_HostCallsFromEmulatedCode(benchmark::State& state) {
  model::Console console;
  const ConsoleAddress loop = place(console.memory(), {
      addiu(sp, sp, -16), sw(ra, 4, sp), sw(s0, 8, sp), move(s0, a0),
      jal(platform::codeAddressOf<&plusOne>()), addiu(s0, s0, -1),  // index 4: the loop
      bne(s0, zero, -3), nop,
      lw(s0, 8, sp), lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  constexpr u32 kCalls = 10'000;
  for (auto _ : state) benchmark::DoNotOptimize(callCode(loop, kCalls));
  state.counters["host calls/s"] =
      benchmark::Counter(static_cast<double>(kCalls) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostCallsFromEmulatedCode)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
