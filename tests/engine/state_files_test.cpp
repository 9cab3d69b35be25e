// What the engine does with state files when things go wrong: a save whose
// write fails keeps the slot's previous file, and a load of a missing, foreign
// or damaged file is refused before anything touches memory.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "platform/mips.h"
#include "platform/records.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;

struct SaveFault {
  const char* what;
  model::IoFault fault;
};

void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.what; }

class FailedSave : public EngineScenario, public ::testing::WithParamInterface<SaveFault> {};

// Whatever I/O call of the save fails or comes back short, the slot keeps a
// complete state file: the previous one.
TEST_P(FailedSave, KeepsThePreviousStateFile) {
  boot();
  hold(kSaveU);
  settle();
  const std::vector<u8> previous = readHostFile(statePath('u'));
  ASSERT_GT(previous.size(), 0x100u);

  settle(1'000'000);  // the game moves on, so a new image would differ
  console().io().injectFault(GetParam().fault);
  hold(kSaveU);
  settle();
  EXPECT_EQ(readHostFile(statePath('u')), previous) << GetParam().what;
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeWriteFailed) << GetParam().what;
  EXPECT_FALSE(fileExists(std::string(kStateDir) + "/ABCD12345_u.new")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSave,
    ::testing::Values(SaveFault{"open", model::IoFault::failing(model::IoCall::Open, "_u.new", -1)},
                      SaveFault{"write", model::IoFault::failing(model::IoCall::Write, "_u.new", -1)},
                      SaveFault{"short write", model::IoFault::shortening(model::IoCall::Write, "_u.new", 4096)},
                      SaveFault{"close", model::IoFault::failing(model::IoCall::Close, "_u.new", -1)},
                      SaveFault{"old file steps aside", model::IoFault::failing(model::IoCall::Rename, "_u.old", -1)},
                      SaveFault{"new file takes the name", model::IoFault::failing(model::IoCall::Rename, "_u.new", -1)}));

using StartRecovery = EngineScenario;

// What a power cut left in the state folder, of any game, is put right when
// the engine starts, before it serves a request: a save cut before its new
// state was in place gives the old state back, one cut after is finished, and
// an exchange cut halfway is finished from its journal.
TEST_F(StartRecovery, TheEngineFinishesOrUndoesWhatAPowerCutLeft) {
  stateFolderFiles_ = {
      {"ABCD12345_u.old", "old u"},     {"ABCD12345_u.new", "new u"},     {"ABCD12345_u.bmo", "old picture u"},
      {"ABCD12345_u.bmn", "new picture u"},
      {"OTHER0001_d.old", "old d"},     {"OTHER0001_d.bin", "new d"},     {"OTHER0001_d.bmn", "new picture d"},
      {"statestmp_0.txt", "globalstate_u globalstate_d 1010\n"},
      {"statestmp_0.bin", "global u"},  {"globalstate_u.bin", "global d"},
  };
  boot();
  auto content = [&](const std::string& name) {
    const auto bytes = readHostFile(std::string(kStateDir) + "/" + name);
    return fileExists(std::string(kStateDir) + "/" + name) ? std::string(bytes.begin(), bytes.end()) : "<missing>";
  };
  EXPECT_EQ(content("ABCD12345_u.bin"), "old u");
  EXPECT_EQ(content("ABCD12345_u.bmp"), "old picture u");
  EXPECT_EQ(content("OTHER0001_d.bin"), "new d");
  EXPECT_EQ(content("OTHER0001_d.bmp"), "new picture d");
  EXPECT_EQ(content("globalstate_u.bin"), "global d");
  EXPECT_EQ(content("globalstate_d.bin"), "global u");
  for (const char* gone : {"ABCD12345_u.old", "ABCD12345_u.new", "ABCD12345_u.bmo", "ABCD12345_u.bmn",
                           "OTHER0001_d.old", "OTHER0001_d.bmn", "statestmp_0.txt", "statestmp_0.bin"}) {
    EXPECT_EQ(content(gone), "<missing>") << gone;
  }
}

// A .old with neither .bin nor .new beside it is all that is left of the
// slot's state (a look that answered wrongly, or a remove from outside, took
// the rest): it goes back under the slot's name, with its picture, never away.
TEST_F(StartRecovery, AnOldStateAloneIsTheSlotsOnlyCopyAndGoesBack) {
  stateFolderFiles_ = {
      {"ABCD12345_u.old", "only copy u"}, {"ABCD12345_u.bmo", "picture u"},
      {"ABCD12345_d.old", "only copy d"}, {"ABCD12345_d.bmn", "picture of a save never made"},
      {"ABCD12345_l.old", ""},
  };
  boot();
  auto content = [&](const std::string& name) {
    const auto bytes = readHostFile(std::string(kStateDir) + "/" + name);
    return fileExists(std::string(kStateDir) + "/" + name) ? std::string(bytes.begin(), bytes.end()) : "<missing>";
  };
  EXPECT_EQ(content("ABCD12345_u.bin"), "only copy u");
  EXPECT_EQ(content("ABCD12345_u.bmp"), "picture u");
  EXPECT_EQ(content("ABCD12345_d.bin"), "only copy d");
  // An empty .old says the slot was empty: nothing to give back.
  EXPECT_EQ(content("ABCD12345_l.bin"), "<missing>");
  for (const char* gone : {"ABCD12345_u.old", "ABCD12345_u.bmo", "ABCD12345_d.old", "ABCD12345_d.bmn",
                           "ABCD12345_d.bmp", "ABCD12345_l.old"}) {
    EXPECT_EQ(content(gone), "<missing>") << gone;
  }
}

using LoadRefusal = EngineScenario;

// The caller (for a shortcut the impose driver's controller read) never waits
// for the memory stick: the file is looked at on the engine's thread, and the
// refusal comes through the outcome query.
TEST_F(LoadRefusal, AMissingFileIsRefusedOnTheEnginesThread) {
  boot();
  console().io().clearCalls();
  EXPECT_GE(ambervale::pspLsLoadState('q', 0), 0);
  EXPECT_EQ(console().io().calls().size(), 0u) << "no file I/O on the caller's thread";
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomePending);
  settle(500'000);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeNoStateFile);
  EXPECT_EQ(console().power().suspendCount(), 0u);
}

// Files whose header or blocks are broken are refused; the hook site stays
// unpatched, no suspend is asked for, and a good load works afterwards.
TEST_F(LoadRefusal, DamagedFilesNeverReachMemory) {
  boot();
  hold(kSaveU);
  settle();
  const std::vector<u8> good = readHostFile(statePath('u'));
  ASSERT_GT(good.size(), 0x200u);
  const u32 hookSite = ambervale::engineState().powerHookSite;
  const u32 hookWord = console().memory().read32(hookSite);

  auto writeSlot = [&](char slot, const std::vector<u8>& bytes) {
    std::ofstream(hostPath(statePath('u')).parent_path() / (std::string(kGameId) + "_" + slot + ".bin"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  std::vector<u8> shortFile(good.begin(), good.begin() + 0x80);
  std::vector<u8> noMagic = good;
  noMagic[0] ^= 0xff;
  std::vector<u8> truncated(good.begin(), good.end() - 1);
  std::vector<u8> brokenBlock = good;
  // A match reaching back before the block's start: the header holds, the block does not.
  brokenBlock[0x100] = 0x00;
  brokenBlock[0x101] = 'x';
  brokenBlock[0x102] = 0x3f;
  brokenBlock[0x103] = 0xff;
  writeSlot('d', shortFile);
  writeSlot('l', noMagic);
  writeSlot('r', truncated);
  writeSlot('c', brokenBlock);

  const u32 suspends = console().power().suspendCount();
  for (char slot : {'d', 'l', 'r', 'c'}) {
    EXPECT_GE(ambervale::pspLsLoadState(slot, 0), 0) << slot;
    settle(300'000);
    EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDamagedStateFile) << slot;
  }
  EXPECT_EQ(console().power().suspendCount(), suspends);
  EXPECT_EQ(console().memory().read32(hookSite), hookWord);

  EXPECT_GE(ambervale::pspLsLoadState('u', 0), 0);
  settle();
  EXPECT_EQ(console().power().suspendCount(), suspends + 1);
  EXPECT_EQ(console().memory().read32(0x8a000008), 0xffffffffu);
}

TEST_F(LoadRefusal, AFileLongerThanOneReadIsRefused) {
  boot();
  std::filesystem::resize_file(
      [&] {
        const auto path = console().io().memoryStickRoot() / "seplugins" / "SAVESTATE" / "ABCD12345_t.bin";
        std::ofstream(path) << "x";
        return path;
      }(),
      0x01800001);
  EXPECT_GE(ambervale::pspLsLoadState('t', 0), 0);
  settle(300'000);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDamagedStateFile);
}

// A state path that does not fit its buffer is refused, never cut.
TEST_F(LoadRefusal, APathThatDoesNotFitIsRefused) {
  boot();
  auto& state = ambervale::engineState();
  std::memset(state.stateRoot, 'a', sizeof state.stateRoot - 1);
  state.stateRoot[sizeof state.stateRoot - 1] = 0;
  EXPECT_FALSE(ambervale::buildStatePath('u', 0));
  EXPECT_LT(ambervale::pspLsSaveState('u', 0), 0);
  EXPECT_EQ(console().memory().read32(state.powerHookSite), platform::mips::kLowerStackBy16);
}

}  // namespace
}  // namespace engine_test
