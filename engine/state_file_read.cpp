// Reading a state file for a load: one pass looks at the file's length,
// reads its header, judges where the image may go and where it was made,
// claims the room and reads the image through the same descriptor. Whatever
// call of the pass fails or comes back short, no image is accepted without
// every judgement of the pass, and the image accepted is the one judged.
#include "engine/engine_state.h"
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/slot_recovery.h"
#include "engine/staging.h"
#include "engine/state_files.h"
#include "stick/state_image_check.h"
#include "stick/state_outcome.h"
#include "stick/state_warnings.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

// A pass cut short by a call that failed is made once more: a stick that
// refuses one call must not decide the refusal (a state of another console
// is told as such whichever call failed first).
constexpr u32 kPasses = 2;

struct Pass {
  s32 refusal;   // 0: the image is in the snapshot area, the claim held
  bool retry;    // refused for a call that failed, not for what the file holds
};

Pass refusedForCall(s32 refusal) { return {refusal, true}; }
Pass refusedForFile(s32 refusal) { return {refusal, false}; }

bool sameBytes(const void* a, const void* b, u32 count) {
  const u8* x = static_cast<const u8*>(a);
  const u8* y = static_cast<const u8*>(b);
  for (u32 i = 0; i < count; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

Pass readImage(SceUID fd, const StateImage& header, u32 length) {
  if (sceIoLseek(fd, 0, platform::kIoSeekSet) != 0) return refusedForCall(kOutcomeDamagedStateFile);
  // Never more than the room claimed for it: past it others keep their memory.
  if (length > engineState().staging.room) return refusedForFile(kOutcomeDamagedStateFile);
  void* area = platform::toPointer<void>(kSnapshotArea);
  const s32 got = sceIoRead(fd, area, length);
  if (got != static_cast<s32>(length)) return refusedForCall(kOutcomeDamagedStateFile);
  // What was judged is what will be expanded.
  if (!sameBytes(area, &header, sizeof header)) return refusedForCall(kOutcomeDamagedStateFile);
  return imageReadIsLoadable(got) ? Pass{0, false} : refusedForFile(kOutcomeDamagedStateFile);
}

Pass readPass(const char* path) {
  // The slot's files are its own: an exchange or a save cut short is
  // finished first.
  if (slotfiles::recoverSlotAndExchange(path, false) == slotfiles::SlotRecovery::kStuck) {
    return refusedForCall(kOutcomeNoStateFile);
  }
  platform::IoStat stat{};
  const s32 looked = sceIoGetstat(path, &stat);
  if (looked == slotfiles::kNoSuchFile) return refusedForFile(kOutcomeNoStateFile);
  if (looked < 0) return refusedForCall(kOutcomeNoStateFile);
  // Longer than any load can take: it cannot be this engine's.
  if (stat.size >= 0 && !fitsOneLoad(static_cast<u64>(stat.size))) return refusedForFile(kOutcomeDamagedStateFile);
  if (stat.size < static_cast<SceOff>(sizeof(StateImage))) return refusedForFile(kOutcomeDamagedStateFile);
  const u32 length = static_cast<u32>(stat.size);

  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd == slotfiles::kNoSuchFile) return refusedForFile(kOutcomeNoStateFile);
  if (fd <= 0) return refusedForCall(kOutcomeNoStateFile);
  StateImage header;
  Pass pass{};
  if (sceIoRead(fd, &header, sizeof header) != static_cast<s32>(sizeof header)) {
    pass = refusedForCall(kOutcomeDamagedStateFile);
  } else {
    // Where the image may go, and whether it was made on this console: first,
    // since a state of another system version also fails the file's own
    // check of its saved words, and the player is best told why.
    pass.refusal = prepareLoadStaging(header, length);
    if (pass.refusal == 0) {
      const ImageProblem problem = checkStateHeader(header, length, engineState().hookContinuation);
      if (problem == ImageProblem::kNoSavedStack) {
        const StateWarning warning = stateWarning(kOutcomeEarlierEngine);
        reportRefusal(kOutcomeEarlierEngine, warning.cause, warning.change);
        pass = refusedForFile(kOutcomeEarlierEngine);
      } else if (problem != ImageProblem::kNone) {
        pass = refusedForFile(kOutcomeDamagedStateFile);
      }
    }
    if (pass.refusal == 0) pass = readImage(fd, header, length);
    if (pass.refusal != 0) releaseStaging();
  }
  sceIoClose(fd);
  return pass;
}

}  // namespace

s32 readStateFileForLoad(const char* path) {
  Pass pass{};
  for (u32 i = 0; i < kPasses; ++i) {
    pass = readPass(path);
    if (!pass.retry) break;
  }
  return pass.refusal;
}

}  // namespace ambervale
