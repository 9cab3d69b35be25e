// A console with no threads but the ones a test makes, and a log that the
// test's threads write (one runs at a time, so it needs no lock).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/kernel/scheduler.h"
#include "platform/kernel.h"

namespace model::testing {

// The game stays off until a test starts it.
inline ConsoleConfig quietConfig() { return ConsoleConfig{}; }

class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() : console_(quietConfig()) {
    for (const ThreadSnapshot& t : scheduler().threads()) sceKernelTerminateDeleteThread(t.id);
  }

  Scheduler& scheduler() { return console_.scheduler(); }

  SceUID spawn(const std::string& name, s32 priority, std::function<int()> body,
               u32 attribute = 0) {
    const SceUID id = scheduler().createThread(name, priority, attribute, std::move(body));
    EXPECT_GT(id, 0) << name;
    EXPECT_EQ(scheduler().startThread(id), 0) << name;
    return id;
  }

  // "time name what", in the order the threads wrote them.
  void note(const std::string& what) {
    const auto me = scheduler().thread(sceKernelGetThreadId());
    log_.push_back(std::to_string(scheduler().now()) + " " + (me ? me->name : "?") + " " + what);
  }

  Console console_;
  std::vector<std::string> log_;
};

}  // namespace model::testing
