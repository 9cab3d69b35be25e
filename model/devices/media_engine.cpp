#include "model/devices/media_engine.h"

#include <cstring>

#include "model/console.h"
#include "model/kernel/driver_event_handler.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/suspend_events.h"
#include "platform/address.h"
#include "platform/records.h"

namespace model {
namespace {

// Its program: the first bytes of its memory, loaded at start.
constexpr u32 kProgramBytes = 0x00040000;
// Word 0 marks a loaded program; word 1 counts the work steps done.
constexpr u32 kProgramMagic = 0x4d45504b;  // "KPEM"
constexpr u32 kStepCounterOffset = 4;
// Each step decodes one 1 KiB block into the ring above the program.
constexpr u32 kBlockBytes = 0x400;
constexpr u32 kRingBlocks = (MediaEngine::kMemorySize - kProgramBytes) / kBlockBytes;

u32 word(const std::vector<u8>& bytes, u32 offset) {
  u32 value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}
void setWord(std::vector<u8>& bytes, u32 offset, u32 value) { std::memcpy(bytes.data() + offset, &value, 4); }

// The answer of a handler that holds the suspend's phase-1 loop up.
constexpr s32 kBusyAnswer = -1;

u32 mediaEngineEventHandler(u32 event, u32, u32, u32) {
  MediaEngine& engine = Console::current().mediaEngine();
  if (event == suspend_event::kPhase1Busy && engine.busy()) {
    // The suspend waits for the work in hand; the loop asks again next round.
    return static_cast<u32>(kBusyAnswer);
  }
  if (event == suspend_event::kSaveGraphicsAndMediaEngine) {
    engine.saveAndHalt();
  } else if (event == suspend_event::kRestoreVideoAndMediaEngine) {
    engine.reboot();
  }
  return 0;
}

}  // namespace

MediaEngine::MediaEngine(Console& console) : console_(console), memory_(kMemorySize, 0) {
  Memory& memory = console_.memory();
  startedWord_ = memory.reserve(4, 4, "media engine driver state");
  registerDriverEventHandler(console_, "me_suspend", platform::codeAddressOf<&mediaEngineEventHandler>());
}

MediaEngine::~MediaEngine() = default;

// The first model has no upper memory; where it keeps the Media Engine's
// memory instead is not modelled: there it simply survives.
bool MediaEngine::hasSaveArea() const { return console_.config().modelNumber != 0; }

void MediaEngine::keepBusyUntil(u64 time) { busyUntil_ = time; }

bool MediaEngine::busy() const { return console_.scheduler().now() < busyUntil_; }

bool MediaEngine::started() { return console_.memory().read32(startedWord_) != 0; }

void MediaEngine::start() {
  if (started()) return;
  console_.memory().write32(startedWord_, 1);
  u32 seed = 0x2545f491u;
  for (u32 offset = 0; offset < kProgramBytes; offset += 4) {
    seed = seed * 1664525u + 1013904223u;
    setWord(memory_, offset, seed);
  }
  setWord(memory_, 0, kProgramMagic);
  setWord(memory_, kStepCounterOffset, 0);
  doneUntil_ = console_.now();
  halted_ = false;
}

void MediaEngine::catchUp() {
  if (!started() || halted_) return;
  const u64 now = console_.now();
  while (doneUntil_ + kWorkStepUs <= now) {
    doneUntil_ += kWorkStepUs;
    const u32 step = word(memory_, kStepCounterOffset) + 1;
    setWord(memory_, kStepCounterOffset, step);
    const u32 block = kProgramBytes + (step % kRingBlocks) * kBlockBytes;
    for (u32 i = 0; i < kBlockBytes; i += 4) setWord(memory_, block + i, (step * 0x9e3779b9u) ^ i);
  }
}

const std::vector<u8>& MediaEngine::memory() {
  catchUp();
  return memory_;
}

u32 MediaEngine::workSteps() { return word(memory(), kStepCounterOffset); }

void MediaEngine::saveAndHalt() {
  if (!started()) return;
  catchUp();
  if (hasSaveArea()) std::memcpy(console_.memory().bytes(kSaveArea, kMemorySize), memory_.data(), kMemorySize);
  halted_ = true;
}

void MediaEngine::reboot() {
  if (!started()) return;
  if (hasSaveArea()) std::memcpy(memory_.data(), console_.memory().bytes(kSaveArea, kMemorySize), kMemorySize);
  doneUntil_ = console_.now();
  halted_ = false;
}

}  // namespace model
