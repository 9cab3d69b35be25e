// A console, and one transcript that threads, event handlers and the hooked
// power function all write with the time (one runs at a time: no lock).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/console.h"
#include "model/memory.h"
#include "model/power.h"
#include "model/scheduler.h"
#include "platform/kernel.h"

namespace model::testing {

inline std::vector<std::string>& transcript() {
  static std::vector<std::string> lines;
  return lines;
}

inline void note(const std::string& what) {
  transcript().push_back(std::to_string(Console::current().scheduler().now()) + " " + what);
}

class PowerTest : public ::testing::Test {
 protected:
  PowerTest() { transcript().clear(); }

  Scheduler& scheduler() { return console_.scheduler(); }
  Power& power() { return console_.power(); }

  SceUID spawn(const std::string& name, s32 priority, std::function<int()> body) {
    const SceUID id = scheduler().createThread(name, priority, 0, std::move(body));
    EXPECT_EQ(scheduler().startThread(id), 0) << name;
    return id;
  }

  // A handler record in simulated memory, as a module keeps one.
  platform::SysEventHandler* handlerRecord(u32 typeMask, CodeAddress handler) {
    const ConsoleAddress address = console_.memory().reserve(sizeof(platform::SysEventHandler), 4,
                                                             "test event handler");
    auto* record = reinterpret_cast<platform::SysEventHandler*>(console_.memory().bytes(address, 64));
    record->size = sizeof(platform::SysEventHandler);
    record->typeMask = typeMask;
    record->handler = handler;
    return record;
  }

  // The power service's log; without the calls of the hookable function (the
  // console's own power service sets one) unless a test asks for them.
  std::vector<std::string> powerLog(bool withHook = false) {
    std::vector<std::string> lines;
    for (const PowerEvent& e : console_.power().events()) {
      if (withHook || e.kind != PowerEventKind::kHookCalled) lines.push_back(describe(e));
    }
    return lines;
  }

  Console console_;
};

}  // namespace model::testing
