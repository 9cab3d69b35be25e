// A console, and one transcript that threads, event handlers and the hooked
// power function all write with the time (one runs at a time: no lock).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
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
  // console's own power service sets one) unless a test asks for them. The
  // events dispatched one after another at one time share a line:
  // "1000 us events 0x100 0x200 0x201 0x202".
  std::vector<std::string> powerLog(bool withHook = false) {
    std::vector<std::string> lines;
    bool inEvents = false;
    u64 eventsTime = 0;
    for (const PowerEvent& e : console_.power().events()) {
      if (!withHook && e.kind == PowerEventKind::kHookCalled) continue;
      if (e.kind != PowerEventKind::kSystemEvent) {
        inEvents = false;
        lines.push_back(describe(e));
        continue;
      }
      char code[16];
      std::snprintf(code, sizeof code, " 0x%x", e.code);
      if (!inEvents || eventsTime != e.time) {
        lines.push_back(std::to_string(e.time) + " us events");
        inEvents = true;
        eventsTime = e.time;
      }
      lines.back() += code;
    }
    return lines;
  }

  // " 0x400f 0x400e ... 0x4000": a run of event codes as powerLog shows it.
  static std::string codes(u32 first, u32 last) {
    std::string text;
    for (u32 c = first;; c = first <= last ? c + 1 : c - 1) {
      char code[16];
      std::snprintf(code, sizeof code, " 0x%x", c);
      text += code;
      if (c == last) break;
    }
    return text;
  }

  Console console_;
};

}  // namespace model::testing
