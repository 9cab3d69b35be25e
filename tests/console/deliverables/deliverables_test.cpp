// The three shipped modules and the settings file, as the console build packs
// them: each passes the checker with the identity and the exports the kernel,
// the custom firmware and the other module look for; the engine builds carry
// the host build's suspend-time images byte for byte and differ only in how a
// disc game is named; the settings file is the menu's own default text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "console/tools/prx_checker.h"
#include "console/tools/prx_format.h"
#include "engine/library_nids.h"
#include "engine/suspend/suspend_images.h"
#include "menu/config/menu_settings.h"
#include "tests/console/deliverables/deliverables_fixture.h"

namespace {

using deliverables::findSymbol;
using deliverables::loadElf;
using deliverables::loadPrx;

// One row of expectations. The file field names both the directory and the file inside it, while
// moduleName is the name packed into the module; the two engine builds share the latter, so
// failures are traced by file.
struct ShippedModule {
  const char* file;
  const char* moduleName;
  std::vector<std::uint32_t> syslibNids;  // functions, then module_info
  bool exportsLibrary;                    // PspLsLibrary
};

// The order of syslibNids matters, because the test compares the whole list with the packed one.
const std::vector<ShippedModule>& shippedModules() {
  static const std::vector<ShippedModule> modules = {
      {"ambervale",
       "Ambervale",
       {prx::kNidModuleStart, prx::kNidModuleRebootBefore, prx::kNidModuleInfo},
       true},
      {"ambervale_umdid",
       "Ambervale",
       {prx::kNidModuleStart, prx::kNidModuleRebootBefore, prx::kNidModuleInfo},
       true},
      {"velmora_glint_mod",
       "PspVelmoraGlintMod",
       {prx::kNidModuleStart, prx::kNidModuleInfo},
       false},
  };
  return modules;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test:
// "code:" finds "code: 12" but not "the code: 12". With no match the result is empty, which just
// shortens the printed summary.
std::string reportLine(const prx::PrxCheck& check, const std::string& start) {
  for (const std::string& line : check.report) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

// An empty library name finds the module's own unnamed entry. The result points into the check, so
// it must not outlive it.
const prx::CheckedExport* exportNamed(const prx::PrxCheck& check, const std::string& library) {
  for (const prx::CheckedExport& entry : check.exports) {
    if (entry.library == library) return &entry;
  }
  return nullptr;
}

TEST(ShippedModules, PassTheCheckerAsKernelModulesWithTheirExports) {
  for (const ShippedModule& module : shippedModules()) {
    SCOPED_TRACE(module.file);
    const prx::PrxCheck check = prx::checkPrx(loadPrx(module.file));
    for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(check.moduleName, module.moduleName);
    EXPECT_EQ(check.attribute, ambervale::kModuleAttribute);
    EXPECT_GT(check.relocationCount, 0u);
    // What a player's copy is made of, in the test's output.
    std::cout << module.file << ".prx: " << check.fileSize << " bytes of image ("
              << check.memorySize << " in memory), " << check.relocationCount << " relocations, "
              << check.codeWords << " instructions checked\n  " << reportLine(check, "code:")
              << "\n";

    const prx::CheckedExport* syslib = exportNamed(check, "");
    ASSERT_NE(syslib, nullptr);
    EXPECT_EQ(syslib->nids, module.syslibNids);

    const prx::CheckedExport* library = exportNamed(check, ambervale::kLibraryName);
    if (!module.exportsLibrary) {
      EXPECT_EQ(library, nullptr);
      EXPECT_EQ(check.exports.size(), 1u);
      continue;
    }
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->attribute, ambervale::kLibraryAttribute);
    EXPECT_EQ(library->nids,
              (std::vector<std::uint32_t>{ambervale::kNidSaveState, ambervale::kNidLoadState,
                                          ambervale::kNidPeekButtons, ambervale::kNidGetLastResult}));
    // Each NID leads to its own function: the menu binds the first two and
    // the fourth, and writes its hook over the third.
    const prx::elf::File elf = loadElf(module.file);
    const char* functions[] = {"_ZN9ambervale14pspLsSaveStateEii",
                               "_ZN9ambervale14pspLsLoadStateEii",
                               "_ZN9ambervale16pspLsPeekButtonsEPN8platform8CtrlDataEi",
                               "_ZN9ambervale18pspLsGetLastResultEv"};
    ASSERT_EQ(library->addresses.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const auto symbol = findSymbol(elf, functions[i]);
      ASSERT_TRUE(symbol.has_value()) << functions[i];
      EXPECT_EQ(library->addresses[i], symbol->value) << functions[i];
    }
  }
}

TEST(ShippedModules, EngineBuildsDifferOnlyInWhereADiscGameIsNamedFrom) {
  const prx::elf::File volume = loadElf("ambervale");
  const prx::elf::File umdData = loadElf("ambervale_umdid");
  // The UMD_DATA.BIN reader is the game-identifier rule's own, which the menu
  // compiles too; the volume-descriptor reader is this build's alone.
  const std::string volumeReader = "_ZN9ambervale22readVolumeDescriptorIdEPc";
  EXPECT_TRUE(findSymbol(volume, volumeReader).has_value());
  EXPECT_FALSE(findSymbol(umdData, volumeReader).has_value());

  // Every other function of the engine is in both; what only one build has
  // beyond its reader are the kernel services that reader calls.
  auto functionNames = [](const prx::elf::File& file) {
    std::vector<std::string> names;
    for (const prx::elf::Symbol& symbol : file.symbols()) {
      if (symbol.defined() && symbol.type == 2 /* STT_FUNC */) names.push_back(symbol.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> onlyInOne;
  const std::vector<std::string> a = functionNames(volume);
  const std::vector<std::string> b = functionNames(umdData);
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                std::back_inserter(onlyInOne));
  for (const std::string& name : onlyInOne) {
    const bool engineCode = name.rfind("_ZN9ambervale", 0) == 0;
    EXPECT_TRUE(!engineCode || name == volumeReader) << name;
  }
}

TEST(ShippedModules, EnginesCarryTheHostBuildsSuspendImages) {
  // Pairs the symbols to look up in the packed engine's ELF with the bytes and length compiled
  // into this test.
  struct Image {
    const char* symbol;
    const char* lengthSymbol;
    const u8* bytes;
    u32 length;
  };
  const Image images[] = {
      {"_ZN9ambervale7suspend21kSnapshotRoutineImageE",
       "_ZN9ambervale7suspend22kSnapshotRoutineLengthE", ambervale::suspend::kSnapshotRoutineImage,
       ambervale::suspend::kSnapshotRoutineLength},
      {"_ZN9ambervale7suspend20kRestoreRoutineImageE",
       "_ZN9ambervale7suspend21kRestoreRoutineLengthE", ambervale::suspend::kRestoreRoutineImage,
       ambervale::suspend::kRestoreRoutineLength},
  };
  for (const char* module : {"ambervale", "ambervale_umdid"}) {
    const prx::elf::File elf = loadElf(module);
    for (const Image& image : images) {
      SCOPED_TRACE(std::string(module) + " " + image.symbol);
      const auto bytes = findSymbol(elf, image.symbol);
      const auto length = findSymbol(elf, image.lengthSymbol);
      ASSERT_TRUE(bytes.has_value() && length.has_value());
      EXPECT_EQ(bytes->size, image.length);
      // The symbol's value is the address of the length constant, so the number itself has to be
      // read from the four bytes there.
      EXPECT_EQ(prx::read32(deliverables::bytesAt(elf, length->value, 4), 0), image.length);
      // Comes back empty if no single section holds the whole image, and the comparison below then
      // fails.
      const prx::Bytes carried = deliverables::bytesAt(elf, bytes->value, image.length);
      EXPECT_TRUE(carried == prx::Bytes(image.bytes, image.bytes + image.length));
    }
  }
}

TEST(ShippedModules, SettingsFileIsTheMenusDefaultByteForByte) {
  const prx::Bytes file =
      prx::readFile(std::string(DELIVERABLES_DIR) + "/" + velmora::kSettingsFileName);
  const std::string text(file.begin(), file.end());
  // This conversion stops at the first zero byte, while the size check below counts the whole
  // array less its terminator. A zero inside the text would make them disagree: "ab", zero, "c"
  // gives 2 against 4.
  EXPECT_EQ(text, std::string(velmora::DefaultSettingsText));
  EXPECT_EQ(text.size(), sizeof(velmora::DefaultSettingsText) - 1);
}

}  // namespace
