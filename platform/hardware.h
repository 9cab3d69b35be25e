// Reads of the console's hardware registers. On the console a plain volatile
// load; on the host the model answers, so that a register's changes over time
// can be scripted.
#pragma once
#include "platform/types.h"

namespace platform {

#if defined(AMBERVALE_CONSOLE)
inline u32 readHardwareRegister(ConsoleAddress address) {
  return *reinterpret_cast<volatile u32*>(address);
}
#else
u32 readHardwareRegister(ConsoleAddress address);
#endif

}  // namespace platform
