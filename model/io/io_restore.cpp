// The descriptors' records in kernel memory, kept with every call that opens,
// moves or closes one, and the host's open files made what they say after a
// restore.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/console.h"
#include "model/io/descriptor_records.h"
#include "model/io/io.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"

namespace model {
namespace {

// Mapped case by case, so the values stored in records do not depend on the order of
// OpenFile::Kind. A new kind needs a case here and in openFileKind.
DescriptorKind kindOf(OpenFile::Kind kind) {
  switch (kind) {
    case OpenFile::Kind::HostFile: return DescriptorKind::HostFile;
    case OpenFile::Kind::DiscFile: return DescriptorKind::DiscFile;
    case OpenFile::Kind::RawDisc: return DescriptorKind::RawDisc;
    case OpenFile::Kind::Folder: return DescriptorKind::Folder;
  }
  return DescriptorKind::HostFile;
}

// The reverse of kindOf. The value comes from memory, so one that names no kind falls through to
// HostFile.
OpenFile::Kind openFileKind(DescriptorKind kind) {
  switch (kind) {
    case DescriptorKind::HostFile: return OpenFile::Kind::HostFile;
    case DescriptorKind::DiscFile: return OpenFile::Kind::DiscFile;
    case DescriptorKind::RawDisc: return OpenFile::Kind::RawDisc;
    case DescriptorKind::Folder: return OpenFile::Kind::Folder;
  }
  return OpenFile::Kind::HostFile;
}

// Packs the three flags into one word. reopen unpacks the same bits, and restoreFromMemory
// compares the word as a whole.
u32 accessOf(const OpenFile& file) {
  return (file.readable ? kDescriptorReads : 0u) | (file.writable ? kDescriptorWrites : 0u) |
         (file.append ? kDescriptorAppends : 0u);
}

// Where the next call on the file goes on from.
u64 positionOf(const OpenFile& file) {
  switch (file.kind) {
    case OpenFile::Kind::HostFile: {
      if (file.hostFd < 0) return 0;
      // The host keeps a host file's position; a seek by 0 from the current place reads it without
      // moving it.
      const off_t at = ::lseek(file.hostFd, 0, SEEK_CUR);
      return at < 0 ? 0 : static_cast<u64>(at);
    }
    case OpenFile::Kind::DiscFile:
    case OpenFile::Kind::RawDisc: return file.position;
    case OpenFile::Kind::Folder: return file.nextEntry;
  }
  return 0;
}

// Takes a position in the unit positionOf gives for the same kind: bytes, sectors or an entry
// index.
void moveTo(OpenFile& file, u64 position) {
  switch (file.kind) {
    case OpenFile::Kind::HostFile:
      if (file.hostFd >= 0) ::lseek(file.hostFd, static_cast<off_t>(position), SEEK_SET);
      break;
    case OpenFile::Kind::DiscFile:
    case OpenFile::Kind::RawDisc: file.position = position; break;
    // The folder may list fewer entries now than at the save: index 9 in a list of 5 becomes 5,
    // just past the last.
    case OpenFile::Kind::Folder: file.nextEntry = std::min<usize>(position, file.entries.size()); break;
  }
}

// OpenFile holds the host descriptor as a plain int and has no destructor to close it, so this
// must come before the object is dropped. The -1 makes a second call harmless.
void closeOnHost(OpenFile& file) {
  if (file.hostFd >= 0) ::close(file.hostFd);
  file.hostFd = -1;
}

}  // namespace

// The record is put first and its position then set through the descriptor. The zeroed start
// leaves no stray bytes, and snprintf terminates the path.
void Io::recordOpened(SceUID fd, const OpenFile& file) {
  DescriptorRecord record{};
  record.fd = fd;
  record.kind = kindOf(file.kind);
  record.access = accessOf(file);
  std::snprintf(record.path, sizeof record.path, "%s", file.path.c_str());
  records_->put(record);
  recordPosition(fd, file);
}

ConsoleAddress Io::descriptorRecordAddress(SceUID fd) const { return records_->addressOf(fd); }

// Reads the position from the file as it stands, so it belongs after the call that moved it.
void Io::recordPosition(SceUID fd, const OpenFile& file) { records_->setPosition(fd, positionOf(file)); }

// Drops the file and its record together, so that a restore does not open it again. It does not
// close hostFd; that has to be done before.
void Io::releaseDescriptor(SceUID fd) {
  files_.erase(fd);
  records_->clear(fd);
}

// Builds an open file from its record alone. It does not return null: what can't be opened comes
// back with fileGone set, so the descriptor number stays taken and can still be closed.
std::unique_ptr<OpenFile> Io::reopen(const DescriptorRecord& record) {
  auto file = std::make_unique<OpenFile>();
  file->kind = openFileKind(record.kind);
  file->path = record.path;
  file->readable = (record.access & kDescriptorReads) != 0;
  file->writable = (record.access & kDescriptorWrites) != 0;
  file->append = (record.access & kDescriptorAppends) != 0;
  const ConsolePath parsed = parseConsolePath(record.path);
  file->fileGone = parsed.error != 0;
  if (file->fileGone) return file;
  switch (file->kind) {
    case OpenFile::Kind::HostFile: {
      // As it was opened, but never created or cut again: the file is the
      // stick's as it is now.
      const HostLookup lookup = lookUpOnHost(root_, parsed.parts);
      if (lookup.error != 0 || !lookup.exists || lookup.isDirectory) {
        file->fileGone = true;
        break;
      }
      // O_NOFOLLOW refuses a link that took the file's place after the lookup.
      int flags = O_CLOEXEC | O_NOFOLLOW;
      flags |= file->readable && file->writable ? O_RDWR : file->writable ? O_WRONLY : O_RDONLY;
      if (file->append) flags |= O_APPEND;
      file->hostFd = ::open(lookup.path.c_str(), flags);
      file->fileGone = file->hostFd < 0;
      break;
    }
    case OpenFile::Kind::DiscFile: {
      std::string key;
      // Joins the parts without a leading slash, as discKey leaves names: "A" and "B" give "A/B".
      // The key is folded before the search.
      for (const std::string& part : parsed.parts) key += (key.empty() ? "" : "/") + part;
      const auto it = discIndex_.find(foldCase(key));
      if (it == discIndex_.end()) {
        file->fileGone = true;
      } else {
        // Points into the console's configuration instead of copying, so that vector must outlive
        // the open file.
        file->data = &console_.config().discFiles.at(it->second);
      }
      break;
    }
    case OpenFile::Kind::RawDisc: file->data = &console_.config().volumeDescriptor; break;
    case OpenFile::Kind::Folder: {
      platform::IoStat own{};
      const s32 listed = parsed.device == IoDevice::MemoryStick ? listMemoryStick(parsed.parts, *file, own)
                         : parsed.device == IoDevice::Disc      ? listDisc(parsed.parts, *file, own)
                                                                : error::kUnsupported;
      if (listed != 0) {
        file->fileGone = true;
      } else if (!parsed.parts.empty()) {
        // Below the root the folder starts with "." and "..", both with the folder's own stat.
        // Saved positions count them, so index 2 is the first listed entry.
        file->entries.insert(file->entries.begin(), {{".", own}, {"..", own}});
      }
      break;
    }
  }
  // Comes last because a folder's position is limited by the entries just listed.
  if (!file->fileGone) moveTo(*file, DescriptorRecords::position(record));
  return file;
}

// Goes through every descriptor number, comparing the record in restored memory with the host's
// open file. A matching pair is only moved, a file without a record is closed, a record without a
// matching file is reopened, and a number with neither is left alone.
void Io::restoreFromMemory() {
  for (SceUID fd = kFirstDescriptor; fd < kFirstDescriptor + static_cast<SceUID>(kMaxDescriptors); ++fd) {
    const std::optional<DescriptorRecord> record = records_->find(fd);
    const auto open = files_.find(fd);
    OpenFile* file = open == files_.end() ? nullptr : open->second.get();
    // A file marked gone does not count as a match, so it is looked up again and may be back on
    // the stick.
    if (file != nullptr && record && !file->fileGone && kindOf(file->kind) == record->kind &&
        accessOf(*file) == record->access && file->path == record->path) {
      moveTo(*file, DescriptorRecords::position(*record));
      continue;
    }
    // Opened since the saved moment, or on something else than then. What
    // it wrote stays on the stick, as on the console.
    if (file != nullptr) {
      // Closed before the erase, which would lose the host descriptor, and before reopen puts a
      // new file under the same number.
      closeOnHost(*file);
      files_.erase(open);
    }
    if (record) files_[fd] = reopen(*record);
  }
}

}  // namespace model
