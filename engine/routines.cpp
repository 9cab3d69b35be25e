// Running the suspend-time routines: each is copied into its window in video
// memory only for the moment it runs, since the memory it reads and
// overwrites holds the engine itself. The window's old contents are not lost
// for good: the console's suspend has copied video memory aside before the
// hooked function runs and puts the copy back at the resume.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/suspend/suspend_images.h"
#include "platform/address.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

// The room of the request under way reaches the routine as two words.
void handOverRoom() {
  u32* words = platform::toPointer<u32>(suspend::kRoutineRoomWords);
  words[0] = suspend::kRoutineRoomMarker;
  words[1] = engineState().staging.room;
}

void placeRoutine(const u8* image, u32 length) {
  u8* window = platform::toPointer<u8>(suspend::kRoutineWindow);
  memset(window, 0, suspend::kRoutineWindowSize);
  memcpy(window, image, length);
}

}  // namespace

void RunSnapshotRoutine() {
  placeRoutine(suspend::kSnapshotRoutineImage, suspend::kSnapshotRoutineLength);
  handOverRoom();
  // Set before the image is taken, so that every image holds it set: the
  // resume after a restore then knows a routine ran.
  engineState().routineRan = 1;
  FlushCaches();
  platform::callCode(suspend::kRoutineWindow);
  FlushCaches();
}

void PlaceRestoreRoutine() {
  placeRoutine(suspend::kRestoreRoutineImage, suspend::kRestoreRoutineLength);
  handOverRoom();
  FlushCaches();
}

void RunRestoreRoutine() {
  PlaceRestoreRoutine();
  platform::callCode(suspend::kRoutineWindow);
#if defined(AMBERVALE_CONSOLE)
  // The routine goes on in the restored system and never comes back.
  for (;;) {
  }
#endif
  // The model's restore entry does not come through here
  // (engine/host/save_trampoline.cpp).
}

}  // namespace ambervale
