/*
 * Builds a handler record inside simulated memory and hands it to the power service. The name is
 * written first because the record stores its address, and the fields are filled before
 * registerHandler gets the record as a host pointer.
 */
#include "model/kernel/driver_event_handler.h"

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/suspend_events.h"
#include "platform/records.h"

namespace model {

// Handler names are short words such as "ge_suspend".
constexpr u32 kHandlerNameBytes = 16;

void registerDriverEventHandler(Console& console, const char* name, ConsoleAddress handlerCode) {
  Memory& memory = console.memory();
  // The name and its terminator must fit these 16 bytes; "ge_suspend" takes 11.
  const ConsoleAddress nameAddress = memory.reserve(kHandlerNameBytes, 4, "driver event handler name");
  memory.writeString(nameAddress, name);
  const ConsoleAddress record = memory.reserve(sizeof(platform::SysEventHandler), 4, "driver event handler");
  auto* handler = reinterpret_cast<platform::SysEventHandler*>(memory.bytes(record, sizeof(platform::SysEventHandler)));
  handler->size = sizeof(platform::SysEventHandler);
  handler->name = nameAddress;
  handler->typeMask = suspend_event::kDriverTypeMask;
  handler->handler = handlerCode;
  console.power().registerHandler(handler);
}

}  // namespace model
