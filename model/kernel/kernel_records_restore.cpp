/*
 * Has each service reread or check its own records in memory, in the order blocks, descriptors,
 * handler list.
 */
#include "model/kernel/kernel_records_restore.h"

#include "model/console.h"
#include "model/io/io.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"

namespace model {

void restoreKernelRecordsFromMemory(Console& console) {
  console.partitions().restoreFromMemory();
  console.io().restoreFromMemory();
  console.power().checkHandlerList();
}

}  // namespace model
