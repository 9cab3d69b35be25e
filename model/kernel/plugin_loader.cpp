// The custom firmware's plug-in loader: when a game starts it loads and starts
// each plug-in from its thread, as sceKernelLoadModule and sceKernelStartModule.
#include <string>
#include <vector>

#include "model/console.h"
#include "model/fail.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace model {
namespace {

// Above the game's threads, below the drivers'.
constexpr s32 kLoaderPriority = 0x18;

}  // namespace

void Modules::startPlugin(const std::string& path, const std::string& argument) {
  Scheduler& scheduler = console_.scheduler();
  const SceUID thread = scheduler.createThread("SceKernelPluginLoader", kLoaderPriority, 0, [path, argument] {
    const SceUID module = sceKernelLoadModule(path.c_str(), 0, nullptr);
    if (module < 0) fail("the plug-in " + path + " cannot be loaded");
    // The argument block is the text with its terminator, as a path is passed.
    std::string block = argument.empty() ? path : argument;
    s32 status = 0;
    sceKernelStartModule(module, static_cast<SceSize>(block.size() + 1), block.data(), &status, nullptr);
    return status;
  });
  scheduler.startThread(thread);
}

void Modules::rebootBefore() {
  std::vector<CodeAddress> entries;
  for (const Loaded& m : modules_) {
    if (m.description.moduleRebootBefore) entries.push_back(m.description.moduleRebootBefore);
  }
  Scheduler& scheduler = console_.scheduler();
  const SceUID thread = scheduler.createThread("SceKernelReboot", kLoaderPriority, 0, [entries] {
    for (const CodeAddress entry : entries) platform::callCode(entry, 0u, 0u);
    return 0;
  });
  scheduler.startThread(thread);
}

}  // namespace model
