// The real routine images on the model's emulated CPU, one full snapshot and
// one full restore per kind of memory, counted instruction by instruction.
// Counters: instructions per captured byte (36 MiB per run, whatever the
// kind), and for the snapshot the image's length per captured byte. Wall
// times say little here: the emulator pays a TLB refill per store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/codec/game_memory.h"
#include "engine/suspend/console_image_memory.h"
#include "tests/engine/suspend/routines/routine_runner.h"

namespace {

using namespace ambervale;
using namespace ambervale::suspend;
using routines_test::RoutineRunner;

constexpr double kCapturedBytes = static_cast<double>(kBlock1SourceBytes + kBlock2SourceBytes);

// The console's Config (16 KiB caches), as the restore's walks read it.
constexpr u32 kConsoleConfig = (2u << 9) | (2u << 6);

void BM_Routines(benchmark::State& state) {
  const auto kind = static_cast<game_memory::Kind>(state.range(0));
  state.SetLabel(game_memory::nameOf(kind));
  const std::vector<u8> memory = game_memory::generate(kind);
  for (auto _ : state) {
    RoutineRunner runner;
    runner.console().cpu().setConfigRegister(kConsoleConfig);
    runner.fillWith(memory);
    model::Cpu& cpu = runner.console().cpu();
    cpu.countInstructions(true);

    cpu.resetInstructionCount();
    auto snapshot = RoutineRunner::callRegisters();
    runner.runSnapshot(snapshot);
    const u64 snapshotInstructions = cpu.instructionCount();
    const ImageHeader& h = runner.header();
    const bool complete = h.magicA == kMagicA && h.magicB == kMagicB;

    u64 restoreInstructions = 0;
    if (complete) {
      runner.fillWith(std::vector<u8>(4096, 0x5a));
      cpu.resetInstructionCount();
      auto restore = RoutineRunner::callRegisters();
      runner.runRestore(restore);
      restoreInstructions = cpu.instructionCount();
      if (!RoutineRunner::continuation().reached) {
        std::fprintf(stderr, "routines_bench: the restore did not reach its continuation\n");
        std::exit(1);
      }
    }
    state.counters["snapshot_insn_per_byte"] = static_cast<double>(snapshotInstructions) / kCapturedBytes;
    state.counters["restore_insn_per_byte"] = static_cast<double>(restoreInstructions) / kCapturedBytes;
    state.counters["image_ratio"] =
        complete ? static_cast<double>(h.block2Offset + h.block2Length) / kCapturedBytes : 0.0;
    state.counters["complete"] = complete ? 1 : 0;
  }
}

void allKinds(benchmark::internal::Benchmark* b) {
  for (game_memory::Kind kind : game_memory::kAllKinds) {
    b->Arg(static_cast<int>(kind));
  }
}

BENCHMARK(BM_Routines)->Apply(allKinds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
