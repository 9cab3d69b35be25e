// Finding the two places the engine patches: the power service's hookable
// function and the impose driver's controller-read stub. Both are found by
// scanning for fixed instruction words and by library name and NID, never by
// a fixed address.
#pragma once
#include "platform/types.h"

namespace ambervale {

// The hookable function's first instruction, or 0 when there is none.
ConsoleAddress FindPowerHookSite();

// The importer's stub for `library` whose jump reaches the function the
// exporter exports as (exportLibrary, nid); 0 when there is none.
ConsoleAddress FindImportStub(const char* exporter, const char* exportLibrary, u32 nid,
                              const char* importer, const char* library);

// The scan over one module's code, for tests: from `text` over `size` bytes.
ConsoleAddress scanForPowerHookSite(ConsoleAddress text, u32 size);

}  // namespace ambervale
