// The SnapshotRoutine image's C++ entry, called by snapshot_entry.S.
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/routine_mains.h"

void snapshotRoutineMain() {
  // Nothing could hear the result: an abandoned image says so by its missing
  // magic words.
  ambervale::suspend::buildStateImage(ambervale::suspend::consoleImageMemory());
}
