// Console paths and their host side on the memory stick.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "model/console.h"
#include "model/firmware/system_versions.h"
#include "model/io/io.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"

namespace model {
namespace {

struct DeviceName {
  const char* name;
  IoDevice device;
};
// The devices the model serves. The I/O manager matches device names exactly.
// The PSP Go has no disc drive, and its games and plug-ins live on its
// internal memory "ef0:", which the model keeps in the memory stick's folder;
// the other models have no "ef0:".
constexpr DeviceName kDevices[] = {
    {"ms0:", IoDevice::MemoryStick}, {"fatms0:", IoDevice::MemoryStick},
    {"disc0:", IoDevice::Disc},      {"umd0:", IoDevice::RawDisc},
    {"flash0:", IoDevice::Flash},    {"flash1:", IoDevice::Flash},
    {"flash2:", IoDevice::Flash},
};
constexpr DeviceName kGoDevices[] = {
    {"ef0:", IoDevice::MemoryStick}, {"fatef0:", IoDevice::MemoryStick},
    {"flash0:", IoDevice::Flash},    {"flash1:", IoDevice::Flash},
    {"flash2:", IoDevice::Flash},
};

// Asks for the current console only once one exists, so a path parsed before that is matched
// against kDevices.
bool runsOnAGo() {
  return Console::exists() && firmware::hasInternalMemory(Console::current().config().modelNumber);
}

// Characters a FAT long name cannot hold.
bool fatRefuses(char c) {
  // The cast keeps bytes from 0x80 up, as in multi-byte names, out of the control range where char
  // is signed. '/' is not in the list because the parser has already split the path at it.
  return static_cast<unsigned char>(c) < 0x20 || std::strchr("\\:*?\"<>|", c) != nullptr;
}

}  // namespace

// Bytes outside a to z stay as they are and the length does not change: "save_1.Dat" becomes
// "SAVE_1.DAT".
std::string foldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool containsFolded(std::string_view text, std::string_view part) {
  return foldCase(text).find(foldCase(part)) != std::string::npos;
}

// Slashes inside the name and its case are kept: "/a/B/" gives "a/B", and "//" gives an empty key.
std::string discKey(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return std::string(name);
}

ConsolePath parseConsolePath(const char* path) {
  ConsolePath parsed;
  if (path == nullptr) {
    parsed.error = error::kInvalidArgument;
    return parsed;
  }
  // Looks at one byte more than the limit at the most: that is enough to tell a path of exactly
  // kMaxPathLength, which passes, from a longer one, without running on to a distant terminator.
  const std::string_view text(path, strnlen(path, kMaxPathLength + 1));
  if (text.size() > kMaxPathLength) {
    parsed.error = error::kNameTooLong;
    return parsed;
  }
  const usize colon = text.find(':');
  if (colon == std::string_view::npos) {
    parsed.error = error::kNoDevice;
    return parsed;
  }
  // The name keeps its colon, as the tables spell it. A second colon further on ends up in a part
  // and is refused there by fatRefuses.
  parsed.deviceName = std::string(text.substr(0, colon + 1));
  const DeviceName* known = nullptr;
  if (runsOnAGo()) {
    for (const DeviceName& d : kGoDevices) {
      if (parsed.deviceName == d.name) known = &d;
    }
  } else {
    for (const DeviceName& d : kDevices) {
      if (parsed.deviceName == d.name) known = &d;
    }
  }
  if (known == nullptr) {
    parsed.error = error::kNoDevice;
    return parsed;
  }
  parsed.device = known->device;

  std::string_view rest = text.substr(colon + 1);
  while (!rest.empty()) {
    const usize slash = rest.find('/');
    // Without a slash the whole rest is the name. "ms0:/a//b/" yields "", "a", "" and "b"; the
    // empty ones are skipped, so leading, doubled and trailing slashes change nothing.
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // The root has no parent: FAT's root folder holds no ".." entry.
      if (parsed.parts.empty()) {
        parsed.error = error::kNoEntry;
        return parsed;
      }
      // Works on the names alone: "ms0:/a/../b" becomes "b" whether or not "a" exists.
      parsed.parts.pop_back();
      continue;
    }
    if (name.size() > kMaxNameLength) {
      parsed.error = error::kNameTooLong;
      return parsed;
    }
    // Comes after "." and ".." are dealt with, and holds for names on every device, not just the
    // stick.
    if (std::any_of(name.begin(), name.end(), fatRefuses)) {
      parsed.error = error::kInvalidName;
      return parsed;
    }
    parsed.parts.emplace_back(name);
  }
  return parsed;
}

bool sameStorage(const ConsolePath& a, const ConsolePath& b) {
  // Comparing devices makes "ms0:" and "fatms0:" equal. Elsewhere the names must match, since
  // "flash0:" and "flash1:" share IoDevice::Flash but are separate storage.
  if (a.device == IoDevice::MemoryStick || b.device == IoDevice::MemoryStick) {
    return a.device == b.device;
  }
  return a.deviceName == b.deviceName;
}

// Goes down one folder per part, matching names without regard to ASCII case even where the host
// tells them apart. With no parts the result is the root, reported as an existing folder without
// asking the host.
HostLookup lookUpOnHost(const std::filesystem::path& root, const std::vector<std::string>& parts) {
  namespace fs = std::filesystem;
  HostLookup lookup;
  lookup.path = root;
  lookup.exists = true;
  lookup.isDirectory = true;
  for (usize i = 0; i < parts.size(); ++i) {
    // Tested at the start of the next turn, so a regular file is accepted as the last part but not
    // with a name below it.
    if (!lookup.isDirectory) {
      lookup.error = error::kNotDirectory;
      return lookup;
    }
    const std::string wanted = foldCase(parts[i]);
    std::string found;
    std::error_code ec;
    // The error_code forms do not throw on a host failure; they end the loop with ec set, which is
    // why ec is tested before `found` is used.
    for (fs::directory_iterator it(lookup.path, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (foldCase(name) != wanted) continue;
      // The exact spelling wins; among other spellings the first in byte order.
      if (name == parts[i]) {
        found = name;
        break;
      }
      // Keeps the choice independent of the host's listing order: for "save" with "Save" and
      // "SAVE" present, "SAVE" is taken.
      if (found.empty() || name < found) found = name;
    }
    if (ec) {
      lookup.error = error::kIo;
      return lookup;
    }
    if (found.empty()) {
      // Only the last name may be missing: for "a/b/c" a missing "c" is a place to create, a
      // missing "b" an error.
      if (i + 1 != parts.size()) {
        lookup.error = error::kNoEntry;
        return lookup;
      }
      lookup.path /= parts[i];
      lookup.exists = false;
      lookup.isDirectory = false;
      return lookup;
    }
    lookup.path /= found;
    // Looks at the entry itself, where status() would follow a link and report its target.
    const fs::file_status status = fs::symlink_status(lookup.path, ec);
    if (ec || fs::is_symlink(status) ||
        !(fs::is_regular_file(status) || fs::is_directory(status))) {
      // Links could lead out of the folder, and FAT has nothing else.
      lookup.error = error::kAccess;
      return lookup;
    }
    lookup.isDirectory = fs::is_directory(status);
  }
  return lookup;
}

// Has to be constructed before the folder's entries change, as it reads the times here. If they
// cannot be read, known_ stays false and the destructor leaves the folder alone.
KeepFolderTime::KeepFolderTime(const std::filesystem::path& folder) : folder_(folder) {
  struct stat status {};
  if (lstat(folder_.c_str(), &status) == 0) {
    times_[0] = status.st_atim;
    times_[1] = status.st_mtim;
    known_ = true;
  }
}

KeepFolderTime::~KeepFolderTime() {
  // times_ holds access time first and modification time second, the order utimensat takes. A
  // failure is ignored, as a destructor has no result to give.
  if (known_) utimensat(AT_FDCWD, folder_.c_str(), times_, AT_SYMLINK_NOFOLLOW);
}

}  // namespace model
