// One game identifier for both modules: for every way a game can be started,
// the menu's derivation and the engine's (the UMD_DATA.BIN build, the one the
// menu loads by default) give the same name, so the menu lists exactly the
// files the engine writes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/init_values.h"

namespace core_test {
namespace {

struct BootCase {
  const char* what;
  s32 bootFrom;
  std::optional<std::string> umdData;  // none: the disc has no UMD_DATA.BIN
  std::string initFileName;            // empty: the kernel gives null
  const char* expected;
  bool readFails = false;
};

const BootCase kBootCases[] = {
    {"disc", 0x20, "ABCD-12345", "", "ABCD12345"},
    {"disc, the whole file", 0x20, "ULUS-10041|0000000000000001|0001|G", "", "ULUS10041"},
    {"disc, a dash elsewhere", 0x20, "AB-CD12345", "", "AB-CD12345"},
    {"disc, no UMD_DATA.BIN", 0x20, std::nullopt, "", "000000000"},
    {"disc, an empty UMD_DATA.BIN", 0x20, "", "", "000000000"},
    {"disc, UMD_DATA.BIN unreadable", 0x20, "ABCD-12345", "", "000000000", true},
    {"disc, a short UMD_DATA.BIN", 0x20, "AB", "", "AB"},
    {"disc, characters FAT cannot hold", 0x20, "A*B?C\"<>|", "", "A_B_C____"},
    {"disc, bytes 0x7f and above", 0x20, "\xff" "ABC\x7f" "-1234", "", "_ABC_-1234"},
    {"memory stick", 0x40, "ABCD-12345", "ms0:/PSP/GAME/FOLDER123/EBOOT.PBP", "FOLDER123"},
    {"memory stick, a long folder", 0x40, std::nullopt, "ms0:/PSP/GAME/LONGFOLDERNAME/EBOOT.PBP", "LONGFOLDE"},
    {"memory stick, a file in the root", 0x40, std::nullopt, "ms0:/EBOOT.PBP", "000000000"},
    {"memory stick, no boot file", 0x40, std::nullopt, "", "000000000"},
    {"memory stick, an odd folder", 0x40, std::nullopt, "ms0:/PSP/GAME/Ga|me*../EBOOT.PBP", "Ga_me___"},
    {"internal memory of a PSP Go", 0x50, std::nullopt, "ef0:/PSP/GAME/GOGAME/EBOOT.PBP", "GOGAME"},
    {"another boot source", 0x30, "ABCD-12345", "host0:/x/EBOOT.PBP", "000000000"},
    {"no boot source", 0x00, "ABCD-12345", "", "000000000"},
};

TEST(GameIdOfBothModules, AgreesForEveryBootSource) {
  for (const BootCase& c : kBootCases) {
    model::ConsoleConfig config;
    config.bootFrom = c.bootFrom;
    config.initFileName = c.initFileName;
    if (c.umdData) config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(c.umdData->begin(), c.umdData->end());
    model::Console console(config);
    if (c.readFails) {
      model::IoFault fault = model::IoFault::failing(model::IoCall::Read, "UMD_DATA", -1);
      fault.everyTimeAfter = true;
      console.io().injectFault(fault);
    }

    // Each module keeps the kernel's boot values at its start.
    platform::readInitValues(ambervale::engineState().init);
    velmora::CoreState& menu = velmora::menuState().core;
    platform::readInitValues(menu.init);
    ambervale::DeriveGameId();
    velmora::readGameId(menu.gameId);
    EXPECT_STREQ(ambervale::engineState().gameId, c.expected) << c.what;
    EXPECT_STREQ(menu.gameId, c.expected) << c.what;

    // And so both name the same file for every slot.
    std::strcpy(ambervale::engineState().stateRoot, "ms0:/PSP");
    std::strcpy(menu.stateDir, "ms0:/PSP/SAVESTATE");
    ASSERT_TRUE(ambervale::buildStatePath('u', 0)) << c.what;
    char path[velmora::kMenuPathBytes];
    ASSERT_EQ(velmora::buildSlotPath(0, path, 'u'), 0) << c.what;
    EXPECT_STREQ(path, ambervale::engineState().statePath) << c.what;
  }
}

}  // namespace
}  // namespace core_test
