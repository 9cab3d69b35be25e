// The RestoreRoutine image's C++ entry, called by restore_entry.S.
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/routine_mains.h"

void restoreRoutineMain() {
  ambervale::suspend::restoreStateImage(ambervale::suspend::consoleImageMemory());
}
