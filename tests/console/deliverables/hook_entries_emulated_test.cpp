// The engine's hand-written hook entries as linked into the shipped engine,
// run on the emulated CPU: the save trampoline entered with a hooked
// function's entry registers, and the load's forwarder. The module's import
// stubs are left as the packer writes them (`jr ra; nop`), so the kernel
// services do nothing; the routine window holds a stand-in that clobbers every
// register a called routine may change.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/suspend/image_header.h"
#include "engine/suspend/suspend_images.h"
#include "tests/console/deliverables/deliverables_fixture.h"

namespace {

constexpr std::uint32_t kModuleBase = EMULATED_BASE;
constexpr std::uint32_t kModuleSpan = 0x00100000;  // module and stack
constexpr std::uint32_t kStackTop = kModuleBase + kModuleSpan - 0x100;
constexpr std::uint32_t kVideoBase = 0x04000000;
constexpr std::uint32_t kVideoSize = 0x00200000;
// The emulated CPU of Debian's unicorn takes KSEG0 addresses as physical.
constexpr std::uint32_t kSnapshotAreaPhysical =
    ambervale::suspend::kSnapshotAreaAddress & 0x1FFFFFFF;
constexpr std::uint32_t kSnapshotAreaSize = 0x1000;
// Where the hooked function goes on, and its caller's return address: never
// mapped, so reaching them ends the run.
constexpr std::uint32_t kContinuation = 0x08F00008;
constexpr std::uint32_t kCallerReturn = 0x08F10000;
constexpr std::uint32_t kHookedArgument = 0x08812340;

constexpr int kA0 = UC_MIPS_REG_A0;
constexpr int kSp = UC_MIPS_REG_SP;
constexpr int kRa = UC_MIPS_REG_RA;

std::uint32_t lui(int reg, std::uint32_t value) {
  return 0x3C000000 | (static_cast<std::uint32_t>(reg - UC_MIPS_REG_0) << 16) | value;
}

class HookEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    elf_ = deliverables::loadElf("ambervale", "_" + hex(kModuleBase) + ".elf");
    ASSERT_EQ(
        uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc_),
        UC_ERR_OK);
    ASSERT_EQ(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_4KC), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc_, kModuleBase, kModuleSpan, UC_PROT_ALL), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc_, kVideoBase, kVideoSize, UC_PROT_ALL), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc_, kSnapshotAreaPhysical, kSnapshotAreaSize, UC_PROT_ALL), UC_ERR_OK);
    for (const prx::elf::Section& section : elf_->sections()) {
      if (section.allocated() && section.type == prx::elf::kSectionProgBits && section.size != 0) {
        ASSERT_GE(section.address, kModuleBase);
        const prx::Bytes bytes = elf_->sectionBytes(section);
        ASSERT_EQ(uc_mem_write(uc_, section.address, bytes.data(), bytes.size()), UC_ERR_OK);
      }
    }
    // The stand-in routine: changes every register a callee may, returns.
    std::vector<std::uint32_t> routine;
    for (int reg = UC_MIPS_REG_1; reg <= UC_MIPS_REG_15; ++reg) routine.push_back(lui(reg, 0xDEAD));
    routine.push_back(lui(UC_MIPS_REG_24, 0xDEAD));
    routine.push_back(lui(UC_MIPS_REG_25, 0xDEAD));
    routine.push_back(0x03E00008);  // jr ra
    routine.push_back(0x00000000);
    ASSERT_EQ(
        uc_mem_write(uc_, ambervale::suspend::kRoutineWindow, routine.data(), routine.size() * 4),
        UC_ERR_OK);
    ASSERT_EQ(
        uc_hook_add(uc_, &windowHook_, UC_HOOK_CODE, reinterpret_cast<void*>(&onWindowEntry), this,
                    ambervale::suspend::kRoutineWindow, ambervale::suspend::kRoutineWindow),
        UC_ERR_OK);

    const auto storage = stateStorage();
    ASSERT_TRUE(storage.has_value());
    EXPECT_EQ(storage->size, sizeof(ambervale::EngineState))
        << "the engine's state differs from the host's";
    stateAddress_ = storage->value;
    write32(stateAddress_ + offsetof(ambervale::EngineState, hookContinuation), kContinuation);
  }
  void TearDown() override {
    if (uc_ != nullptr) uc_close(uc_);
  }

  static std::string hex(std::uint32_t value) { return prx::hex32(value); }

  std::optional<prx::elf::Symbol> stateStorage() const {
    for (const prx::elf::Symbol& symbol : elf_->symbols()) {
      if (symbol.defined() && symbol.name.find("moduleStateStorage") != std::string::npos &&
          symbol.name.find("EngineState") != std::string::npos) {
        return symbol;
      }
    }
    return std::nullopt;
  }
  std::uint32_t symbol(const std::string& name) const {
    const auto found = deliverables::findSymbol(*elf_, name);
    if (!found) ADD_FAILURE() << "the engine has no " << name;
    return found ? found->value : 0;
  }

  std::uint32_t reg(int id) {
    std::uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
  }
  void setReg(int id, std::uint32_t value) { uc_reg_write(uc_, id, &value); }
  std::uint32_t read32(std::uint32_t address) {
    std::uint32_t value = 0;
    uc_mem_read(uc_, address, &value, 4);
    return value;
  }
  void write32(std::uint32_t address, std::uint32_t value) {
    uc_mem_write(uc_, address, &value, 4);
  }

  // The registers of a hooked function's entry; s0-s7, gp and fp hold
  // values its caller relies on.
  void enterHookedFunction() {
    setReg(kA0, kHookedArgument);
    setReg(kRa, kCallerReturn);
    setReg(kSp, kStackTop);
    for (int i = 0; i < 8; ++i) setReg(UC_MIPS_REG_S0 + i, callerSaved(i));
    setReg(UC_MIPS_REG_FP, 0xF00F0000);
    setReg(UC_MIPS_REG_GP, 0x6F000000);
  }
  static std::uint32_t callerSaved(int i) { return 0x50500000 + static_cast<std::uint32_t>(i); }

  static void onWindowEntry(uc_engine* uc, std::uint64_t, std::uint32_t, void* self) {
    auto* test = static_cast<HookEntries*>(self);
    ++test->windowEntries_;
    uc_reg_read(uc, kSp, &test->windowSp_);
    uc_reg_read(uc, kRa, &test->windowRa_);
    // What the image captures below the hooked call's entry sp.
    uc_mem_read(uc, kStackTop - ambervale::suspend::kSavedRegistersBytes, test->keptAtWindow_,
                sizeof test->keptAtWindow_);
  }

  std::optional<prx::elf::File> elf_;
  uc_engine* uc_ = nullptr;
  uc_hook windowHook_ = 0;
  std::uint32_t stateAddress_ = 0;
  int windowEntries_ = 0;
  std::uint32_t windowSp_ = 0;
  std::uint32_t windowRa_ = 0;
  std::uint32_t keptAtWindow_[ambervale::suspend::kSavedRegisterCount] = {};
};

TEST_F(HookEntries, SaveTrampolineRecordsTheCallBuildsTheImageAndGoesOnAsTheHookedFunction) {
  enterHookedFunction();
  ASSERT_EQ(uc_emu_start(uc_, symbol("ambervaleSaveTrampoline"), kContinuation, 0, 100000),
            UC_ERR_OK);
  ASSERT_EQ(reg(UC_MIPS_REG_PC), kContinuation);

  // The context the restore goes on in, in the image header.
  const std::uint32_t header = kSnapshotAreaPhysical;
  EXPECT_EQ(read32(header + offsetof(ambervale::suspend::ImageHeader, savedArgument)),
            kHookedArgument);
  EXPECT_EQ(read32(header + offsetof(ambervale::suspend::ImageHeader, savedReturn)), kCallerReturn);
  EXPECT_EQ(read32(header + offsetof(ambervale::suspend::ImageHeader, savedContinuation)),
            kContinuation);
  // The entry sp, and below it, while the routine runs, the caller's s0-s7,
  // s8 and gp: a load hands them back to the saved caller from there.
  EXPECT_EQ(read32(header + offsetof(ambervale::suspend::ImageHeader, savedStack)), kStackTop);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(keptAtWindow_[i], callerSaved(i)) << "s" << i;
  EXPECT_EQ(keptAtWindow_[8], 0xF00F0000u);
  EXPECT_EQ(keptAtWindow_[9], 0x6F000000u);

  // RunSnapshotRoutine ran the window once, with RoutineRan set before.
  EXPECT_EQ(windowEntries_, 1);
  EXPECT_EQ(read32(stateAddress_ + offsetof(ambervale::EngineState, routineRan)), 1u);

  // The two replaced instructions replayed: addiu sp,sp,-16; sw ra,4(sp).
  EXPECT_EQ(reg(kSp), kStackTop - 16);
  EXPECT_EQ(read32(kStackTop - 16 + 4), kCallerReturn);
  EXPECT_EQ(reg(kA0), kHookedArgument);
  EXPECT_EQ(reg(kRa), kCallerReturn);
  // The hooked function's caller finds its registers as it left them.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(reg(UC_MIPS_REG_S0 + i), callerSaved(i)) << "s" << i;
  EXPECT_EQ(reg(UC_MIPS_REG_FP), 0xF00F0000u);
  EXPECT_EQ(reg(UC_MIPS_REG_GP), 0x6F000000u);
}

TEST_F(HookEntries, RestoreForwarderReachesTheRoutineOnTheHookedFunctionsStackAndNeverReturns) {
  enterHookedFunction();
  const std::uint32_t forwarder = symbol("ambervaleRestoreForwarder");
  const auto runner = deliverables::findSymbol(*elf_, "_ZN9ambervale17RunRestoreRoutineEv");
  ASSERT_TRUE(runner.has_value());
  // One jump, its delay slot empty.
  EXPECT_EQ(read32(forwarder), 0x08000000u | ((runner->value >> 2) & 0x03FFFFFF));
  EXPECT_EQ(read32(forwarder + 4), 0u);

  ASSERT_EQ(uc_emu_start(uc_, forwarder, kContinuation, 0, 20000), UC_ERR_OK);
  EXPECT_EQ(windowEntries_, 1);
  // RunRestoreRoutine's 8-byte frame below the hooked function's entry
  // stack pointer, holding the caller's return address it was entered with.
  EXPECT_EQ(windowSp_, kStackTop - 8);
  EXPECT_EQ(read32(kStackTop - 8 + 4), kCallerReturn);
  EXPECT_GE(windowRa_, runner->value);
  EXPECT_LT(windowRa_, runner->value + runner->size);
  // Should the routine come back, the runner spins where it is.
  const std::uint32_t pc = reg(UC_MIPS_REG_PC);
  EXPECT_GE(pc, runner->value);
  EXPECT_LT(pc, runner->value + runner->size);
}

}  // namespace
