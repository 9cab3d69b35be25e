// IoFileMgrForKernel as the modules call it: each function hands its
// arguments to the running console's I/O manager. A call on the memory stick
// first waits for the card to be ready and then takes the card's time
// (model/io/card_speeds.h), blocking the calling thread as the console's driver
// does.
#include "model/io/card_speeds.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/kernel.h"

namespace {
model::Io& io() { return model::Console::current().io(); }
model::Console& console() { return model::Console::current(); }

// A call on the stick without data of its own.
template <typename Call>
auto onCard(bool onStick, Call call) {
  if (onStick) model::waitForTheCard(console());
  const auto result = call();
  if (onStick) model::spendOnTheCard(console(), false, 0);
  return result;
}

}  // namespace

extern "C" {

SceUID sceIoOpen(const char* path, s32 flags, SceMode mode) {
  return onCard(io().onMemoryStick(path), [&] { return io().open(path, flags, mode); });
}
s32 sceIoClose(SceUID fd) {
  return onCard(io().onMemoryStick(fd), [&] { return io().close(fd); });
}
s32 sceIoRead(SceUID fd, void* buffer, SceSize size) {
  const bool onStick = io().onMemoryStick(fd);
  if (onStick) model::waitForTheCard(console());
  const s32 result = io().read(fd, buffer, size);
  if (onStick) model::spendOnTheCard(console(), false, result > 0 ? static_cast<u64>(result) : 0);
  return result;
}
s32 sceIoWrite(SceUID fd, const void* buffer, SceSize size) {
  const bool onStick = io().onMemoryStick(fd);
  if (onStick) model::waitForTheCard(console());
  const s32 result = io().write(fd, buffer, size);
  if (onStick) model::spendOnTheCard(console(), true, result > 0 ? static_cast<u64>(result) : 0);
  return result;
}
SceOff sceIoLseek(SceUID fd, SceOff offset, s32 whence) { return io().lseek(fd, offset, whence); }
SceUID sceIoDopen(const char* path) {
  return onCard(io().onMemoryStick(path), [&] { return io().dopen(path); });
}
s32 sceIoDread(SceUID fd, platform::IoDirent* entry) { return io().dread(fd, entry); }
s32 sceIoDclose(SceUID fd) { return io().dclose(fd); }
s32 sceIoMkdir(const char* path, SceMode mode) {
  return onCard(io().onMemoryStick(path), [&] { return io().mkdir(path, mode); });
}
s32 sceIoRemove(const char* path) {
  return onCard(io().onMemoryStick(path), [&] { return io().remove(path); });
}
s32 sceIoRename(const char* from, const char* to) {
  return onCard(io().onMemoryStick(from), [&] { return io().rename(from, to); });
}
s32 sceIoGetstat(const char* path, platform::IoStat* stat) {
  return onCard(io().onMemoryStick(path), [&] { return io().getstat(path, stat); });
}
s32 sceIoDevctl(const char* device, u32 command, void* input, s32 inputSize, void* output,
                s32 outputSize) {
  return io().devctl(device, command, input, inputSize, output, outputSize);
}
s32 sceIoAssign(const char* device, const char* blockDevice, const char* fileSystem, s32 mode,
                void* argument, s32 argumentSize) {
  return io().assign(device, blockDevice, fileSystem, mode, argument, argumentSize);
}
s32 sceIoUnassign(const char* device) { return io().unassign(device); }
s32 sceIoAddDrv(platform::IoDriver* driver) { return io().addDriver(driver); }
s32 sceIoDelDrv(const char* driverName) { return io().deleteDriver(driverName); }

}  // extern "C"
