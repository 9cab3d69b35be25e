// The menu's start entry on the console model: refusals, the values derived
// from its own path, the game identifier, handlers, semaphore and threads.
#include <algorithm>
#include <string>

#include "core_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "engine/host/engine_module.h"
#include "menu/core/host/menu_module.h"
#include "model/kernel/console_modules.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace core_test {
namespace {

// Boots a console model, runs the menu's real start entry on it and judges the result from
// outside: return value, patched import stubs, files, threads and the core's fields. Each test
// follows the same order, because the start reads its surroundings once: configure and boot, place
// the menu's file and settings, call startMenu, then look. The helpers find the impose driver's
// frame-buffer import by walking its import table, so a test can tell whether the display hook
// sits in that stub.
class Start : public CoreTest {
 protected:
  ConsoleAddress displayStub() {
    const s32 version = console().config().systemVersion;
    const platform::ModuleRecord* impose = console().modules().find("sceImpose_Driver");
    EXPECT_NE(impose, nullptr);
    return velmora_stub(version);
  }
  ConsoleAddress velmora_stub(s32 version);
  // Where the impose driver's import table keeps the frame-buffer call's NID.
  ConsoleAddress displayNidWord() {
    // The search goes by the NID's current value, so it finds the word only while the table still
    // holds the usual NID. A test that overwrites the word has to keep the address returned here.
    const s32 version = console().config().systemVersion;
    const platform::ModuleRecord* impose = console().modules().find("sceImpose_Driver");
    for (u32 at = 0; at < impose->importTableSize; at += sizeof(platform::ImportEntry)) {
      const auto* entry = platform::toPointer<const platform::ImportEntry>(impose->importTable + at);
      for (u32 i = 0; i < entry->functionCount; ++i) {
        const ConsoleAddress nid = entry->nidTable + 4 * i;
        if (word(nid) == model::imposeDisplayNid(version)) return nid;
      }
    }
    ADD_FAILURE() << "no frame-buffer import";
    return 0;
  }
  bool displayHooked() {
    // Hooked means that the stub's first word is exactly a MIPS jump to displayHook. The stub is
    // looked up by NID on every call, so the usual NID must be in the table at that moment.
    return word(displayStub()) == platform::mips::jumpTo(platform::codeAddressOf<&velmora::displayHook>());
  }
  // Puts the menu's file at `path` too, loadable under its own name.
  void placeMenuFile(const std::string& path) {
    writeFile(path, "stand-in");
    // The module is registered under the part after the last slash:
    // "ms0:/plugins/velmora_glint_mod.prx" becomes "velmora_glint_mod.prx". A path without a slash
    // is used whole, since npos + 1 is 0.
    console().modules().registerModuleFile(path.substr(path.find_last_of('/') + 1), &velmora::host::menuModule);
  }
};

ConsoleAddress Start::velmora_stub(s32 version) {
  // The import table's own layout, read the way the model wrote it.
  const platform::ModuleRecord* impose = console().modules().find("sceImpose_Driver");
  // importTableSize counts bytes, not entries, hence the step of one ImportEntry.
  for (u32 at = 0; at < impose->importTableSize; at += sizeof(platform::ImportEntry)) {
    const auto* entry = platform::toPointer<platform::ImportEntry>(impose->importTable + at);
    if (console().memory().readString(entry->libraryName) != "sceDisplay_driver") continue;
    const u32* nids = platform::toPointer<u32>(entry->nidTable);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      // NIDs and stubs run in parallel, but a NID takes 4 bytes and a stub 8 (two MIPS
      // instructions). The NID at index 3 therefore belongs to the stub at stubs + 24.
      if (nids[i] == model::imposeDisplayNid(version)) return entry->stubs + 8 * i;
    }
  }
  return 0;
}

struct Refusal {
  const char* what;
  s32 model;
  s32 version;
  s32 applicationType;
};

TEST_F(Start, RefusedOnTheWrongConsoleWithNothingTouched) {
  // Each row spoils one value and keeps the other two as the neighbouring rows have them, so a
  // refusal can be put down to that value alone. 0x04FFFFFF is the highest version whose top byte
  // is still 4.
  const Refusal cases[] = {{"model 0", 0, 0x06060010, 0x200},
                           {"system 4.xx", 1, 0x04FFFFFF, 0x200},
                           {"not a game", 1, 0x06060010, 0x400}};
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    model::ConsoleConfig config = defaultConfig();
    config.modelNumber = c.model;
    config.systemVersion = c.version;
    config.applicationType = c.applicationType;
    boot(config);
    const ConsoleAddress stub = displayStub();
    // Read before the start, so that the comparison below catches any patch, not just a jump to
    // the menu's own hook.
    const u32 stubWord = word(stub);
    EXPECT_EQ(startMenu(), -1);
    // Gives anything the start might have left behind time to run before the checks.
    console().runFor(100'000);
    EXPECT_EQ(word(stub), stubWord);
    // Looking up a name that surely does not exist yields the model's own "not found" value, which
    // saves writing that value down here. The semaphore check below works the same way.
    EXPECT_EQ(threadNamed("StatesThread"), console().scheduler().findThread("no such thread"));
    EXPECT_EQ(console().scheduler().findSemaphore("sema"), console().scheduler().findSemaphore("none"));
    EXPECT_FALSE(fileExists(kSettingsPath));
    EXPECT_FALSE(fileExists(kStateDir));
    EXPECT_EQ(console().modules().find("Ambervale"), nullptr);
  }
}

TEST_F(Start, FoldersFromTheModulePath) {
  boot();
  placeMenuFile("ms0:/plugins/velmora_glint_mod.prx");
  EXPECT_EQ(startMenu("ms0:/plugins/velmora_glint_mod.prx"), 0);
  EXPECT_STREQ(core().devicePrefix, "ms0:");
  EXPECT_STREQ(core().pluginDir, "ms0:/plugins/");
  EXPECT_STREQ(core().stateDir, "ms0:/PSP/SAVESTATE");
  EXPECT_TRUE(fileExists("ms0:/plugins/velmora_glint_mod.ini")) << "the default settings file";
  EXPECT_TRUE(fileExists("ms0:/PSP/SAVESTATE"));
  EXPECT_TRUE(displayHooked());
}

TEST_F(Start, StateFolderBesideTheMenuWithoutUsePSPDir) {
  boot();
  placeMenuFile("ms0:/plugins/velmora_glint_mod.prx");
  // Must be written before the start, which otherwise creates a default file and puts the state
  // folder under PSP, as in the test above.
  writeFile("ms0:/plugins/velmora_glint_mod.ini", "UsePSPDir = False\r\n");
  EXPECT_EQ(startMenu("ms0:/plugins/velmora_glint_mod.prx"), 0);
  EXPECT_STREQ(core().stateDir, "ms0:/plugins/SAVESTATE");
  EXPECT_TRUE(fileExists("ms0:/plugins/SAVESTATE"));
  EXPECT_FALSE(fileExists("ms0:/PSP/SAVESTATE"));
}

TEST_F(Start, TheFolderIsCutByTheLengthOfTheOwnName) {
  boot();
  placeMenuFile("ms0:/plugins/velmora_glint_mod2.prx");
  EXPECT_EQ(startMenu("ms0:/plugins/velmora_glint_mod2.prx"), 0);
  // The start drops as many characters as its expected name has, whatever the file is really
  // called. The path has 35 characters and "velmora_glint_mod.prx" has 21, so 14 remain: the
  // folder plus the first "v". The settings name is then appended to that, which gives the doubled
  // "v" below.
  EXPECT_STREQ(core().pluginDir, "ms0:/plugins/v");
  EXPECT_TRUE(fileExists("ms0:/plugins/vvelmora_glint_mod.ini"));
}

TEST_F(Start, APathTooLongForItsBuffersIsRefused) {
  boot();
  std::string folder = "ms0:/";
  while (folder.size() < 240) folder += "deep_folder/";
  // The folder grows from 5 characters in steps of 12 and stops at 245, so the full path has 266.
  const std::string path = folder + "velmora_glint_mod.prx";
  placeMenuFile(path);
  EXPECT_EQ(startMenu(path), -1);
  // A refused path leaves the folder field empty rather than holding a cut path that later code
  // could use.
  EXPECT_EQ(core().pluginDir[0], '\0');
  EXPECT_FALSE(fileExists(folder + "velmora_glint_mod.ini"));
  EXPECT_FALSE(displayHooked());
}

TEST_F(Start, AnEnginePathTooLongForItsBufferIsNotLoaded) {
  boot();
  std::string folder = "ms0:/";
  while (folder.size() < 220) folder += "deep_folder/";
  // Here the folder stops at 221 characters and the menu's own path has 242, which is still
  // accepted. Only the folder joined with the 64-character engine name, 285 in all, is too long.
  const std::string path = folder + "velmora_glint_mod.prx";
  placeMenuFile(path);
  const std::string engine = std::string(60, 'e') + ".prx";
  writeFile(folder + "velmora_glint_mod.ini", "StatePlugin = \"" + engine + "\"\r\n");
  writeFile(folder + engine, "stand-in");
  // The engine file exists and is loadable, so a missing file cannot be the reason that it stays
  // unloaded.
  console().modules().registerModuleFile(engine, &ambervale::host::engineModule);
  // An engine that cannot be loaded does not make the start itself fail.
  ASSERT_EQ(startMenu(path), 0);
  console().runFor(50'000);
  // The setting arrives uncut, so it is the joined path that is turned down, not the name.
  EXPECT_STREQ(velmora::menuSettings().statePlugin, engine.c_str());
  EXPECT_EQ(console().modules().find("Ambervale"), nullptr);
  EXPECT_EQ(console().io().callCount(model::IoCall::Open, "eeee"), 0u) << "not even a cut name is tried";
}

struct GameIdCase {
  const char* what;
  s32 bootFrom;
  const char* umdData;  // null: no UMD_DATA.BIN
  const char* initFileName;
  const char* expected;
};

TEST_F(Start, GameIdByBootSource) {
  // A disc identifier comes from the first ten characters with the dash taken out: "ABCD-12345"
  // gives nine, "ABCDE12345" keeps all ten. A folder name is cut to nine, so "LONGFOLDERNAME"
  // gives "LONGFOLDE". Where no source applies, nine zeros stand in.
  const GameIdCase cases[] = {
      {"disc with a dash", 0x20, "ABCD-12345|0001|G", "", "ABCD12345"},
      {"disc without one", 0x20, "ABCDE12345|0001", "", "ABCDE12345"},
      {"disc, short file", 0x20, "ABC", "", "ABC"},
      {"disc without UMD_DATA.BIN", 0x20, nullptr, "", "000000000"},
      {"memory stick", 0x40, nullptr, "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP", "ABCD12345"},
      {"long folder", 0x40, nullptr, "ms0:/PSP/GAME/LONGFOLDERNAME/EBOOT.PBP", "LONGFOLDE"},
      {"no folder", 0x40, nullptr, "EBOOT.PBP", "000000000"},
      {"other boot source", 0x30, "ABCD-12345", "ms0:/PSP/GAME/X/EBOOT.PBP", "000000000"},
  };
  for (const GameIdCase& c : cases) {
    SCOPED_TRACE(c.what);
    model::ConsoleConfig config;
    config.bootFrom = c.bootFrom;
    config.initFileName = c.initFileName;
    if (c.umdData != nullptr) {
      const std::string data = c.umdData;
      // Only the characters themselves are stored, without a terminator, so the short file really
      // is three bytes long.
      config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(data.begin(), data.end());
    }
    boot(config);
    ASSERT_EQ(startMenu(), 0);
    EXPECT_STREQ(core().gameId, c.expected);
    const ConsoleAddress kernelString = console().io().initFileNameAddress();
    if (kernelString != 0) {
      // The folder name has to be taken out of the path without cutting the kernel's own string in
      // place.
      EXPECT_EQ(console().memory().readString(kernelString), c.initFileName) << "left as it was";
    }
  }
}

TEST_F(Start, GameIdTakenAgainWhenTheGameStarts) {
  boot();
  ASSERT_EQ(startMenu(), 0);
  // Emptied so that the value found afterwards can only come from the game's start, not from the
  // menu's.
  core().gameId[0] = '\0';
  startGame();
  EXPECT_STREQ(core().gameId, kGameId);
}

TEST_F(Start, RunningTitleAndBootThreads) {
  model::ConsoleConfig config = defaultConfig();
  config.titleApplicationType = 0x123;
  config.titlePath = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
  config.discImagePath = "ms0:/ISO/GAME.ISO";
  boot(config);
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(core().launchType, 0x123);
  EXPECT_STREQ(core().launchFile, "ms0:/ISO/GAME.ISO");
  // Copies just the bootThreadCount entries in use. From here on the name hides the fixture's
  // boot(), which has already been called.
  std::vector<SceUID> boot(core().bootThreads, core().bootThreads + core().bootThreadCount);
  const auto has = [&](const char* name) {
    return std::find(boot.begin(), boot.end(), threadNamed(name)) != boot.end();
  };
  EXPECT_TRUE(has("SceImposeDriver"));
  EXPECT_TRUE(has("SceKernelPluginLoader"));
  // The menu's own thread must stay out of the list, which holds the threads that were there
  // before it.
  EXPECT_FALSE(has("StatesThread"));
}

TEST_F(Start, LaunchFileOfAMemoryStickTitle) {
  model::ConsoleConfig config = defaultConfig();
  config.titleApplicationType = 0x141;
  config.titlePath = "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP";
  config.discImagePath = "ms0:/ISO/GAME.ISO";
  boot(config);
  ASSERT_EQ(startMenu(), 0);
  // A disc image is configured here too, yet the title's own path wins for type 0x141; for 0x123
  // in the test above it is the image.
  EXPECT_STREQ(core().launchFile, "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP");
}

TEST_F(Start, SemaphoreThreadsAndHandlers) {
  boot();
  ASSERT_EQ(startMenu(), 0);
  const SceUID sema = console().scheduler().findSemaphore("sema");
  EXPECT_EQ(sema, core().sema);
  // With a count of zero, the first wait on the semaphore blocks until somebody signals it.
  EXPECT_EQ(console().scheduler().semaphoreCount(sema), 0);
  const auto states = console().scheduler().thread(threadNamed("StatesThread"));
  ASSERT_TRUE(states);
  EXPECT_EQ(states->priority, 16);
  EXPECT_EQ(threadNamed("StatesExThread"), console().scheduler().findThread("no such thread"))
      << "no StartKey2, no hotkey thread";
  EXPECT_NE(core().sysEventRecord.handler, 0u);
  EXPECT_EQ(console().memory().readString(core().sysEventRecord.name), "SysEventHandler");
  EXPECT_EQ(core().sysEventRecord.typeMask, 0x00FFFF00u);
  EXPECT_EQ(core().sysEventRecord.size, 64);

  EXPECT_EQ(core().resumeSeen, 0);
  console().power().userSuspend();
  // The suspend needs time to complete before the power switch can count as a wake-up; the second
  // run lets the resume reach the handler.
  console().runFor(100'000);
  console().power().pressPowerSwitch();
  console().runFor(100'000);
  EXPECT_EQ(core().resumeSeen, 1);
}

TEST_F(Start, HotkeyThreadWithStartKey2) {
  boot();
  writeSettings(settingsWith("StartKey2 = HOME + SELECT"));
  ASSERT_EQ(startMenu(), 0);
  const auto ex = console().scheduler().thread(threadNamed("StatesExThread"));
  ASSERT_TRUE(ex);
  EXPECT_EQ(ex->priority, 16);
}

TEST_F(Start, DisplayHookPlacedWhenTheImposeDriverStartsAfterAFailure) {
  model::ConsoleConfig config = defaultConfig();
  config.systemVersion = 0x06010000;  // its NID comes from NID1
  boot(config);
  writeSettings(settingsWith("NID1 = 0x01020304"));
  // A driver that imports the call under a NID the menu knows in no way.
  const ConsoleAddress nidWord = displayNidWord();
  const u32 realNid = word(nidWord);
  console().memory().write32(nidWord, 0x0BADF00D);
  // A display hook that cannot be placed does not fail the start; it is noted in pendingHooks
  // instead.
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(core().pendingHooks & velmora::kPendingDisplayHook, velmora::kPendingDisplayHook);
  // The driver starts again, importing the call under its usual NID.
  console().memory().write32(nidWord, realNid);
  // Asked only after the NID is back, since the stub is found through it. Restoring the NID alone
  // patches nothing; that is left to the module-start handler.
  EXPECT_FALSE(displayHooked());
  const platform::ModuleRecord* impose = console().modules().find("sceImpose_Driver");
  const ConsoleAddress recordAddress = platform::pointerToAddress(impose);
  // Starts at a value other than the expected 0, so the check below also proves that the call
  // inside the thread came back.
  s32 result = -9;
  inThread([&] {
    result = static_cast<s32>(platform::callCode(platform::codeAddressOf<&velmora::onMenuModuleStart>(), recordAddress));
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(displayHooked());
  EXPECT_EQ(core().pendingHooks & velmora::kPendingDisplayHook, velmora::kPendingDisplayHook) << "never cleared";
}

}  // namespace
}  // namespace core_test
