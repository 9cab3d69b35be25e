// The io room: the I/O manager and every device it serves, the memory stick
// on a host folder first among them; faults and short answers are injected
// here, at the call, where a real card would give them.
//
// The console's I/O manager on the host: its devices, files, folders, device
// assignments and drivers, with a record of every call and a way to make a
// chosen call fail or come back short.
//
// Devices:
// - "ms0:" (alias "fatms0:"): the memory stick, a host folder (the config's
//   memoryStick, or a fresh temporary folder holding "PSP/GAME",
//   "PSP/SAVEDATA" and "seplugins" that goes away with the console). Its file
//   system is FAT: names are found without regard to ASCII letter case and
//   keep the case they were created with; a host name that differs only in
//   case from another is reached by its exact spelling, else by the first in
//   byte order. Names FAT cannot hold (control characters, \ : * ? " < > |)
//   are refused; "." and ".." are taken apart before the host sees the path,
//   so nothing outside the folder is reachable, and host symbolic links are
//   refused.
// - "disc0:": the config's discFiles, read-only, names in any letter case.
// - "umd0:": the raw disc. Offsets and sizes count 2048-byte sectors; sector
//   16 is the config's volumeDescriptor (the disc ends before it when there is
//   none). devctl 0x01E28035 gives the address of the kernel's copy of it.
// - "flash0:" to "flash2:": assigned at boot, recorded, serve no files.
//
// Folder listings give "." and ".." first in every folder but the root, as
// FAT does, then the entries in byte order of their names.
//
// Times: what the model writes, creates or makes takes the console's clock
// (the config's bootTick plus the virtual clock), so listings are
// deterministic; files already in the host folder show their host times. The
// clock is kept on the host file itself, whole microseconds, read as UTC.
// FAT would keep two-second steps; the model keeps every second so that a test
// can predict the time a listing shows from the clock alone. Folders keep the
// time they were made, as FAT folders do, whatever is added to them.
//
// Which descriptors are open, on what, how and where in the file is kept in
// descriptor records in kernel memory (model/io/descriptor_records.h), as the
// console's I/O manager keeps its table; the host's open files are caches of
// them. After a restore restoreFromMemory makes the descriptors what memory
// says. The files themselves stay as the stick holds them: the card is not
// in memory on the console either.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;

// The calls the model records and can make fail.
enum class IoCall {
  Open, Close, Read, Write, Lseek, Dopen, Dread, Dclose, Mkdir, Remove, Rename, Getstat, Devctl,
};
const char* ioCallName(IoCall call);

// A fault for one or more future calls. It matches calls of its kind whose
// path (for descriptor calls the path they were opened with; for a rename
// either path; for devctl the device) contains pathContains, compared without
// regard to letter case; an empty pathContains matches every call.
struct IoFault {
  IoCall call = IoCall::Open;
  std::string pathContains;
  // The call returns this (usually negative) and does nothing else, except
  // that a failed close still releases the descriptor.
  std::optional<s64> result;
  // Read or Write without result: the transfer carries this many bytes (umd0:
  // sectors) fewer than it otherwise would, not below 0, and returns the count.
  u32 shortBy = 0;
  // Fires at the nth matching call after it was injected (1 = the next one)...
  u32 occurrence = 1;
  // ...and, when set, at every matching call after that as well.
  bool everyTimeAfter = false;
  // Getstat without result: the call says a plain file of this size is
  // there, whatever is (a stick that answers wrongly).
  std::optional<s64> reportedSize;

  // The usual two, e.g. IoFault::failing(IoCall::Write, "SAVESTATE", -1).
  // (Designated initializers that leave fields out trip the build's warnings.)
  static IoFault failing(IoCall call, std::string pathContains, s64 result, u32 occurrence = 1) {
    IoFault fault;
    fault.call = call;
    fault.pathContains = std::move(pathContains);
    fault.result = result;
    fault.occurrence = occurrence;
    return fault;
  }
  // Wrong answers, the call doing nothing: "no such file" (any call with a
  // path), "done" (Rename, Remove, Close, Mkdir: result 0), and a getstat
  // that reports a plain file of `size` bytes.
  static IoFault sayingAbsent(IoCall call, std::string pathContains, u32 occurrence = 1) {
    return failing(call, std::move(pathContains), kNoSuchFileResult, occurrence);
  }
  static IoFault sayingDone(IoCall call, std::string pathContains, u32 occurrence = 1) {
    return failing(call, std::move(pathContains), 0, occurrence);
  }
  static IoFault sayingPresent(std::string pathContains, s64 size, u32 occurrence = 1) {
    IoFault fault;
    fault.call = IoCall::Getstat;
    fault.pathContains = std::move(pathContains);
    fault.reportedSize = size;
    fault.occurrence = occurrence;
    return fault;
  }
  static constexpr s64 kNoSuchFileResult = static_cast<s32>(0x80010002);
  static IoFault shortening(IoCall call, std::string pathContains, u32 shortBy,
                            u32 occurrence = 1) {
    IoFault fault;
    fault.call = call;
    fault.pathContains = std::move(pathContains);
    fault.shortBy = shortBy;
    fault.occurrence = occurrence;
    return fault;
  }
};

struct IoCallRecord {
  IoCall call;
  std::string path;  // as the caller gave it; for descriptor calls the opened path
  u64 size;          // bytes (sectors on umd0:) asked for by Read and Write; 0 otherwise
  s64 result;
  bool faulted;      // an injected fault decided the result
};

// sceIoAssign, sceIoUnassign, sceIoAddDrv and sceIoDelDrv, in call order.
struct DeviceEvent {
  enum class Kind { Assign, Unassign, AddDriver, DeleteDriver };
  Kind kind;
  std::string device;       // the device (Assign, Unassign) or driver name
  std::string blockDevice;  // Assign
  std::string fileSystem;   // Assign
  s32 mode = 0;             // Assign: 0 read-write, 1 read-only
  ConsoleAddress driverRecord = 0;  // AddDriver: where the record was (0 outside simulated memory)
  s32 result = 0;
  // One line, e.g. "assign flash0: lflash0:0,0 flashfat0: 1 -> 0".
  std::string describe() const;
};

struct Assignment {
  std::string blockDevice;
  std::string fileSystem;
  s32 mode;
};

// cfwLaunchTitle calls, kept because the model starts no new title.
struct TitleLaunch {
  s32 applicationType;
  std::string path;
  bool hadRecord;                 // false when the record pointer was null
  platform::LaunchParams record;  // a copy of the 36 bytes; zero without one
  s32 result;
};

// The console's tick (microseconds since 0001-01-01) as a calendar date, and
// back; years 1 to 9999.
platform::DateTime dateTimeFromTick(u64 tick);
u64 tickFromDateTime(const platform::DateTime& time);
// Tick of 1970-01-01 00:00:00, where host file times count from.
inline constexpr u64 kUnixEpochTick = 62'135'596'800ULL * 1'000'000ULL;

// The disc driver's devctl that gives the address of the volume descriptor.
inline constexpr u32 kDevctlVolumeDescriptor = 0x01E28035;
// The memory-card driver's status question (devctl of "mscmhc0:") and its
// answers: idle, or "read the interface register" while a transfer runs.
inline constexpr char kMemoryCardDevice[] = "mscmhc0:";
inline constexpr u32 kDevctlMemoryCardStatus = 0x02025806;
inline constexpr u32 kMemoryCardIdle = 0;
inline constexpr u32 kMemoryCardAskRegister = 1;
// Bit of the memory-card interface register that reads set while it is idle.
inline constexpr u32 kMemoryCardIdleBit = 0x2000;
// umd0: counts offsets and sizes in sectors of this size.
inline constexpr u32 kDiscSectorBytes = 2048;
// The sector that holds the ISO 9660 primary volume descriptor.
inline constexpr u32 kVolumeDescriptorSector = 16;
// Descriptors run from here (0 to 2 are the console's standard streams).
inline constexpr SceUID kFirstDescriptor = 3;
// Open files and folders at one time, as on the console.
inline constexpr u32 kMaxDescriptors = 64;
// FAT keeps names of at most 255 characters; the I/O manager takes paths of at
// most 1023.
inline constexpr usize kMaxNameLength = 255;
inline constexpr usize kMaxPathLength = 1023;

// sceIoGetstat mode and attribute bits.
inline constexpr SceMode kStatModeDirectory = 0x1000;
inline constexpr SceMode kStatModeFile = 0x2000;
inline constexpr SceMode kStatModeAllAccess = 0x01FF;  // rwx for everyone, as FAT reports
inline constexpr SceMode kStatModeReadOnly = 0x016D;   // r-x for everyone: the disc
inline constexpr u32 kStatAttributeDirectory = 0x0010;
inline constexpr u32 kStatAttributeFile = 0x0020;

struct OpenFile;  // io_internal.h
class DescriptorRecords;
struct DescriptorRecord;

class Io {
 public:
  explicit Io(Console& console);
  ~Io();
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // IoFileMgrForKernel; the extern "C" functions of platform/kernel.h forward here.
  SceUID open(const char* path, s32 flags, SceMode mode);
  s32 close(SceUID fd);
  s32 read(SceUID fd, void* buffer, SceSize size);
  s32 write(SceUID fd, const void* buffer, SceSize size);
  SceOff lseek(SceUID fd, SceOff offset, s32 whence);
  SceUID dopen(const char* path);
  s32 dread(SceUID fd, platform::IoDirent* entry);
  s32 dclose(SceUID fd);
  s32 mkdir(const char* path, SceMode mode);
  s32 remove(const char* path);
  s32 rename(const char* from, const char* to);
  s32 getstat(const char* path, platform::IoStat* stat);
  s32 devctl(const char* device, u32 command, void* input, s32 inputSize, void* output,
             s32 outputSize);
  s32 assign(const char* device, const char* blockDevice, const char* fileSystem, s32 mode,
             void* argument, s32 argumentSize);
  s32 unassign(const char* device);
  // Whether a path, or what a descriptor was opened on, lies on the memory
  // stick (whose calls take the card's time, model/io/card_speeds.h).
  bool onMemoryStick(const char* path) const;
  bool onMemoryStick(SceUID fd);
  s32 addDriver(platform::IoDriver* driver);
  s32 deleteDriver(const char* name);

  // After a restore of memory: a descriptor opened since the saved moment is
  // closed on the host (what it wrote stays on the stick); one open then and
  // closed since is open again where the record says, on the same file if
  // the stick still has it; if it does not, its reads, writes and seeks fail
  // with error::kNoEntry until it is closed; one open throughout goes on
  // from the record's position.
  void restoreFromMemory();

  // The custom firmware's driver lookup: the registered record of "lflash" or
  // "flashfat" (in simulated memory), null for any other or an unregistered name.
  platform::IoDriver* findDriver(const char* name);
  // The custom firmware's title launch: recorded, never carried out. Returns
  // error::kNoEntry when the file does not exist, else error::kLaunchNotModelled.
  s32 launchTitle(s32 applicationType, const char* path, const platform::LaunchParams* record);
  // Boot strings in the kernel's memory (0 when the config's is empty).
  ConsoleAddress initFileNameAddress() const { return initFileName_; }
  ConsoleAddress discImagePathAddress() const { return discImagePath_; }
  // The kernel's copy of the volume descriptor (0 when the disc has none).
  ConsoleAddress volumeDescriptorCopy() const { return descriptorCopy_; }

  // ---- For tests ----
  const std::filesystem::path& memoryStickRoot() const { return root_; }
  // The host file or folder an existing memory-stick path names, found as the
  // console finds it (letter case ignored); nothing when it does not exist.
  std::optional<std::filesystem::path> hostPathOf(const std::string& consolePath) const;
  // The console's clock: what files written now are stamped with.
  u64 clockTick() const;

  // Makes devctl of `device` with `command` return `result` and, when it is
  // not negative, write `output` into a 4-byte output, in place of what the
  // model would answer (the memory-card status question of "mscmhc0:" it
  // answers from the interface register; "mscmhcemu0:" it does not serve).
  // Injected faults still come first.
  void answerDevctl(const std::string& device, u32 command, s32 result, u32 output);
  // Returns the fault's number for faultHits.
  usize injectFault(IoFault fault);
  void clearFaults();
  u32 faultHits(usize fault) const;

  // The power goes off after `calls` more I/O calls (the next call is number
  // 1): from then on every call fails (error::kNoDevice) and changes nothing,
  // as when the console has stopped or the stick is pulled. The stick keeps
  // what the calls before left on it; a test boots a new console on it (the
  // config's memoryStick) to see what the modules make of it. A call is
  // never torn: a write before the cut is whole.
  void cutPowerAfter(u32 calls);
  // The same for one call only: the call after the next `calls` fails with
  // no effect, and the calls after it work again (a stick that refuses one
  // call). powerCut() then says whether that call came.
  void failOneCallAfter(u32 calls);
  // Whether the cut has come (a call was refused by it).
  bool powerCut() const { return powerCutSeen_; }

  const std::vector<IoCallRecord>& calls() const { return calls_; }
  usize callCount(IoCall call, std::string_view pathContains = {}) const;
  void clearCalls() { calls_.clear(); }
  // Paths of the files and folders open now, by descriptor.
  std::map<SceUID, std::string> openDescriptors() const;
  // Where a descriptor number's record lies in kernel memory
  // (model/io/descriptor_records.h), open or not; 0 for a number of no record.
  ConsoleAddress descriptorRecordAddress(SceUID fd) const;

  const std::vector<DeviceEvent>& deviceLog() const { return deviceLog_; }
  std::optional<Assignment> assignment(const std::string& device) const;
  bool driverRegistered(const std::string& name) const;
  const std::vector<TitleLaunch>& titleLaunches() const { return launches_; }

 private:
  struct Fault {
    IoFault fault;
    u32 seen = 0;
    u32 hits = 0;
  };
  struct Driver {
    ConsoleAddress record;
  };

  const Fault* takeFault(IoCall call, std::string_view path, std::string_view otherPath = {});
  s64 record(IoCall call, std::string_view path, u64 size, s64 result, bool faulted);
  OpenFile* descriptor(SceUID fd);
  SceUID allocateDescriptor(std::unique_ptr<OpenFile> file);
  // The record of a descriptor just opened, and its position after a call.
  void recordOpened(SceUID fd, const OpenFile& file);
  void recordPosition(SceUID fd, const OpenFile& file);
  void releaseDescriptor(SceUID fd);
  // The open file a record describes, made again on the host.
  std::unique_ptr<OpenFile> reopen(const DescriptorRecord& record);
  void stampNow(int hostFd) const;
  void stampNow(const std::filesystem::path& path) const;
  s32 openOnMemoryStick(OpenFile& file, const std::vector<std::string>& parts, s32 flags);
  s32 openOnDisc(OpenFile& file, const std::vector<std::string>& parts, s32 flags);
  s32 readFile(OpenFile& file, u8* buffer, u64 size, u32 shortBy);
  s32 writeFile(OpenFile& file, const u8* buffer, u64 size, u32 shortBy);
  SceOff seekFile(OpenFile& file, SceOff offset, s32 whence);
  s32 memoryCardStatus(void* output, s32 outputSize);
  s32 statDisc(const std::vector<std::string>& parts, platform::IoStat& stat) const;
  s32 statMemoryStick(const std::vector<std::string>& parts, platform::IoStat& stat) const;
  s32 listDisc(const std::vector<std::string>& parts, OpenFile& folder,
               platform::IoStat& own) const;
  s32 listMemoryStick(const std::vector<std::string>& parts, OpenFile& folder,
                      platform::IoStat& own) const;
  s32 renameOnMemoryStick(const std::vector<std::string>& from, const std::vector<std::string>& to);
  ConsoleAddress reserveString(const std::string& text, const char* what);
  void bootDevices();

  Console& console_;
  std::filesystem::path root_;
  bool ownsRoot_ = false;
  // disc0: paths folded to upper case -> the config's key (files) or the
  // path as first spelled (folders), without leading or trailing '/'.
  std::map<std::string, std::string> discIndex_;
  std::map<std::string, std::string> discFolders_;

  std::unique_ptr<DescriptorRecords> records_;
  // The descriptors open, by number: a cache of records_.
  std::map<SceUID, std::unique_ptr<OpenFile>> files_;
  std::vector<Fault> faults_;
  // The power cut: armed with the calls still allowed.
  bool powerCutArmed_ = false;
  bool powerCutSeen_ = false;
  bool powerCutOnce_ = false;
  u32 callsBeforeCut_ = 0;
  Fault powerCutFault_;
  std::vector<IoCallRecord> calls_;

  std::map<std::string, Assignment> assignments_;
  std::map<std::string, Driver> drivers_;
  std::vector<DeviceEvent> deviceLog_;
  std::vector<TitleLaunch> launches_;
  struct DevctlAnswer {
    s32 result;
    u32 output;
  };
  std::map<std::pair<std::string, u32>, DevctlAnswer> devctlAnswers_;
  std::map<std::string, ConsoleAddress> ownDriverRecords_;

  ConsoleAddress initFileName_ = 0;
  ConsoleAddress discImagePath_ = 0;
  ConsoleAddress descriptorCopy_ = 0;
};

}  // namespace model
