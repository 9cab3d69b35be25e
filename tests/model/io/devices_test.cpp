// Flash assignments and drivers, descriptors misused, and what the kernel and
// the custom firmware tell about the console and the title.
#include <cstring>

#include "io_fixture.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"
#include "platform/cfw.h"

namespace iotest {
namespace {

namespace error = model::error;
using Devices = IoTest;

// Turns the log into text, so that one comparison covers the order, the arguments and the result
// of each call.
std::vector<std::string> described(const model::Io& io) {
  std::vector<std::string> lines;
  for (const model::DeviceEvent& e : io.deviceLog()) lines.push_back(e.describe());
  return lines;
}

TEST_F(Devices, FlashIsAssignedAtBootAndReassignmentsAreLogged) {
  ASSERT_TRUE(io().assignment("flash0:"));
  EXPECT_EQ(io().assignment("flash0:")->mode, platform::kAssignReadOnly);
  EXPECT_EQ(io().assignment("flash1:")->blockDevice, "lflash0:0,1");
  // Assignments made at boot leave no entry, so the log compared further down starts with this
  // test's own calls.
  EXPECT_TRUE(io().deviceLog().empty());

  // An alias in use has to be unassigned before it can be assigned again, even with the same
  // arguments.
  EXPECT_EQ(sceIoAssign("flash0:", "lflash0:0,0", "flashfat0:", 1, nullptr, 0), error::kAliasUsed);
  EXPECT_EQ(sceIoUnassign("flash0:"), 0);
  EXPECT_EQ(sceIoUnassign("flash0:"), error::kNoDevice);
  EXPECT_EQ(sceIoAssign("flash0:", "lflash0:0,0", "flashfat0:", 1, nullptr, 0), 0);
  EXPECT_EQ(sceIoAssign("flash3:", "lflash0:0,3", "flashfat3:", 7, nullptr, 0),
            error::kInvalidArgument);
  // Refused calls are logged like successful ones, with the result after the arrow: five calls,
  // five lines.
  EXPECT_EQ(described(io()), (std::vector<std::string>{
                                 "assign flash0: lflash0:0,0 flashfat0: 1 -> " +
                                     std::to_string(error::kAliasUsed),
                                 "unassign flash0: -> 0",
                                 "unassign flash0: -> " + std::to_string(error::kNoDevice),
                                 "assign flash0: lflash0:0,0 flashfat0: 1 -> 0",
                                 "assign flash3: lflash0:0,3 flashfat3: 7 -> " +
                                     std::to_string(error::kInvalidArgument),
                             }));
  // Flash devices serve no files, assigned or not.
  EXPECT_LT(sceIoOpen("flash0:/kd/x.prx", 1, 0), 0);
  EXPECT_EQ(sceIoOpen("flash9:/x", 1, 0), error::kNoDevice);
}

// The memory-card driver's status question follows the interface register;
// a test's own answer comes first.
TEST_F(Devices, TheMemoryCardSaysWhetherItIsIdle) {
  // Bit 0x2000 decides: set, with or without the low bit, it gives status 0; clear, it gives 1.
  // The last case offers only 2 bytes for the answer, so the call fails and the status keeps the 7
  // it was preset to.
  struct Case {
    u32 registerValue;
    s32 outputSize;
    s32 result;
    u32 status;
  } cases[] = {{0x2000, 4, 0, 0}, {0x2001, 4, 0, 0}, {0, 4, 0, 1}, {0x2000, 2, error::kInvalidArgument, 7}};
  for (const Case& c : cases) {
    console.memory().setMemoryCardRegister(c.registerValue);
    u32 status = 7;
    EXPECT_EQ(sceIoDevctl("mscmhc0:", 0x02025806, nullptr, 0, &status, c.outputSize), c.result);
    EXPECT_EQ(status, c.status) << std::hex << c.registerValue;
  }
  EXPECT_EQ(console.memory().memoryCardRegisterReads(), 0u) << "the driver reads no register for the caller";
  // The register still holds 0x2000 from the last case, which would give status 0, so the 2 read
  // below can only come from this answer.
  io().answerDevctl("mscmhc0:", 0x02025806, 0, 2);
  u32 status = 0;
  EXPECT_EQ(sceIoDevctl("mscmhc0:", 0x02025806, nullptr, 0, &status, 4), 0);
  EXPECT_EQ(status, 2u);
  // An answer is tied to its command number: 0x02025801 still fails although one is set for
  // 0x02025806.
  EXPECT_LT(sceIoDevctl("mscmhc0:", 0x02025801, nullptr, 0, &status, 4), 0) << "another question";
}

// The engine's re-registration before a reboot after a restore.
TEST_F(Devices, FlashDriversCanBeFoundDeletedAndAddedAgain) {
  platform::IoDriver* lflash = cfwFindDriver("lflash");
  platform::IoDriver* flashfat = cfwFindDriver("flashfat");
  ASSERT_NE(lflash, nullptr);
  ASSERT_NE(flashfat, nullptr);
  // The record lies in console memory, and its name and functions are console addresses rather
  // than host pointers, hence readString.
  EXPECT_TRUE(console.memory().contains(lflash));
  EXPECT_EQ(console.memory().readString(lflash->name), "lflash");
  EXPECT_EQ(console.memory().readString(flashfat->name), "flashfat");
  EXPECT_NE(lflash->functions, 0u);
  // An unknown name and a null name both give null instead of an error code.
  EXPECT_EQ(cfwFindDriver("fatms"), nullptr);
  EXPECT_EQ(cfwFindDriver(nullptr), nullptr);

  for (const char* d : {"flash0:", "flash1:", "flash2:"}) sceIoUnassign(d);
  EXPECT_EQ(sceIoDelDrv("lflash"), 0);
  EXPECT_EQ(sceIoDelDrv("flashfat"), 0);
  EXPECT_EQ(sceIoDelDrv("flashfat"), error::kNoDevice);
  EXPECT_EQ(cfwFindDriver("lflash"), nullptr);
  // Without its drivers flash cannot be assigned.
  EXPECT_EQ(sceIoAssign("flash0:", "lflash0:0,0", "flashfat0:", 1, nullptr, 0), error::kNoDevice);
  // The pointer found before the deletion is used again: deleting takes the driver off the list
  // but leaves its record in memory. Adding it twice is refused, so a caller has to delete first.
  EXPECT_EQ(sceIoAddDrv(lflash), 0);
  EXPECT_EQ(sceIoAddDrv(lflash), error::kDriverRegistered);
  EXPECT_EQ(sceIoAddDrv(flashfat), 0);
  EXPECT_EQ(sceIoAddDrv(nullptr), error::kInvalidArgument);
  EXPECT_EQ(sceIoAssign("flash0:", "lflash0:0,0", "flashfat0:", 1, nullptr, 0), 0);
  // The lookup gives back the very record that was added, at the same address.
  EXPECT_EQ(cfwFindDriver("lflash"), lflash);

  const auto& log = io().deviceLog();
  // The first entry of this kind is the successful add of lflash, as nothing was logged at boot
  // and the calls before it only unassign, delete or assign.
  const auto added = std::find_if(log.begin(), log.end(), [](const model::DeviceEvent& e) {
    return e.kind == model::DeviceEvent::Kind::AddDriver;
  });
  ASSERT_NE(added, log.end());
  EXPECT_EQ(added->device, "lflash");
  // The log holds a console address, so the host pointer is translated before the two are
  // compared.
  EXPECT_EQ(added->driverRecord, console.memory().addressOf(lflash));
}

TEST_F(Devices, MisusedDescriptorsGiveNegativeResults) {
  char buffer[4];
  platform::IoDirent entry{};
  // Has to run before anything is opened: a low number such as 3 could otherwise belong to an open
  // file.
  for (const SceUID fd : {-1, 0, 1, 2, 3, 99, 0x00B10001}) {
    EXPECT_EQ(sceIoClose(fd), error::kBadDescriptor) << fd;
    EXPECT_EQ(sceIoRead(fd, buffer, 4), error::kBadDescriptor);
    EXPECT_EQ(sceIoWrite(fd, buffer, 4), error::kBadDescriptor);
    EXPECT_EQ(sceIoLseek(fd, 0, 0), error::kBadDescriptor);
    EXPECT_EQ(sceIoDread(fd, &entry), error::kBadDescriptor);
    EXPECT_EQ(sceIoDclose(fd), error::kBadDescriptor);
  }
  // Files and folders are not each other.
  writeHost("f.bin", "f");
  const SceUID file = sceIoOpen("ms0:/f.bin", 1, 0);
  const SceUID folder = sceIoDopen("ms0:/PSP");
  // Each call checks the kind of descriptor as well as its number. A close of the wrong kind must
  // leave the descriptor open, which the successful closes at the end confirm.
  EXPECT_EQ(sceIoDread(file, &entry), error::kBadDescriptor);
  EXPECT_EQ(sceIoRead(folder, buffer, 4), error::kBadDescriptor);
  EXPECT_EQ(sceIoClose(folder), error::kBadDescriptor);
  EXPECT_EQ(sceIoDclose(file), error::kBadDescriptor);
  EXPECT_EQ(sceIoClose(file), 0);
  EXPECT_EQ(sceIoClose(file), error::kBadDescriptor);  // closed twice
  EXPECT_EQ(sceIoDclose(folder), 0);
}

TEST_F(Devices, DescriptorsAreTheLowestFreeNumbersUpToTheLimit) {
  writeHost("f.bin", "f");
  std::vector<SceUID> fds;
  // Opening the same file again gives a new descriptor each time, so one file is enough to fill
  // the table.
  for (u32 i = 0; i < model::kMaxDescriptors; ++i) fds.push_back(sceIoOpen("ms0:/f.bin", 1, 0));
  EXPECT_EQ(fds.front(), model::kFirstDescriptor);
  EXPECT_EQ(fds.back(), model::kFirstDescriptor + static_cast<SceUID>(model::kMaxDescriptors) - 1);
  EXPECT_EQ(sceIoOpen("ms0:/f.bin", 1, 0), error::kTooManyFiles);
  // Folders draw on the same numbers as files, so a table full of files refuses a folder too.
  EXPECT_EQ(sceIoDopen("ms0:/PSP"), error::kTooManyFiles);
  sceIoClose(fds[5]);
  // The number just closed is the only free one, so the next open must get it. The list stays
  // correct and the loop below closes everything.
  EXPECT_EQ(sceIoOpen("ms0:/f.bin", 1, 0), fds[5]);
  for (const SceUID fd : fds) sceIoClose(fd);
  EXPECT_TRUE(io().openDescriptors().empty());
}

// Related settings get different values, such as 0x100 and 0x144 for the application types or 2
// and 4 for the models, so an answer taken from the wrong setting fails.
TEST(SystemInformation, KernelAndFirmwareAnswerFromTheConfig) {
  model::ConsoleConfig config = sampleConfig();
  config.modelNumber = 2;
  config.systemVersion = 0x05000010;
  config.applicationType = 0x100;
  config.titleApplicationType = 0x144;
  config.bootFrom = 0x40;
  config.initFileName = "ms0:/PSP/GAME/FOLDER123/EBOOT.PBP";
  // 9 + 300 + 4 = 313 characters, more than the 256-byte buffer that bridgeInitFileName fills
  // below.
  config.titlePath = "ms0:/ISO/" + std::string(300, 'g') + ".iso";
  config.discImagePath = "ms0:/ISO/game.iso";
  config.bridgeModelNumber = 4;
  config.bridgeBootSource = 0x50;
  model::Console console(config);

  EXPECT_EQ(sceKernelGetModel(), 2);
  EXPECT_EQ(sceKernelDevkitVersion(), 0x05000010);
  EXPECT_EQ(sceKernelApplicationType(), 0x100);
  EXPECT_EQ(sceKernelInitApitype(), 0x144);
  EXPECT_EQ(bridgeApplicationType(), 0x144);
  EXPECT_EQ(sceKernelBootFrom(), 0x40);
  EXPECT_EQ(bridgeModelNumber(), 4);
  EXPECT_EQ(bridgeBootSource(), 0x50);

  char* name = sceKernelInitFileName();
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(console.memory().contains(name));
  EXPECT_STREQ(name, "ms0:/PSP/GAME/FOLDER123/EBOOT.PBP");
  // The kernel's string: cut in place, it stays cut for the next caller.
  *std::strrchr(name, '/') = 0;
  // Both calls hand out the same memory, so a caller that needs the full path must copy it before
  // cutting.
  EXPECT_STREQ(sceKernelInitFileName(), "ms0:/PSP/GAME/FOLDER123");

  // Eight spare bytes follow the buffer. The 0x7E at index 256 must survive: 255 characters and
  // the terminator use exactly 256 bytes.
  char path[256 + 8];
  std::memset(path, 0x7E, sizeof path);
  EXPECT_EQ(bridgeInitFileName(path), 0);
  EXPECT_EQ(std::strlen(path), 255u);  // cut to the 256-byte buffer
  EXPECT_EQ(path[256], 0x7E);
  EXPECT_STREQ(cfwGetDiscImagePath(), "ms0:/ISO/game.iso");
}

// A setting left empty comes out as a null pointer, not as a pointer to an empty string, so
// callers have to check before they read it.
TEST(SystemInformation, EmptyStringsGiveNull) {
  model::ConsoleConfig config = sampleConfig();
  config.initFileName.clear();
  model::Console console(config);
  EXPECT_EQ(sceKernelInitFileName(), nullptr);
  EXPECT_EQ(cfwGetDiscImagePath(), nullptr);
}

// Both launches return an error, each a different one, and both are still recorded in call order,
// so a test can see what would have been launched.
TEST_F(Devices, TitleLaunchesAreRecordedAndNotCarriedOut) {
  platform::LaunchParams params{};
  params.size = sizeof params;
  params.key = 0x88123400;
  EXPECT_EQ(cfwLaunchTitle(0x123, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN", &params),
            error::kLaunchNotModelled);
  EXPECT_EQ(cfwLaunchTitle(0x141, "ms0:/PSP/GAME/NONE/EBOOT.PBP", nullptr), error::kNoEntry);
  ASSERT_EQ(io().titleLaunches().size(), 2u);
  const model::TitleLaunch& first = io().titleLaunches()[0];
  EXPECT_EQ(first.applicationType, 0x123);
  EXPECT_EQ(first.path, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
  EXPECT_TRUE(first.hadRecord);
  // The size was set from sizeof, so this also fixes the layout of LaunchParams at 36 bytes.
  EXPECT_EQ(first.record.size, 36u);
  EXPECT_EQ(first.record.key, 0x88123400u);
  // A launch with null parameters is told apart by this flag; its record has nothing to say.
  EXPECT_FALSE(io().titleLaunches()[1].hadRecord);
}

}  // namespace
}  // namespace iotest
