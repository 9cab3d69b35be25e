// The packed test module on the console model: the custom firmware's plug-in
// loader loads the PRX file from the memory stick, the model's PRX loader
// places and relocates it in the kernel partition, and its module_start runs on
// the emulated CPU, reaching the model's kernel services through its stubs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "platform/address.h"

namespace {

constexpr const char* kPluginPath = "ms0:/seplugins/prx_test_module.prx";
constexpr u32 kNidAdd = 0x11223344;
constexpr u32 kNidScale = 0x55667788;
constexpr u32 kNidMixSix = 0x99AABBCC;
constexpr u32 kNidAddWide = 0x0BADF00D;

std::vector<u8> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// What module_start computes, worked out on the host.
u32 expectedChecksum(u32 model) {
  const u32 seed = model + 12345u;
  const u64 big = static_cast<u64>(seed) * 1000003u * 4099u;
  const s64 negative = -static_cast<s64>(big);
  return static_cast<u32>(big / 13u) ^ static_cast<u32>(big % 100003u) ^
         static_cast<u32>(negative / 77) ^ static_cast<u32>(negative % 91);
}

class PrxOnTheModel : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<model::Console>();
    const auto root = console_->io().memoryStickRoot();
    std::filesystem::create_directories(root / "seplugins");
    std::filesystem::copy_file(std::string(PRX_FIXTURE_DIR) + "/test_module.prx",
                               root / "seplugins" / "prx_test_module.prx");
    // sceKernelLoadModule finds the file's module through this: the bytes are
    // read from the device when the firmware loads it.
    model::Console* console = console_.get();
    const auto file = root / "seplugins" / "prx_test_module.prx";
    console_->modules().registerModuleFile("prx_test_module.prx", [console, file] {
      return model::placePrx(*console, readBytes(file));
    });
  }

  std::unique_ptr<model::Console> console_;
};

TEST_F(PrxOnTheModel, ModuleStartRunsAndReachesTheKernel) {
  console_->modules().startPlugin(kPluginPath);
  console_->runFor(100'000);

  platform::ModuleRecord* record = console_->modules().find("PrxTestModule");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->attribute, 0x1007);
  // The image lies in the kernel partition, where the console puts modules.
  EXPECT_GE(record->textAddress, 0x88000000u);
  EXPECT_LT(record->textAddress, 0x88200000u);

  // sceKernelGetModel, sceKernelCreateThread (six arguments), strlen, memcpy,
  // memset and the kernel's printf, all through the module's stubs; doubles and
  // 64-bit division through the runtime.
  const u32 model = static_cast<u32>(console_->config().modelNumber);
  const std::string expected = "PrxTestModule start 1 model " + std::to_string(model) +
                               " thread 1 scaled 4964 sum " +
                               std::to_string(expectedChecksum(model)) + "\n";
  EXPECT_NE(console_->log().text().find(expected), std::string::npos) << console_->log().text();
  // The thread it created and started, entry and argument block in emulated
  // memory.
  EXPECT_NE(console_->log().text().find("PrxTestThread 4 bytes value c0de5eed\n"),
            std::string::npos)
      << console_->log().text();
}

TEST_F(PrxOnTheModel, ExportedLibraryIsCallable) {
  console_->modules().startPlugin(kPluginPath);
  console_->runFor(100'000);
  const CodeAddress add = console_->modules().findExport("PrxTestModule", "PrxTestLibrary", kNidAdd);
  const CodeAddress scale =
      console_->modules().findExport("PrxTestModule", "PrxTestLibrary", kNidScale);
  ASSERT_NE(add, 0u);
  ASSERT_NE(scale, 0u);
  EXPECT_EQ(static_cast<s32>(platform::callCode(add, 2, 3)), 12);
  EXPECT_EQ(static_cast<s32>(platform::callCode(scale, 22, 7)), 4964);
  EXPECT_EQ(static_cast<s32>(platform::callCode(scale, -1, 3)), -1);
  EXPECT_EQ(static_cast<s32>(platform::callCode(scale, 1, 2)), 1000);
}

TEST_F(PrxOnTheModel, ModuleCodeTakesTheKernelsArgumentRegisters) {
  console_->modules().startPlugin(kPluginPath);
  console_->runFor(100'000);
  const CodeAddress mix =
      console_->modules().findExport("PrxTestModule", "PrxTestLibrary", kNidMixSix);
  const CodeAddress wide =
      console_->modules().findExport("PrxTestModule", "PrxTestLibrary", kNidAddWide);
  ASSERT_NE(mix, 0u);
  ASSERT_NE(wide, 0u);
  // a0-a3, then t0 and t1: 1 + 20 + 300 + 4000 + 50000 + 600000.
  EXPECT_EQ(static_cast<s32>(platform::callCode(mix, 1, 10, 100, 1000, 10000, 100000)), 654321);
  // (s32, s64): a0, then a2 (low) and a3 (high); a1 is skipped.
  EXPECT_EQ(static_cast<s32>(platform::callCode(wide, 5, 0xDEAD, 0x00070000u, 0x00000001u)),
            5 + 0x10007);
}

}  // namespace
