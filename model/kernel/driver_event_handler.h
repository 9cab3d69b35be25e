// A console driver's system-event handler, registered as the drivers do it:
// its record and its name in kernel memory, with the drivers' type mask, so
// the power service calls it for every event of a suspend and a resume.
#pragma once
#include "platform/types.h"

namespace model {

class Console;

void registerDriverEventHandler(Console& console, const char* name, ConsoleAddress handlerCode);

}  // namespace model
