// The I/O manager's own bookkeeping: the memory-stick folder, descriptors,
// the call record and injected faults.
#include "model/io/io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "model/console.h"
#include "model/fail.h"
#include "model/io/descriptor_records.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"

namespace model {
namespace {

// Folders a formatted memory stick of a console with a custom firmware has.
constexpr const char* kFreshStickFolders[] = {"PSP/GAME", "PSP/SAVEDATA", "seplugins"};

std::filesystem::path makeTemporaryStick() {
  // mkdtemp fills in the six X's in place, so the string must be writable, and afterwards it holds
  // the name of the folder that was made.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "ambervale-ms0-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a temporary memory-stick folder");
  const std::filesystem::path root(pattern);
  for (const char* folder : kFreshStickFolders) {
    std::error_code ec;
    std::filesystem::create_directories(root / folder, ec);
    if (ec) fail("cannot make " + (root / folder).string() + ": " + ec.message());
  }
  return root;
}

}  // namespace

// A value outside the enum falls through the switch and comes back as "?".
const char* ioCallName(IoCall call) {
  switch (call) {
    case IoCall::Open: return "open";
    case IoCall::Close: return "close";
    case IoCall::Read: return "read";
    case IoCall::Write: return "write";
    case IoCall::Lseek: return "lseek";
    case IoCall::Dopen: return "dopen";
    case IoCall::Dread: return "dread";
    case IoCall::Dclose: return "dclose";
    case IoCall::Mkdir: return "mkdir";
    case IoCall::Remove: return "remove";
    case IoCall::Rename: return "rename";
    case IoCall::Getstat: return "getstat";
    case IoCall::Devctl: return "devctl";
  }
  return "?";
}

Io::Io(Console& console) : console_(console), records_(std::make_unique<DescriptorRecords>(console.memory())) {
  const ConsoleConfig& config = console.config();
  if (config.memoryStick.empty()) {
    root_ = makeTemporaryStick();
    ownsRoot_ = true;
  } else {
    root_ = config.memoryStick;
    std::error_code ec;
    // Passing ec makes is_directory answer false instead of throwing, so a missing folder and one
    // that cannot be examined end in the same message.
    if (!std::filesystem::is_directory(root_, ec)) {
      fail("the memory-stick folder " + root_.string() + " does not exist");
    }
  }
  for (const auto& [name, bytes] : config.discFiles) {
    const std::string key = discKey(name);
    const std::string folded = foldCase(key);
    // Two names that differ only in letter case share one folded key, and the one visited later
    // replaces the earlier.
    discIndex_[folded] = name;
    // Enters every parent folder of the file: "A/b/c.bin" gives "A" and "A/b", keyed "A" and
    // "A/B". The slash found in key also cuts folded, which relies on folding keeping the length.
    // emplace leaves an existing entry alone, so the first spelling of a folder wins.
    for (usize slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
      discFolders_.emplace(folded.substr(0, slash), key.substr(0, slash));
    }
  }
  bootDevices();
}

Io::~Io() {
  // Host files are closed by hand before the table is emptied; a negative hostFd marks an entry
  // with no host file behind it.
  for (auto& [fd, file] : files_) {
    if (file->hostFd >= 0) ::close(file->hostFd);
  }
  files_.clear();
  // A folder named by the config outlives the console; only a temporary one is deleted. Errors go
  // into ec so that a failed delete does not throw out of the destructor.
  if (ownsRoot_) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

u64 Io::clockTick() const { return console_.config().bootTick + console_.now(); }

void Io::stampNow(int hostFd) const {
  const struct timespec time = hostTimeFromTick(clockTick());
  // The first entry is the access time and the second the modification time; both get the
  // console's clock.
  const struct timespec times[2] = {time, time};
  futimens(hostFd, times);
}

void Io::stampNow(const std::filesystem::path& path) const {
  const struct timespec time = hostTimeFromTick(clockTick());
  const struct timespec times[2] = {time, time};
  // For things reached by name instead of an open descriptor. A symbolic link would be stamped
  // itself, not its target.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Returns 0, the null address, for empty text without reserving anything. Otherwise one byte more
// than the text is reserved, for the terminating zero.
ConsoleAddress Io::reserveString(const std::string& text, const char* what) {
  if (text.empty()) return 0;
  Memory& memory = console_.memory();
  const ConsoleAddress address = memory.reserve(static_cast<u32>(text.size() + 1), 4, what);
  memory.writeString(address, text);
  return address;
}

std::optional<std::filesystem::path> Io::hostPathOf(const std::string& consolePath) const {
  const ConsolePath parsed = parseConsolePath(consolePath.c_str());
  // A bad path, another device, a failed lookup and a missing file all give nothing; the caller
  // cannot tell them apart.
  if (parsed.error != 0 || parsed.device != IoDevice::MemoryStick) return std::nullopt;
  const HostLookup lookup = lookUpOnHost(root_, parsed.parts);
  if (lookup.error != 0 || !lookup.exists) return std::nullopt;
  return lookup.path;
}

// ---- Descriptors ----

OpenFile* Io::descriptor(SceUID fd) {
  // The pointer stays owned by files_ and is good until that descriptor is released.
  const auto it = files_.find(fd);
  return it == files_.end() ? nullptr : it->second.get();
}

// Takes ownership of the file whatever the outcome: when numbers 3 to 66 are all in use it closes
// the host file itself, so the caller must not close it again. With 3 and 5 open, the next number
// is 4.
SceUID Io::allocateDescriptor(std::unique_ptr<OpenFile> file) {
  // The lowest free number, as the console's I/O manager hands them out.
  for (SceUID fd = kFirstDescriptor; fd < kFirstDescriptor + static_cast<SceUID>(kMaxDescriptors);
       ++fd) {
    if (files_.count(fd) == 0) {
      files_[fd] = std::move(file);
      // The file has been moved into the map by now, so it is read back from there.
      recordOpened(fd, *files_[fd]);
      return fd;
    }
  }
  if (file->hostFd >= 0) ::close(file->hostFd);
  return error::kTooManyFiles;
}

std::map<SceUID, std::string> Io::openDescriptors() const {
  std::map<SceUID, std::string> open;
  for (const auto& [fd, file] : files_) open[fd] = file->path;
  return open;
}

// ---- Faults and the call record ----

usize Io::injectFault(IoFault fault) {
  // Occurrence 0 marks a cleared fault, which takeFault skips, so a request for 0 is taken as the
  // next matching call.
  if (fault.occurrence == 0) fault.occurrence = 1;
  faults_.push_back({std::move(fault), 0, 0});
  return faults_.size() - 1;
}

void Io::clearFaults() {
  // Numbers stay valid for faultHits; the faults just stop firing.
  for (Fault& f : faults_) {
    f.fault.occurrence = 0;
    f.fault.everyTimeAfter = false;
  }
}

u32 Io::faultHits(usize fault) const { return fault < faults_.size() ? faults_[fault].hits : 0; }

void Io::failOneCallAfter(u32 calls) {
  // cutPowerAfter resets powerCutOnce_, so the flag has to be set after it.
  cutPowerAfter(calls);
  powerCutOnce_ = true;
}

// With calls = 2, two calls go through and the third is refused. Arming again forgets an earlier
// cut, so powerCut() starts from false.
void Io::cutPowerAfter(u32 calls) {
  powerCutArmed_ = true;
  powerCutOnce_ = false;
  powerCutSeen_ = false;
  callsBeforeCut_ = calls;
  // takeFault hands this fault out without matching it, so the call kind and the empty path have
  // no effect; just the result counts.
  powerCutFault_.fault = IoFault::failing(IoCall::Open, "", error::kNoDevice);
}

// Advances counters, so it must run once per I/O call. The pointer refers to an element of faults_
// or to powerCutFault_; a later injectFault may move the former.
const Io::Fault* Io::takeFault(IoCall call, std::string_view path, std::string_view otherPath) {
  if (powerCutArmed_) {
    // The cut is checked first and ignores kind and path. A call it refuses is not counted as seen
    // by the injected faults.
    if (callsBeforeCut_ == 0) {
      powerCutSeen_ = true;
      if (powerCutOnce_) powerCutArmed_ = false;
      return &powerCutFault_;
    }
    --callsBeforeCut_;
  }
  const Fault* taken = nullptr;
  for (Fault& f : faults_) {
    if (f.fault.call != call || f.fault.occurrence == 0) continue;
    const bool matches = f.fault.pathContains.empty() || containsFolded(path, f.fault.pathContains) ||
                         (!otherPath.empty() && containsFolded(otherPath, f.fault.pathContains));
    if (!matches) continue;
    // Counted even when an earlier fault has already been taken. If two faults both wait for the
    // second write, the first injected one decides it and the other has passed its turn.
    ++f.seen;
    // With occurrence 3 this fires at the third match, and with everyTimeAfter also at the fourth,
    // fifth and so on.
    const bool fires = f.seen == f.fault.occurrence ||
                       (f.fault.everyTimeAfter && f.seen > f.fault.occurrence);
    if (fires && taken == nullptr) {
      ++f.hits;
      taken = &f;
    }
  }
  return taken;
}

// Hands the result back so that a call can log itself and return in one statement.
s64 Io::record(IoCall call, std::string_view path, u64 size, s64 result, bool faulted) {
  calls_.push_back({call, std::string(path), size, result, faulted});
  return result;
}

usize Io::callCount(IoCall call, std::string_view pathContains) const {
  return static_cast<usize>(std::count_if(calls_.begin(), calls_.end(), [&](const IoCallRecord& r) {
    return r.call == call && (pathContains.empty() || containsFolded(r.path, pathContains));
  }));
}

}  // namespace model
