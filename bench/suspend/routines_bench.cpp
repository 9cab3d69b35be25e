// The real routine images on the model's emulated CPU, beside a reference pair
// built the same way with the usual encoder and decoder, over game-like
// memory and over memory holding real MIPS files. For each input and each
// codec: one full snapshot and one full restore, counted instruction by
// instruction, with the console's caches simulated over the same run, and the
// round trip checked byte for byte. Prints one table.
//
//   suspend_routines_bench [--inputs=mixed,code,...] [--no-caches] [--profile]
//
// --profile prints, per input, where our two routines spend their
// instructions: the most executed straight runs of code by start address
// (objdump -d of the routine's .elf in the build tree names them).
//
// Instructions per byte are per captured byte (36 MiB whatever the input).
// Seconds are estimates (console_cost_model.h); "save" adds the file's write
// after the wake-up, "load" the file's read before the suspend.
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/codec/game_memory.h"
#include "bench/codec/toolchain_memory.h"
#include "bench/suspend/console_cost_model.h"
#include "bench/suspend/usual_routine_images.h"
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/suspend_images.h"
#include "tests/engine/suspend/routines/routine_runner.h"

namespace {

using namespace ambervale;
using namespace ambervale::suspend;
using routines_test::RoutineRunner;

constexpr double kCapturedBytes = static_cast<double>(kBlock1SourceBytes + kBlock2SourceBytes);
// The console's Config (16 KiB caches), as the restore's walks read it.
constexpr u32 kConsoleConfig = (2u << 9) | (2u << 6);
// What the captured memory holds between the snapshot and the restore.
constexpr u8 kClobber = 0x5a;
// The goals, ours against the usual on the same input.
constexpr double kSnapshotGoal = 0.6;
constexpr double kRestoreGoal = 0.5;
constexpr double kSizeGoal = 1.01;
// Measuring processes at once: at most half the machine's cores, and no
// more than this on a large machine shared with others.
constexpr long kMostRunsAtOnce = 6;

struct Codec {
  const char* name;
  const u8* snapshot;
  u32 snapshotLength;
  const u8* restore;
  u32 restoreLength;
};

struct Input {
  std::string name;
  std::vector<u8> bytes;
  bool goal;  // one of the inputs the goals are set on
};

struct Result {
  u64 snapshotInstructions = 0;
  u64 restoreInstructions = 0;
  u32 imageBytes = 0;
  console_cost::Cost snapshot;
  console_cost::Cost restore;
};

// Instructions executed per straight run of code, by its start address.
class Profile : public model::Cpu::MemoryObserver {
 public:
  void fetched(ConsoleAddress address, u32 bytes) override { counts_[address] += bytes / 4; }
  void loaded(ConsoleAddress, u32) override {}
  void stored(ConsoleAddress, u32) override {}
  void print(const char* what) const {
    std::vector<std::pair<u64, ConsoleAddress>> runs;
    u64 total = 0;
    for (const auto& [address, count] : counts_) {
      runs.push_back({count, address});
      total += count;
    }
    std::sort(runs.rbegin(), runs.rend());
    std::printf("  %s: %.2f instructions a byte\n", what, static_cast<double>(total) / kCapturedBytes);
    for (std::size_t i = 0; i < runs.size() && i < kProfileRows; ++i) {
      std::printf("    0x%08x  %5.2f\n", runs[i].second, static_cast<double>(runs[i].first) / kCapturedBytes);
    }
  }

 private:
  static constexpr std::size_t kProfileRows = 24;
  std::map<ConsoleAddress, u64> counts_;
};

[[noreturn]] void failWith(const std::string& what) {
  std::fprintf(stderr, "suspend_routines_bench: %s\n", what.c_str());
  std::exit(1);
}

std::vector<u8> capturedNow(RoutineRunner& runner) {
  std::vector<u8> out = runner.captured(kBlock1Source, kBlock1SourceBytes);
  const std::vector<u8> two = runner.captured(kBlock2Source, kBlock2SourceBytes);
  out.insert(out.end(), two.begin(), two.end());
  return out;
}

Result measure(const Input& input, const Codec& codec, bool caches, bool profile = false) {
  Result r;
  RoutineRunner runner;
  model::Cpu& cpu = runner.console().cpu();
  cpu.setConfigRegister(kConsoleConfig);
  runner.fillWith(input.bytes);
  const std::vector<u8> before = capturedNow(runner);
  cpu.countInstructions(true);

  console_cost::CostObserver snapshotObserver;
  Profile snapshotProfile;
  if (caches) cpu.setMemoryObserver(&snapshotObserver);
  if (profile) cpu.setMemoryObserver(&snapshotProfile);
  cpu.resetInstructionCount();
  auto snapshot = RoutineRunner::callRegisters();
  runner.runSnapshot(snapshot, codec.snapshot, codec.snapshotLength);
  r.snapshotInstructions = cpu.instructionCount();
  r.snapshot = snapshotObserver.cost(r.snapshotInstructions);
  cpu.setMemoryObserver(nullptr);
  const ImageHeader& h = runner.header();
  if (h.magicA != kMagicA || h.magicB != kMagicB) {
    failWith(std::string(codec.name) + " snapshot abandoned the image of " + input.name);
  }
  r.imageBytes = h.block2Offset + h.block2Length;

  runner.fillWith(std::vector<u8>(4096, kClobber));
  console_cost::CostObserver restoreObserver;
  Profile restoreProfile;
  if (caches) cpu.setMemoryObserver(&restoreObserver);
  if (profile) cpu.setMemoryObserver(&restoreProfile);
  cpu.resetInstructionCount();
  auto restore = RoutineRunner::callRegisters();
  runner.runRestore(restore, codec.restore, codec.restoreLength);
  r.restoreInstructions = cpu.instructionCount();
  r.restore = restoreObserver.cost(r.restoreInstructions);
  cpu.setMemoryObserver(nullptr);
  if (!RoutineRunner::continuation().reached) {
    failWith(std::string(codec.name) + " restore did not reach its continuation on " + input.name);
  }
  if (capturedNow(runner) != before) {
    failWith(std::string(codec.name) + " restore did not bring " + input.name + " back byte for byte");
  }
  if (profile) {
    std::printf("%s, %s routines:\n", input.name.c_str(), codec.name);
    snapshotProfile.print("snapshot");
    restoreProfile.print("restore");
  }
  return r;
}

std::vector<Input> inputs(const std::string& wanted) {
  auto chosen = [&](const std::string& name) {
    return wanted.empty() || ("," + wanted + ",").find("," + name + ",") != std::string::npos;
  };
  std::vector<Input> out;
  using game_memory::Kind;
  for (Kind kind : {Kind::Mixed, Kind::Code, Kind::Data}) {
    if (chosen(game_memory::nameOf(kind))) out.push_back({game_memory::nameOf(kind), game_memory::generate(kind), true});
  }
  if (chosen("mips_files")) {
    toolchain_memory::Memory real = toolchain_memory::build();
    if (real.bytes.empty()) {
      std::printf("mips_files: skipped (%s)\n", real.missing.c_str());
    } else {
      std::printf("mips_files: %zu files of the cross toolchain, %zu bytes, padded with game memory\n",
                  real.fileCount, real.fileBytes);
      out.push_back({"mips_files", std::move(real.bytes), true});
    }
  }
  // Incompressible memory is left out: the usual encoder has no bound and
  // would write past the snapshot area.
  for (Kind kind : {Kind::ZeroHeavy, Kind::Texture16}) {
    if (chosen(game_memory::nameOf(kind))) out.push_back({game_memory::nameOf(kind), game_memory::generate(kind), false});
  }
  return out;
}

// Every (input, codec) run in a process of its own, a few at a time: each
// has its own console and emulator, and the memory observer makes a run
// slow. Children write their Result to a pipe.
void runAll(const std::vector<Input>& all, const Codec (&codecs)[2], bool caches, std::vector<Result>& results) {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t parallel = static_cast<std::size_t>(std::clamp(cores / 2, 1L, kMostRunsAtOnce));
  struct Running {
    pid_t pid;
    int pipe;
    std::size_t slot;
  };
  std::vector<Running> running;
  auto finishOne = [&] {
    int status = 0;
    const pid_t pid = wait(&status);
    auto it = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.pid == pid; });
    if (it == running.end()) failWith("lost a measuring process");
    Result r;
    const bool whole = read(it->pipe, &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(it->pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !whole) std::exit(1);  // the child said why
    results[it->slot] = r;
    running.erase(it);
  };
  std::fflush(stdout);
  for (std::size_t slot = 0; slot < results.size(); ++slot) {
    if (running.size() == parallel) finishOne();
    int ends[2];
    if (pipe(ends) != 0) failWith("cannot make a pipe");
    const pid_t pid = fork();
    if (pid < 0) failWith("cannot start a measuring process");
    if (pid == 0) {
      close(ends[0]);
      const Result r = measure(all[slot / 2], codecs[slot % 2], caches);
      const bool whole = write(ends[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
      _exit(whole ? 0 : 1);
    }
    close(ends[1]);
    running.push_back({pid, ends[0], slot});
  }
  while (!running.empty()) finishOne();
}

double perByte(u64 instructions) { return static_cast<double>(instructions) / kCapturedBytes; }

void printRow(const char* input, const char* codec, const Result& r, bool caches) {
  const double write = r.imageBytes / console_cost::kStickWriteBytesPerSecond;
  const double read = r.imageBytes / console_cost::kStickReadBytesPerSecond;
  std::printf("| %s | %s | %.2f | %.2f | %u |", input, codec, perByte(r.snapshotInstructions),
              perByte(r.restoreInstructions), r.imageBytes);
  if (caches) {
    std::printf(" %.2f | %.2f | %.2f | %.2f |", r.snapshot.seconds(), r.restore.seconds(),
                r.snapshot.seconds() + write, read + r.restore.seconds());
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string wanted;
  bool caches = true;
  bool profile = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--inputs=", 9) == 0) {
      wanted = argv[i] + 9;
    } else if (std::strcmp(argv[i], "--no-caches") == 0) {
      caches = false;
    } else if (std::strcmp(argv[i], "--profile") == 0) {
      profile = true;
      caches = false;
    } else {
      std::fprintf(stderr, "suspend_routines_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  const Codec codecs[] = {
      {"ours", kSnapshotRoutineImage, kSnapshotRoutineLength, kRestoreRoutineImage, kRestoreRoutineLength},
      {"usual", usual_routines::kSnapshotRoutineImage, usual_routines::kSnapshotRoutineLength,
       usual_routines::kRestoreRoutineImage, usual_routines::kRestoreRoutineLength},
  };
  std::printf("routine images: ours %u + %u bytes, usual %u + %u bytes (snapshot + restore)\n",
              kSnapshotRoutineLength, kRestoreRoutineLength, usual_routines::kSnapshotRoutineLength,
              usual_routines::kRestoreRoutineLength);
  if (caches) {
    std::printf("cost model: %.0f MHz, %u KiB %u-way I and D caches of %u-byte lines, %llu clocks a line "
                "fill, %llu a dirty write-back; memory stick %.1f MB/s write, %.1f MB/s read\n",
                console_cost::kClockHz / 1e6, console_cost::kCacheBytes / 1024, console_cost::kCacheWays,
                console_cost::kLineBytes, static_cast<unsigned long long>(console_cost::kLineFillClocks),
                static_cast<unsigned long long>(console_cost::kWriteBackClocks),
                console_cost::kStickWriteBytesPerSecond / 1e6, console_cost::kStickReadBytesPerSecond / 1e6);
  }
  std::vector<Input> all = inputs(wanted);
  std::printf("\n| input | codec | snapshot instr/B | restore instr/B | image bytes |%s\n",
              caches ? " snapshot s | restore s | save s | load s |" : "");
  std::printf("|---|---|---|---|---|%s\n", caches ? "---|---|---|---|" : "");
  std::string ratios;
  bool met = true;
  std::vector<Result> results(all.size() * 2);
  if (profile) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      results[2 * i] = measure(all[i], codecs[0], caches, true);
      results[2 * i + 1] = measure(all[i], codecs[1], caches);
    }
  } else {
    runAll(all, codecs, caches, results);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Input& input = all[i];
    const Result& ours = results[2 * i];
    const Result& usual = results[2 * i + 1];
    printRow(input.name.c_str(), "ours", ours, caches);
    printRow("", "usual", usual, caches);
    std::fflush(stdout);
    const double snapshot = static_cast<double>(ours.snapshotInstructions) / usual.snapshotInstructions;
    const double restore = static_cast<double>(ours.restoreInstructions) / usual.restoreInstructions;
    const double size = static_cast<double>(ours.imageBytes) / usual.imageBytes;
    const bool here = snapshot <= kSnapshotGoal && restore <= kRestoreGoal && size <= kSizeGoal;
    if (input.goal) met = met && here;
    char line[256];
    std::snprintf(line, sizeof line, "%s: snapshot %.3f, restore %.3f, image %.4f%s\n", input.name.c_str(),
                  snapshot, restore, size, input.goal ? (here ? "  (goals met)" : "  (GOALS MISSED)") : "");
    ratios += line;
  }
  std::printf("\nours / usual (goals: snapshot <= %.1f, restore <= %.1f, image <= %.2f):\n%s", kSnapshotGoal,
              kRestoreGoal, kSizeGoal, ratios.c_str());
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
