// Compression and expansion speed of the block codec on 36 MiB of game-like
// memory, beside memcpy of the same bytes and beside the usual-habits encoder
// and decoder, all in one run. Rates are MB/s of source bytes (bytes_per_second);
// the `ratio` counter is block bytes / source bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/codec/game_memory.h"
#include "bench/codec/toolchain_memory.h"
#include "bench/codec/usual_fastlz.h"
#include "engine/suspend/block_codec.h"

namespace {

namespace codec = ambervale::codec;
using game_memory::Kind;
using Bytes = std::vector<std::uint8_t>;

// Filled once by corpus() and handed to the benchmarks as a const reference, so every round of
// every benchmark on an input works from the same three byte strings.
struct Corpus {
  Bytes source;
  Bytes ours;   // our block
  Bytes usual;  // the usual encoder's block
};

// The codec interfaces take lengths as int. The 36 MiB inputs are 37,748,736 bytes, far below the
// int limit; an input of 2 GiB or more would not survive this cast.
int size(const Bytes& b) { return static_cast<int>(b.size()); }

// Ends the whole process with status 1 instead of skipping one benchmark, so no rate is printed
// for an input whose blocks do not expand back.
void require(bool ok, const char* what, const std::string& input) {
  if (!ok) {
    std::fprintf(stderr, "codec_bench: %s failed on %s\n", what, input.c_str());
    std::exit(1);
  }
}

// The inputs: every kind of game memory, and memory holding the real MIPS
// files of the cross toolchain (when this machine has them).
struct Input {
  std::string name;
  std::vector<std::uint8_t> (*make)(Kind kind);
  Kind kind;
};

// The wrapper is needed because generate() has two more parameters with defaults, and a function
// pointer of type `make` cannot carry default arguments.
std::vector<std::uint8_t> gameMemory(Kind kind) { return game_memory::generate(kind); }
std::vector<std::uint8_t> toolchainMemory(Kind) { return toolchain_memory::build().bytes; }

// Built once per input, with both blocks checked to expand back by both
// expanders before anything is timed.
const Corpus& corpus(const Input& input) {
  // The key is the input's name alone: two inputs with the same name would share the corpus of
  // whichever was asked for first.
  static std::map<std::string, std::unique_ptr<Corpus>> cache;
  auto& slot = cache[input.name];
  // The first benchmark to run on an input pays for building it. Each benchmark calls corpus()
  // before its timing loop, so this work stays out of the rates.
  if (!slot) {
    slot = std::make_unique<Corpus>();
    Corpus& c = *slot;
    c.source = input.make(input.kind);
    // Worst-case size for the block. Both encoders write into a buffer of this size, so the usual
    // encoder must stay within the same bound; the second resize then cuts each buffer to the
    // length returned.
    const int bound = codec::fastlz_bound(size(c.source));
    c.ours.resize(static_cast<std::size_t>(bound));
    c.ours.resize(static_cast<std::size_t>(
        codec::fastlz_compress_level(1, c.source.data(), size(c.source), c.ours.data())));
    c.usual.resize(static_cast<std::size_t>(bound));
    c.usual.resize(static_cast<std::size_t>(usual_fastlz::compress(c.source.data(), size(c.source), c.usual.data())));
    Bytes out(c.source.size());
    for (const Bytes* block : {&c.ours, &c.usual}) {
      // Refilled before each expansion, so that neither the bytes left by the previous expander
      // nor fresh zeros can pass for correct output.
      std::fill(out.begin(), out.end(), 0x5a);
      require(codec::fastlz_decompress(block->data(), size(*block), out.data(), size(out)) == size(out) &&
                  out == c.source,
              "our expander", input.name);
      std::fill(out.begin(), out.end(), 0x5a);
      require(usual_fastlz::decompress(block->data(), size(*block), out.data(), size(out)) == size(out) &&
                  out == c.source,
              "the usual expander", input.name);
    }
  }
  return *slot;
}

// Counts source bytes for compressing, expanding and copying alike, which makes the rates
// comparable. A block of 9 MiB from 36 MiB of source gives a ratio of 0.25.
void finish(benchmark::State& state, const Corpus& c, std::size_t blockBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.source.size()));
  state.counters["ratio"] = static_cast<double>(blockBytes) / static_cast<double>(c.source.size());
}

void compressOurs(benchmark::State& state, const Input& kind) {
  const Corpus& c = corpus(kind);
  // Allocated and zeroed outside the loop, so the cost of first touching the pages is not timed.
  Bytes out(static_cast<std::size_t>(codec::fastlz_bound(size(c.source))));
  int length = 0;
  for (auto _ : state) {
    length = codec::fastlz_compress_level(1, c.source.data(), size(c.source), out.data());
    // The loop never looks at the output, so these two calls keep the compiler from treating the
    // work as dead.
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  finish(state, c, static_cast<std::size_t>(length));
}

void compressUsual(benchmark::State& state, const Input& kind) {
  const Corpus& c = corpus(kind);
  Bytes out(static_cast<std::size_t>(codec::fastlz_bound(size(c.source))));
  int length = 0;
  for (auto _ : state) {
    length = usual_fastlz::compress(c.source.data(), size(c.source), out.data());
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  finish(state, c, static_cast<std::size_t>(length));
}

// The flag picks whose block is expanded. Running the same expander on the usual encoder's blocks
// separates the speed of the expander from the shape of the blocks it is given.
template <bool OursBlock>
void expandOurs(benchmark::State& state, const Input& kind) {
  const Corpus& c = corpus(kind);
  const Bytes& block = OursBlock ? c.ours : c.usual;
  Bytes out(c.source.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::fastlz_decompress(block.data(), size(block), out.data(), size(out)));
    benchmark::ClobberMemory();
  }
  finish(state, c, block.size());
}

void expandUsual(benchmark::State& state, const Input& kind) {
  const Corpus& c = corpus(kind);
  Bytes out(c.source.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(usual_fastlz::decompress(c.usual.data(), size(c.usual), out.data(), size(out)));
    benchmark::ClobberMemory();
  }
  finish(state, c, c.usual.size());
}

void copyMemcpy(benchmark::State& state, const Input& kind) {
  const Corpus& c = corpus(kind);
  Bytes out(c.source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), c.source.data(), c.source.size());
    benchmark::ClobberMemory();
  }
  finish(state, c, c.source.size());
}

void registerAll() {
  struct Entry {
    const char* name;
    void (*run)(benchmark::State&, const Input&);
  };
  static constexpr Entry kEntries[] = {
      {"compress/ours", compressOurs},
      {"compress/usual", compressUsual},
      {"expand/ours", expandOurs<true>},
      {"expand/usual", expandUsual},
      {"expand/ours_on_usual_blocks", expandOurs<false>},
      {"memcpy", copyMemcpy},
  };
  static std::vector<Input> inputs;
  for (const Kind kind : game_memory::kAllKinds) {
    inputs.push_back({game_memory::nameOf(kind), gameMemory, kind});
  }
  // Built here only to learn whether any files exist. These bytes are dropped after the if
  // statement, and corpus() builds them again when a benchmark needs them.
  if (const toolchain_memory::Memory real = toolchain_memory::build(); real.bytes.empty()) {
    std::printf("mips_files: skipped (%s)\n", real.missing.c_str());
  } else {
    // The kind is a filler, since toolchainMemory() ignores its argument.
    inputs.push_back({"mips_files", toolchainMemory, Kind::Mixed});
  }
  for (const Input& input : inputs) {
    for (const Entry& entry : kEntries) {
      const std::string name = std::string(entry.name) + "/" + input.name;
      benchmark::RegisterBenchmark(name.c_str(), entry.run, input)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks must be registered before RunSpecifiedBenchmarks(). The toolchain files are
  // therefore read on each start, even when a filter leaves them out.
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
