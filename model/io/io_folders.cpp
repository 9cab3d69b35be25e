// Folders and names: listing, making folders, removing, renaming and the
// status of a file.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "model/console.h"
#include "model/io/io.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"

namespace model {
namespace {

// The size stays zero from the initializer, matching what hostStat reports for folders.
platform::IoStat folderStat(u64 tick) {
  platform::IoStat stat{};
  stat.mode = kStatModeDirectory | kStatModeAllAccess;
  stat.attribute = kStatAttributeDirectory;
  fillTimes(stat, tick);
  return stat;
}

// lstat describes a link itself and does not follow it. Host permissions are ignored: files and
// folders alike show full access. When lstat fails, stat is left as it was.
s32 hostStat(const std::filesystem::path& path, platform::IoStat& stat) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return error::kNoEntry;
  stat = {};
  const bool folder = S_ISDIR(status.st_mode);
  stat.mode = (folder ? kStatModeDirectory : kStatModeFile) | kStatModeAllAccess;
  stat.attribute = folder ? kStatAttributeDirectory : kStatAttributeFile;
  stat.size = folder ? 0 : static_cast<SceOff>(status.st_size);
  fillTimes(stat, tickFromHostTime(status.st_mtim));
  return 0;
}

// Builds the same form of key as openOnDisc, so both find the same entries in discIndex_ and
// discFolders_. No parts give an empty key, which stands for the root.
std::string joinFolded(const std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "/") + part;
  return foldCase(key);
}

}  // namespace

// ---- Status ----

s32 Io::getstat(const char* path, platform::IoStat* stat) {
  const std::string shown = path == nullptr ? "" : path;
  const Fault* f = takeFault(IoCall::Getstat, shown);
  // A fault without a result goes on to the real lookup, since it may carry a reportedSize that is
  // applied afterwards.
  if (f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Getstat, shown, 0, *f->fault.result, true));
  }
  const ConsolePath parsed = parseConsolePath(path);
  s32 result = parsed.error;
  if (result == 0 && stat == nullptr) result = error::kBadAddress;
  // The status is built in a local and copied out on success, so a failed call leaves the caller's
  // structure untouched.
  platform::IoStat filled{};
  if (result == 0) {
    switch (parsed.device) {
      case IoDevice::MemoryStick: result = statMemoryStick(parsed.parts, filled); break;
      case IoDevice::Disc: result = statDisc(parsed.parts, filled); break;
      case IoDevice::RawDisc:
      case IoDevice::Flash: result = error::kUnsupported; break;
    }
  }
  // A null stat rules the false size out, because there would be nowhere to write it. Otherwise
  // the fault turns even a failed lookup into a success, so a missing name can appear as a file.
  const bool lies = f != nullptr && f->fault.reportedSize.has_value() && stat != nullptr;
  if (lies) {
    // A plain file of the size given, whatever is there: its real times when
    // the name exists, the clock's when it does not.
    if (result != 0) fillTimes(filled, clockTick());
    filled.mode = kStatModeFile | kStatModeAllAccess;
    filled.attribute = kStatAttributeFile;
    filled.size = *f->fault.reportedSize;
    result = 0;
  }
  if (result == 0) *stat = filled;
  return static_cast<s32>(record(IoCall::Getstat, shown, 0, result, lies));
}

s32 Io::statMemoryStick(const std::vector<std::string>& parts, platform::IoStat& stat) const {
  // A lookup error is passed on as it is; a lookup that worked but found nothing becomes kNoEntry.
  const HostLookup lookup = lookUpOnHost(root_, parts);
  if (lookup.error != 0) return lookup.error;
  if (!lookup.exists) return error::kNoEntry;
  return hostStat(lookup.path, stat);
}

s32 Io::statDisc(const std::vector<std::string>& parts, platform::IoStat& stat) const {
  // The disc was mastered before the console booted; its files show the boot time.
  const u64 tick = console_.config().bootTick;
  const std::string key = joinFolded(parts);
  // Files are looked up before folders. The index gives the spelling that discFiles uses as its
  // key.
  const auto it = discIndex_.find(key);
  if (it != discIndex_.end()) {
    stat = {};
    stat.mode = kStatModeFile | kStatModeReadOnly;
    stat.attribute = kStatAttributeFile;
    stat.size = static_cast<SceOff>(console_.config().discFiles.at(it->second).size());
    fillTimes(stat, tick);
    return 0;
  }
  // The root is accepted by its empty parts, so it need not be listed in discFolders_.
  if (parts.empty() || discFolders_.count(key) != 0) {
    stat = folderStat(tick);
    return 0;
  }
  return error::kNoEntry;
}

// ---- Listing ----

SceUID Io::dopen(const char* path) {
  // The whole folder is read here and kept in the descriptor. dread then walks that snapshot, so
  // files made or removed later do not change a listing already open.
  const std::string shown = path == nullptr ? "" : path;
  if (const Fault* f = takeFault(IoCall::Dopen, shown); f != nullptr && f->fault.result) {
    return static_cast<SceUID>(record(IoCall::Dopen, shown, 0, *f->fault.result, true));
  }
  const ConsolePath parsed = parseConsolePath(path);
  s32 result = parsed.error;
  auto folder = std::make_unique<OpenFile>();
  folder->kind = OpenFile::Kind::Folder;
  folder->path = shown;
  // The listing functions fill this with the folder's own status, which is then used for both "."
  // and "..".
  platform::IoStat own{};
  if (result == 0) {
    switch (parsed.device) {
      case IoDevice::MemoryStick: result = listMemoryStick(parsed.parts, *folder, own); break;
      case IoDevice::Disc: result = listDisc(parsed.parts, *folder, own); break;
      case IoDevice::RawDisc:
      case IoDevice::Flash: result = error::kUnsupported; break;
    }
  }
  if (result == 0) {
    if (!parsed.parts.empty()) {
      // FAT keeps "." and ".." in every folder but the root, and lists them first.
      folder->entries.insert(folder->entries.begin(), {{".", own}, {"..", own}});
    }
    // The entries are complete before the move; folder must not be used after it.
    result = allocateDescriptor(std::move(folder));
  }
  return static_cast<SceUID>(record(IoCall::Dopen, shown, 0, result, false));
}

s32 Io::listMemoryStick(const std::vector<std::string>& parts, OpenFile& folder,
                        platform::IoStat& own) const {
  namespace fs = std::filesystem;
  const HostLookup lookup = lookUpOnHost(root_, parts);
  if (lookup.error != 0) return lookup.error;
  if (!lookup.exists) return error::kNoEntry;
  if (!lookup.isDirectory) return error::kNotDirectory;
  // The lookup has just found the folder, so a failure here is reported as an I/O error and not as
  // a missing name.
  if (hostStat(lookup.path, own) != 0) return error::kIo;
  std::vector<DirectoryEntry>& entries = folder.entries;
  std::error_code ec;
  // The error_code forms report trouble through ec instead of throwing. An error ends the loop,
  // and the check after it fails the whole call, so a partial listing is never handed out as
  // complete.
  for (fs::directory_iterator it(lookup.path, ec), end; !ec && it != end; it.increment(ec)) {
    // The status is taken without following links, so links and special files fail both tests and
    // are left out of the listing.
    const fs::file_status status = fs::symlink_status(it->path(), ec);
    if (ec) break;
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) continue;
    DirectoryEntry entry;
    entry.name = it->path().filename().string();
    // Names over the limit are skipped silently. The length is counted in bytes, not characters.
    if (entry.name.size() > kMaxNameLength) continue;
    // An entry whose status cannot be read, for instance because it vanished during the walk, is
    // dropped without failing the listing.
    if (hostStat(it->path(), entry.stat) != 0) continue;
    entries.push_back(std::move(entry));
  }
  if (ec) return error::kIo;
  // The host iterator promises no order, so sorting makes listings repeatable. The comparison is
  // by bytes: "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return 0;
}

s32 Io::listDisc(const std::vector<std::string>& parts, OpenFile& folder,
                 platform::IoStat& own) const {
  const std::string key = joinFolded(parts);
  // The root skips this test. For other paths, a name that is a file gives kNotDirectory and an
  // unknown one kNoEntry.
  if (!parts.empty() && discFolders_.count(key) == 0) {
    return discIndex_.count(key) != 0 ? error::kNotDirectory : error::kNoEntry;
  }
  const u64 tick = console_.config().bootTick;
  own = folderStat(tick);
  // The trailing slash keeps a sibling out: for folder "a" the prefix "a/" matches "a/b.bin" but
  // not "ab/c.bin". The root has an empty prefix, which matches every name.
  const std::string prefix = key.empty() ? "" : key + "/";
  // The children of the folder: names just below it, folders and files alike.
  auto childName = [&](const std::string& folded, const std::string& original) -> std::string {
    // An empty return means "not a direct child". With prefix "a/", the name "a/b.bin" gives
    // "b.bin", while "a/c/d.bin" leaves "c/d.bin" and is rejected for its slash.
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) return "";
    // The prefix is measured on the folded name but cut from the original, so the listing keeps
    // the disc's spelling. This relies on folding not changing the length of the prefix.
    const std::string rest = original.substr(prefix.size());
    return rest.find('/') == std::string::npos ? rest : "";
  };
  for (const auto& [folded, original] : discFolders_) {
    const std::string name = childName(folded, original);
    if (!name.empty()) folder.entries.push_back({name, folderStat(tick)});
  }
  for (const auto& [folded, original] : discIndex_) {
    // discKey brings the stored name into the form that lines up with the folded key; the lookup
    // of the size below needs the stored name unchanged.
    const std::string name = childName(folded, discKey(original));
    if (name.empty()) continue;
    DirectoryEntry entry{name, {}};
    entry.stat.mode = kStatModeFile | kStatModeReadOnly;
    entry.stat.attribute = kStatAttributeFile;
    entry.stat.size = static_cast<SceOff>(console_.config().discFiles.at(original).size());
    fillTimes(entry.stat, tick);
    folder.entries.push_back(std::move(entry));
  }
  // Folders and files were added in two passes, so this sort is what mixes them into one order by
  // name.
  std::sort(folder.entries.begin(), folder.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return 0;
}

// Returns 1 when an entry was delivered, 0 at the end of the listing, and an error code otherwise.
s32 Io::dread(SceUID fd, platform::IoDirent* entry) {
  OpenFile* folder = descriptor(fd);
  if (folder == nullptr || folder->kind != OpenFile::Kind::Folder) {
    return static_cast<s32>(record(IoCall::Dread, "", 0, error::kBadDescriptor, false));
  }
  if (const Fault* f = takeFault(IoCall::Dread, folder->path); f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Dread, folder->path, 0, *f->fault.result, true));
  }
  if (entry == nullptr) {
    return static_cast<s32>(record(IoCall::Dread, folder->path, 0, error::kBadAddress, false));
  }
  if (folder->fileGone) return static_cast<s32>(record(IoCall::Dread, folder->path, 0, error::kNoEntry, false));
  // The cursor does not move at the end, so further calls keep returning 0.
  if (folder->nextEntry >= folder->entries.size()) {
    return static_cast<s32>(record(IoCall::Dread, folder->path, 0, 0, false));
  }
  // The cursor advances after the fault, null and fileGone checks have passed, so a call that
  // failed there can be repeated without losing an entry.
  const DirectoryEntry& next = folder->entries[folder->nextEntry++];
  recordPosition(fd, *folder);
  // Clearing the structure first leaves no old bytes of the caller's behind the end of the name.
  std::memset(entry, 0, sizeof *entry);
  entry->stat = next.stat;
  // snprintf cuts a name that does not fit and still ends it with a zero.
  std::snprintf(entry->name, sizeof entry->name, "%s", next.name.c_str());
  return static_cast<s32>(record(IoCall::Dread, folder->path, 0, 1, false));
}

s32 Io::dclose(SceUID fd) {
  OpenFile* folder = descriptor(fd);
  if (folder == nullptr || folder->kind != OpenFile::Kind::Folder) {
    return static_cast<s32>(record(IoCall::Dclose, "", 0, error::kBadDescriptor, false));
  }
  // record needs the path after the descriptor is gone, hence the copy.
  const std::string path = folder->path;
  // Like a failed close, a failed dclose still releases the descriptor.
  const Fault* f = takeFault(IoCall::Dclose, path);
  releaseDescriptor(fd);
  const bool faulted = f != nullptr && f->fault.result.has_value();
  return static_cast<s32>(record(IoCall::Dclose, path, 0, faulted ? *f->fault.result : 0, faulted));
}

// ---- Making, removing, renaming ----

s32 Io::mkdir(const char* path, SceMode /*mode: FAT has no permissions*/) {
  const std::string shown = path == nullptr ? "" : path;
  if (const Fault* f = takeFault(IoCall::Mkdir, shown); f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Mkdir, shown, 0, *f->fault.result, true));
  }
  const ConsolePath parsed = parseConsolePath(path);
  s32 result = parsed.error;
  // The device is checked before the host is looked at, so paths on the disc or flash never reach
  // the host folder.
  if (result == 0 && parsed.device != IoDevice::MemoryStick) {
    result = parsed.device == IoDevice::Disc ? error::kReadOnly : error::kUnsupported;
  }
  if (result == 0) {
    const HostLookup lookup = lookUpOnHost(root_, parsed.parts);
    if (lookup.error != 0) {
      result = lookup.error;
    } else if (lookup.exists) {
      result = error::kExists;
    } else {
      // The guard is made before the host call, because adding an entry changes the parent's
      // modification time. The checks above return their errors without needing it.
      KeepFolderTime keep(lookup.path.parent_path());
      // One level is made per call; missing parents are not created here.
      if (::mkdir(lookup.path.c_str(), 0755) != 0) {
        result = errno == ENOSPC ? error::kNoSpace : error::kIo;
      } else {
        // The new folder gets its own time, apart from the parent that the guard covers.
        stampNow(lookup.path);
      }
    }
  }
  return static_cast<s32>(record(IoCall::Mkdir, shown, 0, result, false));
}

s32 Io::remove(const char* path) {
  const std::string shown = path == nullptr ? "" : path;
  if (const Fault* f = takeFault(IoCall::Remove, shown); f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Remove, shown, 0, *f->fault.result, true));
  }
  const ConsolePath parsed = parseConsolePath(path);
  s32 result = parsed.error;
  // The disc refuses as read-only, while the raw disc and flash do not support the call at all.
  if (result == 0 && parsed.device != IoDevice::MemoryStick) {
    result = parsed.device == IoDevice::Disc ? error::kReadOnly : error::kUnsupported;
  }
  if (result == 0) {
    const HostLookup lookup = lookUpOnHost(root_, parsed.parts);
    if (lookup.error != 0) {
      result = lookup.error;
    } else if (!lookup.exists) {
      result = error::kNoEntry;
    } else if (lookup.isDirectory) {
      result = error::kIsDirectory;  // folders go with rmdir, which the modules never call
    } else {
      // Unlinking changes the parent's modification time on the host, so the guard must come first
      // and live until the call is done.
      KeepFolderTime keep(lookup.path.parent_path());
      if (::unlink(lookup.path.c_str()) != 0) result = error::kIo;
    }
  }
  return static_cast<s32>(record(IoCall::Remove, shown, 0, result, false));
}

s32 Io::rename(const char* from, const char* to) {
  const std::string shownFrom = from == nullptr ? "" : from;
  const std::string shownTo = to == nullptr ? "" : to;
  // The joined text is for the record; takeFault gets the two names separately.
  const std::string shown = shownFrom + " -> " + shownTo;
  if (const Fault* f = takeFault(IoCall::Rename, shownFrom, shownTo);
      f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Rename, shown, 0, *f->fault.result, true));
  }
  const ConsolePath source = parseConsolePath(from);
  s32 result = source.error;
  ConsolePath target;
  if (result == 0) {
    // Both "b.txt" and "/b.txt" become the device name followed by "/b.txt". The source's folder
    // is not added, so the new name is taken from the top of the device.
    if (to != nullptr && std::strchr(to, ':') == nullptr) {
      // A new name without a device stays on the source's device.
      target = parseConsolePath((source.deviceName + (to[0] == '/' ? "" : "/") + to).c_str());
    } else {
      target = parseConsolePath(to);
    }
    result = target.error;
  }
  // Storage is compared before the device type, so a rename from the disc to the memory stick
  // reports kCrossDevice and not kReadOnly.
  if (result == 0 && !sameStorage(source, target)) result = error::kCrossDevice;
  if (result == 0 && source.device != IoDevice::MemoryStick) {
    result = source.device == IoDevice::Disc ? error::kReadOnly : error::kUnsupported;
  }
  if (result == 0) result = renameOnMemoryStick(source.parts, target.parts);
  return static_cast<s32>(record(IoCall::Rename, shown, 0, result, false));
}

s32 Io::renameOnMemoryStick(const std::vector<std::string>& from,
                            const std::vector<std::string>& to) {
  if (from.empty() || to.empty()) return error::kAccess;  // the root is not renamed
  // Both names are looked up and checked before the host is changed, so a refusal leaves
  // everything as it was.
  const HostLookup source = lookUpOnHost(root_, from);
  if (source.error != 0) return source.error;
  if (!source.exists) return error::kNoEntry;
  const HostLookup target = lookUpOnHost(root_, to);
  if (target.error != 0) return target.error;
  if (target.exists) {
    // The same entry under another spelling is a change of case, which FAT
    // allows; any other existing name is refused, as on the memory stick.
    std::error_code ec;
    // If the comparison itself fails it returns false, so the rename is refused instead of risking
    // an overwrite.
    if (!std::filesystem::equivalent(source.path, target.path, ec)) return error::kExists;
  }
  if (source.isDirectory) {
    // A folder cannot move into itself.
    const std::string s = source.path.string() + "/";
    // The slash added to the source matters: moving "/x/A" to "/x/A/B" is refused, while "/x/AB"
    // does not match "/x/A/" and is allowed.
    if (target.path.string().compare(0, s.size(), s) == 0) return error::kInvalidArgument;
  }
  // The folder comes from the lookup, but the last name is taken as the caller spelled it. Using
  // target.path whole would keep the old spelling and undo a change of case.
  const std::filesystem::path destination = target.path.parent_path() / to.back();
  // A rename alters the modification time of both parents, so both guards are made before it. They
  // may cover the same folder when the entry stays where it is.
  KeepFolderTime keepSource(source.path.parent_path());
  KeepFolderTime keepTarget(destination.parent_path());
  // A rename keeps the entry's time, on FAT as on the host.
  if (::rename(source.path.c_str(), destination.c_str()) != 0) {
    return errno == ENOSPC ? error::kNoSpace : error::kIo;
  }
  return 0;
}

}  // namespace model
