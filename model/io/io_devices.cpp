// Devices beyond files: the disc driver's devctl, device assignments, the
// registered drivers, the boot strings and the firmware's title launch.
#include <cctype>
#include <cstring>

#include "model/console.h"
#include "model/io/io.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"

namespace model {
namespace {

// The flash drivers the custom firmware looks up and the engine registers
// again after a restore. Words of the driver record (platform::IoDriver).
constexpr u32 kDriverTypeBlock = 0x04;       // a block device ("lflash")
constexpr u32 kDriverTypeFileSystem = 0x10;  // a file system ("flashfat")
constexpr u32 kDriverFlagsWord = 0x800;      // the third word every driver carries
constexpr u32 kDriverFunctionCount = 22;     // Init ... Unk21, all 0 in the model

// The fields go into the driver record that bootDevices builds in console memory.
struct BootDriver {
  const char* name;
  u32 type;
  const char* description;
};
// These names become the keys of drivers_, and must equal what driverOf cuts from the block device
// and file system names given to assign.
constexpr BootDriver kBootDrivers[] = {
    {"lflash", kDriverTypeBlock, "Logical flash"},
    {"flashfat", kDriverTypeFileSystem, "FAT on flash"},
};

struct BootAssignment {
  const char* device;
  const char* blockDevice;
  const char* fileSystem;
  s32 mode;
};
// As the console assigns them at boot: the system software read-only, the
// settings and the rest read-write.
constexpr BootAssignment kBootAssignments[] = {
    {"flash0:", "lflash0:0,0", "flashfat0:", platform::kAssignReadOnly},
    {"flash1:", "lflash0:0,1", "flashfat1:", platform::kAssignReadWrite},
    {"flash2:", "lflash0:0,2", "flashfat2:", platform::kAssignReadWrite},
};

// The driver a device name belongs to: "lflash0:0,1" -> "lflash".
std::string driverOf(const std::string& device) {
  // Stops at the first character that is not a letter, so "flashfat0:" gives "flashfat". A name
  // that starts with a digit gives "", which addDriver never registers. The cast is needed because
  // isalpha is undefined for negative char values.
  usize end = 0;
  while (end < device.size() && std::isalpha(static_cast<unsigned char>(device[end]))) ++end;
  return device.substr(0, end);
}

}  // namespace

// The result follows the arrow for every kind, as in "unassign flash0: -> 0". The mode is shown
// for Assign alone.
std::string DeviceEvent::describe() const {
  std::string text;
  switch (kind) {
    case Kind::Assign:
      text = "assign " + device + " " + blockDevice + " " + fileSystem + " " + std::to_string(mode);
      break;
    case Kind::Unassign: text = "unassign " + device; break;
    case Kind::AddDriver: text = "adddrv " + device; break;
    case Kind::DeleteDriver: text = "deldrv " + device; break;
  }
  return text + " -> " + std::to_string(result);
}

// Runs at the end of the constructor, when the config has been checked and console memory can be
// reserved.
void Io::bootDevices() {
  const ConsoleConfig& config = console_.config();
  Memory& memory = console_.memory();
  initFileName_ = reserveString(config.initFileName, "the boot file name");
  discImagePath_ = reserveString(config.discImagePath, "the disc image path");
  // Without a descriptor the address stays 0, which devctl reports as unsupported. Otherwise one
  // whole sector is reserved, and the copy is capped at it: of 3000 bytes given, the first 2048
  // are kept.
  if (!config.volumeDescriptor.empty()) {
    descriptorCopy_ = memory.reserve(kDiscSectorBytes, 64, "the disc driver's volume descriptor");
    std::memcpy(memory.bytes(descriptorCopy_, kDiscSectorBytes), config.volumeDescriptor.data(),
                std::min<usize>(config.volumeDescriptor.size(), kDiscSectorBytes));
  }
  for (const BootDriver& d : kBootDrivers) {
    const ConsoleAddress record = memory.reserve(sizeof(platform::IoDriver), 4, d.name);
    // The function table takes 22 * 4 = 88 bytes.
    const ConsoleAddress functions = memory.reserve(kDriverFunctionCount * 4, 4, d.name);
    // The record is put together on the host and copied over whole. Its name, description and
    // functions are console addresses, not host pointers, so the strings and the table are
    // reserved in console memory first.
    platform::IoDriver driver{};
    driver.name = reserveString(d.name, d.name);
    driver.deviceType = d.type;
    driver.unknown = kDriverFlagsWord;
    driver.description = reserveString(d.description, d.name);
    driver.functions = functions;
    std::memcpy(memory.bytes(record, sizeof driver), &driver, sizeof driver);
    // Just the address is kept; findDriver goes to console memory for the contents.
    drivers_[d.name] = {record};
  }
  for (const BootAssignment& a : kBootAssignments) {
    // Written straight into the map, so the boot assignments leave no entries in deviceLog_, which
    // starts with the first call made afterwards.
    assignments_[a.device] = {a.blockDevice, a.fileSystem, a.mode};
  }
}

// ---- devctl ----

s32 Io::devctl(const char* device, u32 command, void* /*input*/, s32 /*inputSize*/, void* output,
               s32 outputSize) {
  // A null device is matched and recorded as an empty name.
  const std::string shown = device == nullptr ? "" : device;
  // A fault that sets no result does not decide the call; the normal answer below is given
  // instead.
  if (const Fault* f = takeFault(IoCall::Devctl, shown); f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Devctl, shown, 0, *f->fault.result, true));
  }
  // Looked up by the exact spelling, without folding letter case. It comes before the model's own
  // answers, so a test can override the memory-card status as well.
  if (auto answer = devctlAnswers_.find({shown, command}); answer != devctlAnswers_.end()) {
    const DevctlAnswer& a = answer->second;
    // A negative result or an output that is too small leaves the buffer untouched, while the
    // result is returned all the same. The size is compared as signed, so a negative outputSize
    // counts as too small instead of turning into a huge unsigned number.
    if (a.result >= 0 && output != nullptr && outputSize >= static_cast<s32>(sizeof(u32))) {
      std::memcpy(output, &a.output, sizeof a.output);
    }
    return static_cast<s32>(record(IoCall::Devctl, shown, 0, a.result, false));
  }
  if (shown == kMemoryCardDevice && command == kDevctlMemoryCardStatus) {
    return static_cast<s32>(record(IoCall::Devctl, shown, 0, memoryCardStatus(output, outputSize), false));
  }
  const ConsolePath parsed = parseConsolePath(device);
  // result keeps the first error found, and each later check is skipped once it is set. The order
  // decides what the caller sees: a bad path, then a wrong device or command, then a bad output
  // buffer, then a disc without a descriptor.
  s32 result = parsed.error;
  if (result == 0 && (parsed.device != IoDevice::RawDisc || command != kDevctlVolumeDescriptor)) {
    result = error::kUnsupported;
  }
  if (result == 0 && (output == nullptr || outputSize < static_cast<s32>(sizeof(u32)))) {
    result = error::kInvalidArgument;
  }
  if (result == 0 && (!console_.config().discDriverKnowsDescriptor || descriptorCopy_ == 0)) {
    result = error::kUnsupported;
  }
  // The caller gets the 4-byte console address of the copy, not the sector's bytes.
  if (result == 0) std::memcpy(output, &descriptorCopy_, sizeof descriptorCopy_);
  return static_cast<s32>(record(IoCall::Devctl, shown, 0, result, false));
}

// The memory-card driver answers its status question from the interface
// register: 0 while the interface is idle, kMemoryCardAskRegister while a
// transfer is under way (the caller then watches the register itself).
s32 Io::memoryCardStatus(void* output, s32 outputSize) {
  if (output == nullptr || outputSize < static_cast<s32>(sizeof(u32))) return error::kInvalidArgument;
  // A register with bit 0x2000 set answers 0, and one with it clear answers 1. That answer goes to
  // output; the return value just says the question was served.
  const bool idle = (console_.memory().peekMemoryCardRegister() & kMemoryCardIdleBit) != 0;
  const u32 status = idle ? kMemoryCardIdle : kMemoryCardAskRegister;
  std::memcpy(output, &status, sizeof status);
  return 0;
}

void Io::answerDevctl(const std::string& device, u32 command, s32 result, u32 output) {
  // A second answer for the same device and command replaces the first.
  devctlAnswers_[{device, command}] = {result, output};
}

// ---- Assignments and drivers ----

s32 Io::assign(const char* device, const char* blockDevice, const char* fileSystem, s32 mode,
               void* /*argument*/, s32 /*argumentSize*/) {
  // Built before the checks so that refused calls are logged too, with null arguments shown as
  // empty strings.
  DeviceEvent event{DeviceEvent::Kind::Assign, device ? device : "", blockDevice ? blockDevice : "",
                    fileSystem ? fileSystem : "", mode, 0, 0};
  if (device == nullptr || blockDevice == nullptr || fileSystem == nullptr ||
      event.device.empty() || event.device.back() != ':' ||
      (mode != platform::kAssignReadWrite && mode != platform::kAssignReadOnly)) {
    // The device must end in a colon, as in "flash0:", and the mode must be one of the two known
    // ones.
    event.result = error::kInvalidArgument;
  } else if (drivers_.count(driverOf(event.blockDevice)) == 0 ||
             drivers_.count(driverOf(event.fileSystem)) == 0) {
    // Both drivers must be registered. This is tested before the alias, so an unknown driver on a
    // device already assigned reports kNoDevice.
    event.result = error::kNoDevice;
  } else if (assignments_.count(event.device) != 0) {
    // An assignment is never overwritten: changing "flash0:" from read-only to read-write takes an
    // unassign first.
    event.result = error::kAliasUsed;
  } else {
    assignments_[event.device] = {event.blockDevice, event.fileSystem, mode};
  }
  deviceLog_.push_back(event);
  return event.result;
}

s32 Io::unassign(const char* device) {
  DeviceEvent event{DeviceEvent::Kind::Unassign, device ? device : "", "", "", 0, 0, 0};
  if (device == nullptr) {
    // The erase in the next condition does the work; it removes nothing when the device was not
    // assigned, and that is the error case.
    event.result = error::kInvalidArgument;
  } else if (assignments_.erase(event.device) == 0) {
    event.result = error::kNoDevice;
  }
  deviceLog_.push_back(event);
  return event.result;
}

s32 Io::addDriver(platform::IoDriver* driver) {
  DeviceEvent event{DeviceEvent::Kind::AddDriver, "", "", "", 0, 0, 0};
  Memory& memory = console_.memory();
  if (driver == nullptr || driver->name == 0) {
    event.result = error::kInvalidArgument;
  } else {
    // driver->name is an address in console memory, so the name is read through Memory with a
    // limit of 32.
    event.device = memory.readString(driver->name, 32);
    // A record outside simulated memory has no console address and is registered with 0.
    // driverRegistered then says true, while findDriver returns null.
    event.driverRecord = memory.contains(driver) ? memory.addressOf(driver) : 0;
    if (event.device.empty()) {
      event.result = error::kInvalidArgument;
    } else if (drivers_.count(event.device) != 0) {
      event.result = error::kDriverRegistered;
    } else {
      // The record is not copied, so the caller must keep it in place while the driver is
      // registered.
      drivers_[event.device] = {event.driverRecord};
    }
  }
  deviceLog_.push_back(event);
  return event.result;
}

s32 Io::deleteDriver(const char* name) {
  DeviceEvent event{DeviceEvent::Kind::DeleteDriver, name ? name : "", "", "", 0, 0, 0};
  if (name == nullptr) {
    // Assignments that use the driver stay as they are; the missing driver matters to later assign
    // calls, which fail with kNoDevice.
    event.result = error::kInvalidArgument;
  } else if (drivers_.erase(event.device) == 0) {
    event.result = error::kNoDevice;
  }
  deviceLog_.push_back(event);
  return event.result;
}

platform::IoDriver* Io::findDriver(const char* name) {
  if (name == nullptr) return nullptr;
  const auto it = drivers_.find(name);
  if (it == drivers_.end() || it->second.record == 0) return nullptr;
  // Points into console memory itself, so changes made through it change the registered record.
  return static_cast<platform::IoDriver*>(static_cast<void*>(
      console_.memory().bytes(it->second.record, sizeof(platform::IoDriver))));
}

std::optional<Assignment> Io::assignment(const std::string& device) const {
  const auto it = assignments_.find(device);
  if (it == assignments_.end()) return std::nullopt;
  // Returns a copy, which a later unassign does not affect.
  return it->second;
}

bool Io::driverRegistered(const std::string& name) const { return drivers_.count(name) != 0; }

// ---- Title launch ----

s32 Io::launchTitle(s32 applicationType, const char* path, const platform::LaunchParams* record) {
  // The parameter record hides the member function of that name. Launches are kept in launches_
  // and do not appear among calls().
  TitleLaunch launch{applicationType, path ? path : "", record != nullptr, {}, 0};
  if (record != nullptr) std::memcpy(&launch.record, record, sizeof launch.record);
  const ConsolePath parsed = parseConsolePath(path);
  bool exists = false;
  if (parsed.error == 0 && parsed.device == IoDevice::MemoryStick) {
    const HostLookup lookup = lookUpOnHost(root_, parsed.parts);
    // A folder on the stick does not count as a title.
    exists = lookup.error == 0 && lookup.exists && !lookup.isDirectory;
  } else if (parsed.error == 0 && parsed.device == IoDevice::Disc) {
    std::string key;
    // Joins the parts the way discIndex_ is keyed, without a leading slash: "A" and "b.bin" give
    // "A/b.bin", folded before the search. Disc folders are kept in discFolders_, so a path to one
    // counts as missing.
    for (const std::string& part : parsed.parts) key += (key.empty() ? "" : "/") + part;
    exists = discIndex_.count(foldCase(key)) != 0;
  }
  // A null path is told apart from a missing file. Paths on other devices leave exists false and
  // end as kNoEntry.
  launch.result = path == nullptr ? error::kInvalidArgument
                  : exists        ? error::kLaunchNotModelled
                                  : error::kNoEntry;
  launches_.push_back(launch);
  return launch.result;
}

}  // namespace model
