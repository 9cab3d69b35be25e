// After the engine's restore routine has put a saved moment back into memory,
// the kernel's records there are the truth: every host structure that caches
// them is rebuilt from memory here, before the resume goes on. The power
// service calls this when the hooked call returns, after a save too, where
// memory and the host agree and nothing changes.
#pragma once

namespace model {

class Console;

// The memory manager's blocks, the I/O manager's descriptors and the system
// event handler list, each as memory holds it; fails the run naming a record
// that memory holds damaged.
void restoreKernelRecordsFromMemory(Console& console);

}  // namespace model
