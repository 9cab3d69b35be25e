// What the I/O manager's files share among themselves: the open-file record,
// console paths taken apart, and the host side of the memory stick.
#pragma once
#include <time.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

enum class IoDevice { MemoryStick, Disc, RawDisc, Flash };

// A console path taken apart: the device and the names below its root, with
// "." and ".." already applied. `error` is 0 or the call's negative result.
struct ConsolePath {
  s32 error = 0;
  IoDevice device = IoDevice::MemoryStick;
  std::string deviceName;  // "ms0:", as written
  std::vector<std::string> parts;
};
ConsolePath parseConsolePath(const char* path);
// The memory stick and its alias are one device for a rename.
bool sameStorage(const ConsolePath& a, const ConsolePath& b);

// ASCII letters folded to upper case, as FAT compares names.
std::string foldCase(std::string_view text);
bool containsFolded(std::string_view text, std::string_view part);
// A disc file's name as the config gives it, without leading '/'.
std::string discKey(std::string_view name);

// A memory-stick path on the host. `exists` is whether the last name was
// found; when not, `path` is where it would be created, in the caller's case.
struct HostLookup {
  s32 error = 0;
  std::filesystem::path path;
  bool exists = false;
  bool isDirectory = false;
};
HostLookup lookUpOnHost(const std::filesystem::path& root, const std::vector<std::string>& parts);

// Host file times in the console's ticks.
u64 tickFromHostTime(const struct timespec& time);
struct timespec hostTimeFromTick(u64 tick);
void fillTimes(platform::IoStat& stat, u64 tick);

// Keeps a host folder's times across a change of its entries: FAT folders
// keep the time they were made, while the host would take the wall clock.
class KeepFolderTime {
 public:
  explicit KeepFolderTime(const std::filesystem::path& folder);
  ~KeepFolderTime();
  KeepFolderTime(const KeepFolderTime&) = delete;
  KeepFolderTime& operator=(const KeepFolderTime&) = delete;

 private:
  std::filesystem::path folder_;
  bool known_ = false;
  struct timespec times_[2] = {};
};

struct DirectoryEntry {
  std::string name;
  platform::IoStat stat;
};

struct OpenFile {
  enum class Kind { HostFile, DiscFile, RawDisc, Folder };
  Kind kind = Kind::HostFile;
  std::string path;  // as the caller gave it
  bool readable = false;
  bool writable = false;
  bool append = false;
  // Open again after a restore on a file the stick no longer has: every call
  // but close fails with error::kNoEntry.
  bool fileGone = false;
  // HostFile
  int hostFd = -1;
  bool touched = false;  // created, truncated or written: stamped at close
  // DiscFile and RawDisc
  const std::vector<u8>* data = nullptr;
  u64 position = 0;  // bytes (DiscFile) or sectors (RawDisc)
  // Folder
  std::vector<DirectoryEntry> entries;
  usize nextEntry = 0;
};

}  // namespace model
