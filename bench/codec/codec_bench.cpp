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
#include "bench/codec/usual_fastlz.h"
#include "engine/suspend/block_codec.h"

namespace {

namespace codec = ambervale::codec;
using game_memory::Kind;
using Bytes = std::vector<std::uint8_t>;

// One kind's test data, held for the whole run. Both blocks are cut down to the length their
// encoder returned, so the size of a block vector is the block's true length.
struct Corpus {
  Bytes source;
  Bytes ours;   // our block
  Bytes usual;  // the usual encoder's block
};

// The codec calls take int lengths; the default 36 MiB source (37,748,736 bytes) fits.
int size(const Bytes& b) { return static_cast<int>(b.size()); }

// Ends the whole process on a failed round trip, since a rate measured on a block that does not
// expand back would mean nothing.
void require(bool ok, const char* what, Kind kind) {
  if (!ok) {
    std::fprintf(stderr, "codec_bench: %s failed on %s\n", what, game_memory::nameOf(kind).c_str());
    std::exit(1);
  }
}

// Built once per kind, with both blocks checked to expand back by both
// expanders before anything is timed.
const Corpus& corpus(Kind kind) {
  // The entries are held through pointers and are not erased, so a returned reference stays valid
  // while other kinds are added. A null slot means that the kind has not been built yet.
  static std::map<Kind, std::unique_ptr<Corpus>> cache;
  auto& slot = cache[kind];
  if (!slot) {
    slot = std::make_unique<Corpus>();
    Corpus& c = *slot;
    c.source = game_memory::generate(kind);
    // One worst-case bound sizes both encoders' buffers. Each encoder writes into the full buffer
    // first, and the second resize then trims it to the returned length.
    const int bound = codec::fastlz_bound(size(c.source));
    c.ours.resize(static_cast<std::size_t>(bound));
    c.ours.resize(static_cast<std::size_t>(
        codec::fastlz_compress_level(1, c.source.data(), size(c.source), c.ours.data())));
    c.usual.resize(static_cast<std::size_t>(bound));
    c.usual.resize(static_cast<std::size_t>(usual_fastlz::compress(c.source.data(), size(c.source), c.usual.data())));
    Bytes out(c.source.size());
    for (const Bytes* block : {&c.ours, &c.usual}) {
      // Overwrites what the previous expander left. Without this, an expander that returned the
      // right length but wrote nothing would pass on the earlier correct bytes.
      std::fill(out.begin(), out.end(), 0x5a);
      require(codec::fastlz_decompress(block->data(), size(*block), out.data(), size(out)) == size(out) &&
                  out == c.source,
              "our expander", kind);
      std::fill(out.begin(), out.end(), 0x5a);
      require(usual_fastlz::decompress(block->data(), size(*block), out.data(), size(out)) == size(out) &&
                  out == c.source,
              "the usual expander", kind);
    }
  }
  return *slot;
}

// Counts source bytes for expansion too, so compress, expand and memcpy rates compare directly. A
// 9 MiB block from a 36 MiB source gives a ratio of 0.25.
void finish(benchmark::State& state, const Corpus& c, std::size_t blockBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.source.size()));
  state.counters["ratio"] = static_cast<double>(blockBytes) / static_cast<double>(c.source.size());
}

// The corpus and the output buffer are made before the loop, so generating, checking and
// allocating stay out of the timing. The length from the last pass supplies the ratio.
void compressOurs(benchmark::State& state, Kind kind) {
  const Corpus& c = corpus(kind);
  Bytes out(static_cast<std::size_t>(codec::fastlz_bound(size(c.source))));
  int length = 0;
  for (auto _ : state) {
    length = codec::fastlz_compress_level(1, c.source.data(), size(c.source), out.data());
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  finish(state, c, static_cast<std::size_t>(length));
}

void compressUsual(benchmark::State& state, Kind kind) {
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

// Runs our expander on either encoder's block. Comparing the two instantiations shows how much the
// speed depends on the block's make-up, and expandOurs<false> against expandUsual compares the
// expanders on identical input.
template <bool OursBlock>
void expandOurs(benchmark::State& state, Kind kind) {
  const Corpus& c = corpus(kind);
  const Bytes& block = OursBlock ? c.ours : c.usual;
  Bytes out(c.source.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::fastlz_decompress(block.data(), size(block), out.data(), size(out)));
    benchmark::ClobberMemory();
  }
  finish(state, c, block.size());
}

void expandUsual(benchmark::State& state, Kind kind) {
  const Corpus& c = corpus(kind);
  Bytes out(c.source.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(usual_fastlz::decompress(c.usual.data(), size(c.usual), out.data(), size(out)));
    benchmark::ClobberMemory();
  }
  finish(state, c, c.usual.size());
}

void copyMemcpy(benchmark::State& state, Kind kind) {
  const Corpus& c = corpus(kind);
  Bytes out(c.source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), c.source.data(), c.source.size());
    benchmark::ClobberMemory();
  }
  // Passing the source size as the block size makes the ratio 1.0.
  finish(state, c, c.source.size());
}

// Registers six routines for each of six kinds, with names such as "expand/ours/zero_heavy".
// Nothing is generated here: a corpus is built when the first benchmark of its kind runs, so a
// name filter also saves building the kinds it leaves out.
void registerAll() {
  struct Entry {
    const char* name;
    void (*run)(benchmark::State&, Kind);
  };
  static constexpr Entry kEntries[] = {
      {"compress/ours", compressOurs},
      {"compress/usual", compressUsual},
      {"expand/ours", expandOurs<true>},
      {"expand/usual", expandUsual},
      {"expand/ours_on_usual_blocks", expandOurs<false>},
      {"memcpy", copyMemcpy},
  };
  for (const Kind kind : game_memory::kAllKinds) {
    for (const Entry& entry : kEntries) {
      const std::string name = std::string(entry.name) + "/" + game_memory::nameOf(kind);
      // The kind is bound as the extra argument of the run function. Real time makes the rates
      // follow the wall clock instead of CPU time.
      benchmark::RegisterBenchmark(name.c_str(), entry.run, kind)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  // Takes the library's own flags out of argv, so whatever is left afterwards is unknown and ends
  // the program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
