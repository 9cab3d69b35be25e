// The kernel's objects after a load are the saved moment's: what was made
// after the save is gone, what went after the save is back, as a console
// whose kernel keeps its records in kernel memory (inside the state image)
// does. Each test saves, changes one kind of object, loads and looks.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/suspend/image_header.h"
#include "engine_fixture.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/kernel/kernel_errors.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/suspend_events.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "platform/records.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;

// The events a test's handler was reached with.
std::vector<u32>& handlerEvents() {
  static std::vector<u32> events;
  return events;
}
u32 notingHandler(u32 event, u32, u32, u32) {
  handlerEvents().push_back(event);
  return 0;
}

bool sawResumeEvent() {
  for (u32 event : handlerEvents()) {
    if (event >= model::suspend_event::kResumeFirst) return true;
  }
  return false;
}

class KernelRecords : public EngineScenario {
 protected:
  void SetUp() override { handlerEvents().clear(); }

  void save() {
    hold(kSaveU);
    settle();
    ASSERT_EQ(console().memory().read32(0x8a000008), ambervale::suspend::kMarkerSnapshot);
    savedSuspend_ = console().power().suspendCount();
  }
  void load() {
    const usize callsBefore = console().io().calls().size();
    hold(kLoadU);
    settle();
    // The plug-ins' own descriptors are as their memory says: none of their
    // calls found its descriptor closed under it.
    for (usize i = callsBefore; i < console().io().calls().size(); ++i) {
      const model::IoCallRecord& call = console().io().calls()[i];
      ASSERT_NE(call.result, model::error::kBadDescriptor) << model::ioCallName(call.call) << " " << call.path;
    }
    // The load went on in the saved suspend.
    ASSERT_FALSE(console().power().checkedOperations().empty());
    ASSERT_EQ(console().power().checkedOperations().back(), savedSuspend_);
    ASSERT_EQ(console().memory().read32(0x8a000008), ambervale::suspend::kMarkerRestored);
  }

  SceUID allocate(const char* name, u32 size = 0x1000) {
    return console().partitions().allocate(model::kPartitionKernel, name, platform::kPlaceLow, size, nullptr);
  }

  platform::SysEventHandler* handlerRecord() {
    const ConsoleAddress address =
        console().memory().reserve(sizeof(platform::SysEventHandler), 4, "test event handler");
    auto* record = reinterpret_cast<platform::SysEventHandler*>(
        console().memory().bytes(address, sizeof(platform::SysEventHandler)));
    record->size = sizeof(platform::SysEventHandler);
    record->typeMask = 0x00ffff00;
    record->handler = platform::codeAddressOf<&notingHandler>();
    return record;
  }

  // A file on the stick whose bytes say where they are: byte i is i.
  std::string makeFile(const std::string& name, u32 length = 64) {
    std::string content(length, '\0');
    for (u32 i = 0; i < length; ++i) content[i] = static_cast<char>(i);
    const auto root = console().io().memoryStickRoot();
    std::ofstream(root / name, std::ios::binary) << content;
    return "ms0:/" + name;
  }
  std::vector<u8> readFrom(SceUID fd, u32 length, s32* result = nullptr) {
    std::vector<u8> bytes(length);
    const s32 n = console().io().read(fd, bytes.data(), length);
    if (result != nullptr) *result = n;
    bytes.resize(n > 0 ? static_cast<usize>(n) : 0);
    return bytes;
  }

  u32 savedSuspend_ = 0;
};

// What the plug-ins hold once a save or a load has settled: the same blocks.
std::vector<std::string> blockNames(model::Console& console) {
  std::vector<std::string> names;
  for (const model::BlockInfo& b : console.partitions().blocks()) {
    names.push_back(std::to_string(b.partition) + " " + b.name + " " + std::to_string(b.size));
  }
  return names;
}

TEST_F(KernelRecords, ABlockMadeAfterTheSaveIsFreeAfterTheLoad) {
  boot();
  const u32 freeAtTheSave = console().partitions().freeBytes(model::kPartitionKernel);
  const std::vector<std::string> heldBefore = blockNames(console());
  save();
  // The save gave back what it took.
  EXPECT_EQ(blockNames(console()), heldBefore);
  const SceUID made = allocate("made after the save");
  ASSERT_GT(made, 0);
  const ConsoleAddress where = console().partitions().block(made)->address;
  load();
  // The load gave back what it took, and so did the saved save it went on in.
  EXPECT_EQ(blockNames(console()), heldBefore);
  EXPECT_FALSE(console().partitions().block(made).has_value());
  EXPECT_EQ(console().partitions().headAddress(made), nullptr);
  EXPECT_EQ(console().partitions().free(made), model::error::kUnknownBlock);
  EXPECT_EQ(console().partitions().freeBytes(model::kPartitionKernel), freeAtTheSave);
  EXPECT_EQ(console().partitions().ownerOf(where).second, 0);
  // Its range is free again: the same allocation lands there.
  const SceUID again = allocate("made after the load");
  ASSERT_GT(again, 0);
  EXPECT_EQ(console().partitions().block(again)->address, where);
}

TEST_F(KernelRecords, ABlockGoneAfterTheSaveIsAllocatedAgainAfterTheLoad) {
  boot();
  const SceUID kept = allocate("held at the save", 0x2000);
  ASSERT_GT(kept, 0);
  const model::BlockInfo before = *console().partitions().block(kept);
  save();
  ASSERT_EQ(console().partitions().free(kept), 0);
  // Another takes its range meanwhile.
  const SceUID intruder = allocate("in its place", 0x2000);
  ASSERT_EQ(console().partitions().block(intruder)->address, before.address);
  load();
  const auto after = console().partitions().block(kept);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->name, before.name);
  EXPECT_EQ(after->address, before.address);
  EXPECT_EQ(after->size, before.size);
  EXPECT_EQ(after->partition, before.partition);
  EXPECT_EQ(console().partitions().headAddress(kept), console().memory().bytes(before.address));
  EXPECT_FALSE(console().partitions().block(intruder).has_value());
  EXPECT_EQ(console().partitions().ownerOf(before.address).second, kept);
  // It can be freed once, as any block.
  EXPECT_EQ(console().partitions().free(kept), 0);
  EXPECT_EQ(console().partitions().free(kept), model::error::kUnknownBlock);
}

TEST_F(KernelRecords, AHandlerMadeAfterTheSaveIsNotCalledAtTheResume) {
  boot();
  save();
  platform::SysEventHandler* made = handlerRecord();
  ASSERT_EQ(console().power().registerHandler(made), 0);
  load();
  // It saw the load's own suspend up to the hooked call, and nothing after.
  EXPECT_THAT(handlerEvents(), ::testing::Contains(model::suspend_event::kPhase0Last));
  EXPECT_FALSE(sawResumeEvent());
  // Memory does not have it: unregistering finds nothing.
  EXPECT_EQ(console().power().unregisterHandler(made), model::error::kHandlerUnknown);
}

TEST_F(KernelRecords, AHandlerGoneAfterTheSaveIsCalledAgainAtTheResume) {
  boot();
  platform::SysEventHandler* gone = handlerRecord();
  ASSERT_EQ(console().power().registerHandler(gone), 0);
  save();
  ASSERT_EQ(console().power().unregisterHandler(gone), 0);
  handlerEvents().clear();
  load();
  EXPECT_THAT(handlerEvents(), ::testing::Not(::testing::Contains(model::suspend_event::kQuery)));
  EXPECT_THAT(handlerEvents(), ::testing::Contains(model::suspend_event::kResumeComplete));
  EXPECT_EQ(console().power().unregisterHandler(gone), 0);
}

TEST_F(KernelRecords, AFileOpenMadeAfterTheSaveIsClosedAfterTheLoad) {
  boot();
  const std::string path = makeFile("opened_after.bin");
  save();
  const SceUID fd = console().io().open(path.c_str(), platform::kIoReadOnly, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(readFrom(fd, 4).size(), 4u);
  load();
  EXPECT_EQ(console().io().openDescriptors().count(fd), 0u);
  s32 result = 0;
  readFrom(fd, 4, &result);
  EXPECT_EQ(result, model::error::kBadDescriptor);
  EXPECT_EQ(console().io().close(fd), model::error::kBadDescriptor);
}

// Open at the save, read on and closed after it: open again after the load,
// where the save left it.
TEST_F(KernelRecords, AFileOpenGoneAfterTheSaveIsOpenAgainAtItsSavedPosition) {
  boot();
  const std::string path = makeFile("closed_after.bin");
  const SceUID fd = console().io().open(path.c_str(), platform::kIoReadOnly, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(readFrom(fd, 10).size(), 10u);
  // The record in kernel memory says where the descriptor is.
  const ConsoleAddress record = console().io().descriptorRecordAddress(fd);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(console().memory().read32(record), static_cast<u32>(fd));
  EXPECT_EQ(console().memory().readString(record + 32), path);
  save();
  ASSERT_EQ(readFrom(fd, 20).size(), 20u);
  ASSERT_EQ(console().io().close(fd), 0);
  load();
  ASSERT_EQ(console().io().openDescriptors().count(fd), 1u);
  EXPECT_EQ(console().io().openDescriptors().at(fd), path);
  EXPECT_THAT(readFrom(fd, 2), ::testing::ElementsAre(10, 11));
  EXPECT_EQ(console().io().close(fd), 0);
}

// Open at the save and read on after it: the position is the saved one.
TEST_F(KernelRecords, AFilePositionMadeAfterTheSaveIsTheSavedOneAfterTheLoad) {
  boot();
  const std::string path = makeFile("read_on.bin");
  const SceUID fd = console().io().open(path.c_str(), platform::kIoReadOnly, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(readFrom(fd, 6).size(), 6u);
  save();
  ASSERT_EQ(readFrom(fd, 30).size(), 30u);
  load();
  EXPECT_THAT(readFrom(fd, 2), ::testing::ElementsAre(6, 7));
  EXPECT_EQ(console().io().lseek(fd, 0, platform::kIoSeekCur), 8);
}

// Open at the save, closed and deleted after it: the descriptor is open again
// after the load, but its file is not on the stick, so its reads fail.
TEST_F(KernelRecords, AFileOpenGoneAfterTheSaveWithItsFileFailsItsReadsAfterTheLoad) {
  boot();
  const std::string path = makeFile("deleted_after.bin");
  const SceUID fd = console().io().open(path.c_str(), platform::kIoReadOnly, 0);
  ASSERT_GE(fd, 0);
  save();
  ASSERT_EQ(console().io().close(fd), 0);
  ASSERT_EQ(console().io().remove(path.c_str()), 0);
  load();
  ASSERT_EQ(console().io().openDescriptors().count(fd), 1u);
  s32 result = 0;
  readFrom(fd, 4, &result);
  EXPECT_EQ(result, model::error::kNoEntry);
  EXPECT_EQ(console().io().lseek(fd, 0, platform::kIoSeekSet), model::error::kNoEntry);
  // The stick keeps what it holds: the file stays gone, and the descriptor
  // can be closed.
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(console().io().close(fd), 0);
  EXPECT_EQ(console().io().openDescriptors().count(fd), 0u);
}


// The display driver's frame buffer is in its data in kernel memory: one set
// after the save (here at the load's freeze, after which nothing runs) is
// not the one shown at the load's resume; the saved one is.
TEST_F(KernelRecords, AFrameBufferMadeAfterTheSaveIsNotShownAtTheResume) {
  boot();
  model::FrameBuffer atTheSave{};
  model::FrameBuffer atTheResume{};
  bool loading = false;
  // In the user partition, where no game draws, and as wide as none does.
  constexpr ConsoleAddress kElsewhere = 0x89000000;
  console().power().setEventObserver([&](u32 event) {
    if (event == model::suspend_event::kFreeze && !loading) atTheSave = console().display().frameBuffer();
    if (event == model::suspend_event::kFreeze && loading) {
      ASSERT_EQ(console().display().setFrameBuffer(0, kElsewhere, 1024, model::kPixel5650, 1), 0);
    }
    if (event == model::suspend_event::kResumeFirst && loading) atTheResume = console().display().frameBuffer();
  });
  save();
  loading = true;
  load();
  console().power().setEventObserver(nullptr);
  ASSERT_NE(atTheSave.topAddress, kElsewhere);
  EXPECT_EQ(atTheResume.topAddress, atTheSave.topAddress);
  EXPECT_EQ(atTheResume.bufferWidth, atTheSave.bufferWidth);
  EXPECT_EQ(atTheResume.pixelFormat, atTheSave.pixelFormat);
}


// A folder open at the save, read on and closed after it, is open again
// after the load at the entry the save had reached, its listing the stick's.
TEST_F(KernelRecords, AFolderListingGoneAfterTheSaveGoesOnFromItsSavedEntry) {
  boot();
  std::filesystem::create_directories(console().io().memoryStickRoot() / "listed");
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) makeFile(std::string("listed/") + name, 4);
  const SceUID fd = console().io().dopen("ms0:/listed");
  ASSERT_GE(fd, 0);
  platform::IoDirent entry{};
  auto next = [&] {
    std::memset(&entry, 0, sizeof entry);
    return console().io().dread(fd, &entry) == 1 ? std::string(entry.name) : std::string();
  };
  ASSERT_EQ(next(), ".");
  ASSERT_EQ(next(), "..");
  ASSERT_EQ(next(), "a.bin");
  save();
  ASSERT_EQ(next(), "b.bin");
  ASSERT_EQ(console().io().dclose(fd), 0);
  load();
  EXPECT_EQ(next(), "b.bin");
  EXPECT_EQ(next(), "c.bin");
  EXPECT_EQ(console().io().dclose(fd), 0);
}

}  // namespace
}  // namespace engine_test
