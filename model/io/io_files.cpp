// Files: open, read, write, seek and close on the memory stick, the disc's
// files and the raw disc.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "model/console.h"
#include "model/io/io.h"
#include "model/io/io_internal.h"
#include "model/kernel/kernel_errors.h"

namespace model {
namespace {

// Open flags beyond platform/records.h that the model honours.
constexpr s32 kIoAccessMask = 0x0003;
constexpr s32 kIoExclusive = 0x0800;  // with create: fail when the file exists

// The raw disc: sectors before the descriptor read as zeros (the system area).
u64 rawDiscSectors(const std::vector<u8>& descriptor) {
  // The descriptor, when there is one, is the last readable sector, so the disc is one sector
  // longer than the zeros before it. An empty descriptor ends the disc right after the zeros,
  // which keeps readFile from reaching the sector it would copy from those bytes.
  return descriptor.empty() ? kVolumeDescriptorSector : kVolumeDescriptorSector + 1;
}

// A full host disk keeps its own code; other host errors collapse into kIo.
s32 hostError(int code) { return code == ENOSPC ? error::kNoSpace : error::kIo; }

}  // namespace

// ---- Open ----

SceUID Io::open(const char* path, s32 flags, SceMode /*mode: FAT has no permissions*/) {
  const std::string shown = path == nullptr ? "" : path;
  // An injected result ends the call before the path is parsed, so nothing is created or truncated
  // on the host. A fault without a result is passed over here.
  if (const Fault* f = takeFault(IoCall::Open, shown); f != nullptr && f->fault.result) {
    return static_cast<SceUID>(record(IoCall::Open, shown, 0, *f->fault.result, true));
  }
  const ConsolePath parsed = parseConsolePath(path);
  s32 result = parsed.error;
  const s32 access = flags & kIoAccessMask;
  // An error from the path parser wins over bad flags. With neither access bit set, the file could
  // be neither read nor written, so the open is refused.
  if (result == 0 && access == 0) result = error::kInvalidArgument;

  auto file = std::make_unique<OpenFile>();
  file->path = shown;
  file->readable = (access & platform::kIoReadOnly) != 0;
  file->writable = (access & platform::kIoWriteOnly) != 0;
  file->append = (flags & platform::kIoAppend) != 0;
  if (result == 0) {
    switch (parsed.device) {
      case IoDevice::MemoryStick:
        result = openOnMemoryStick(*file, parsed.parts, flags);
        break;
      case IoDevice::Disc:
        result = openOnDisc(*file, parsed.parts, flags);
        break;
      case IoDevice::RawDisc:
        if (!parsed.parts.empty()) {
          result = error::kNoEntry;
        } else if (file->writable) {
          result = error::kReadOnly;
        } else {
          file->kind = OpenFile::Kind::RawDisc;
          // The file borrows the configuration's bytes instead of copying them, so they must stay
          // in place while the descriptor is open. Disc files work the same way.
          file->data = &console_.config().volumeDescriptor;
        }
        break;
      case IoDevice::Flash:
        // Flash is never opened: a device name found in assignments_ gives kUnsupported, another
        // name kNoDevice.
        result = assignments_.count(parsed.deviceName) != 0 ? error::kUnsupported
                                                            : error::kNoDevice;
        break;
    }
  }
  // Ownership moves into allocateDescriptor, so file must not be used after this line. The result
  // is then the new descriptor or an error.
  if (result == 0) result = allocateDescriptor(std::move(file));
  return static_cast<SceUID>(record(IoCall::Open, shown, 0, result, false));
}

s32 Io::openOnMemoryStick(OpenFile& file, const std::vector<std::string>& parts, s32 flags) {
  const HostLookup lookup = lookUpOnHost(root_, parts);
  if (lookup.error != 0) return lookup.error;
  if (lookup.exists && lookup.isDirectory) return error::kIsDirectory;
  const bool create = (flags & platform::kIoCreate) != 0;
  if (!lookup.exists && !create) return error::kNoEntry;
  // The exclusive flag has no effect without create.
  if (lookup.exists && create && (flags & kIoExclusive) != 0) return error::kExists;

  int hostFlags = O_CLOEXEC | O_NOFOLLOW;
  hostFlags |= file.readable && file.writable ? O_RDWR : file.writable ? O_WRONLY : O_RDONLY;
  if (create) hostFlags |= O_CREAT;
  // Truncation needs write access. POSIX leaves O_TRUNC with O_RDONLY undefined, so a read-only
  // open that asks for truncation leaves the contents alone.
  const bool truncate = file.writable && (flags & platform::kIoTruncate) != 0;
  if (truncate) hostFlags |= O_TRUNC;
  if ((flags & platform::kIoAppend) != 0) hostFlags |= O_APPEND;

  int fd = -1;
  {
    // A new entry changes the folder's modification time on the host, so the guard has to exist
    // before the open. It is made just for a missing name, since opening an existing file does not
    // alter its folder.
    std::optional<KeepFolderTime> keep;
    if (!lookup.exists) keep.emplace(lookup.path.parent_path());
    fd = ::open(lookup.path.c_str(), hostFlags, 0644);
  }
  if (fd < 0) return hostError(errno);
  file.kind = OpenFile::Kind::HostFile;
  file.hostFd = fd;
  if (!lookup.exists || truncate) {
    // Creating or emptying a file counts as a change even when no write follows, so close will
    // stamp it again.
    file.touched = true;
    stampNow(fd);
  }
  return 0;
}

s32 Io::openOnDisc(OpenFile& file, const std::vector<std::string>& parts, s32 flags) {
  std::string key;
  // The parts {"A", "b.bin"} become "A/b.bin", and folding then lets the lookup ignore case. The
  // root gives an empty key.
  for (const std::string& part : parts) key += (key.empty() ? "" : "/") + part;
  const std::string folded = foldCase(key);
  const auto it = discIndex_.find(folded);
  if (it == discIndex_.end()) {
    if (parts.empty() || discFolders_.count(folded) != 0) return error::kIsDirectory;
    // For a missing name, asking to write or create reports the read-only medium. Create on an
    // existing disc file opened for reading is simply ignored.
    return file.writable || (flags & platform::kIoCreate) != 0 ? error::kReadOnly
                                                               : error::kNoEntry;
  }
  if (file.writable) return error::kReadOnly;
  file.kind = OpenFile::Kind::DiscFile;
  // The index maps the folded key to the name as discFiles spells it, and at() throws if the two
  // ever disagree.
  file.data = &console_.config().discFiles.at(it->second);
  return 0;
}

// ---- Close ----

s32 Io::close(SceUID fd) {
  OpenFile* file = descriptor(fd);
  if (file == nullptr || file->kind == OpenFile::Kind::Folder) {
    return static_cast<s32>(record(IoCall::Close, "", 0, error::kBadDescriptor, false));
  }
  // The path is copied because record still needs it after the descriptor is released.
  const std::string path = file->path;
  const Fault* f = takeFault(IoCall::Close, path);
  if (file->hostFd >= 0) {
    // The stamp goes through the host descriptor, so it must come before that descriptor is
    // closed.
    if (file->touched) stampNow(file->hostFd);
    ::close(file->hostFd);
  }
  releaseDescriptor(fd);
  // A fault changes just the reported result: by now the host file is closed and the descriptor
  // released, so the caller must not close it again.
  const bool faulted = f != nullptr && f->fault.result.has_value();
  return static_cast<s32>(record(IoCall::Close, path, 0, faulted ? *f->fault.result : 0, faulted));
}

// ---- Read and write ----

s32 Io::read(SceUID fd, void* buffer, SceSize size) {
  OpenFile* file = descriptor(fd);
  if (file == nullptr || file->kind == OpenFile::Kind::Folder || !file->readable) {
    return static_cast<s32>(record(IoCall::Read, file ? file->path : "", size,
                                   error::kBadDescriptor, false));
  }
  // The count is returned as an s32, so a size above INT_MAX could not be reported. A null buffer
  // is accepted for a size of zero, and when both are wrong the size decides the error.
  if (size > static_cast<SceSize>(INT_MAX) || (buffer == nullptr && size > 0)) {
    return static_cast<s32>(record(IoCall::Read, file->path, size,
                                   size > static_cast<SceSize>(INT_MAX) ? error::kInvalidArgument
                                                                        : error::kBadAddress,
                                   false));
  }
  const Fault* f = takeFault(IoCall::Read, file->path);
  if (f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Read, file->path, size, *f->fault.result, true));
  }
  if (file->fileGone) return static_cast<s32>(record(IoCall::Read, file->path, size, error::kNoEntry, false));
  // A fault without a result still lets the read run, shortened by shortBy, and the call is
  // recorded as faulted.
  const s32 result = readFile(*file, static_cast<u8*>(buffer), size, f ? f->fault.shortBy : 0);
  recordPosition(fd, *file);
  return static_cast<s32>(record(IoCall::Read, file->path, size, result, f != nullptr));
}

s32 Io::readFile(OpenFile& file, u8* buffer, u64 size, u32 shortBy) {
  switch (file.kind) {
    case OpenFile::Kind::HostFile: {
      struct stat status {};
      // Host files keep their position in the host descriptor, not in file.position; a seek by
      // zero reads it without moving it.
      const off_t position = ::lseek(file.hostFd, 0, SEEK_CUR);
      if (position < 0 || fstat(file.hostFd, &status) != 0) return error::kIo;
      const u64 left = status.st_size > position ? static_cast<u64>(status.st_size - position) : 0;
      u64 want = std::min(size, left);
      // A size of 100 with 60 bytes left and shortBy 10 gives 50. The inner minimum stops the
      // unsigned value from wrapping: shortBy 80 gives 0.
      want -= std::min<u64>(want, shortBy);
      u64 done = 0;
      while (done < want) {
        const ssize_t n = ::read(file.hostFd, buffer + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read are returned as a short count; the error is reported when there are
        // none.
        if (n < 0) return done > 0 ? static_cast<s32>(done) : error::kIo;
        if (n == 0) break;
        done += static_cast<u64>(n);
      }
      return static_cast<s32>(done);
    }
    case OpenFile::Kind::DiscFile: {
      const u64 length = file.data->size();
      // seekFile allows a position past the end, where the plain subtraction would wrap. Such a
      // read returns 0.
      const u64 left = file.position < length ? length - file.position : 0;
      u64 want = std::min(size, left);
      want -= std::min<u64>(want, shortBy);
      if (want > 0) std::memcpy(buffer, file.data->data() + file.position, want);
      file.position += want;
      return static_cast<s32>(want);
    }
    case OpenFile::Kind::RawDisc: {
      // Here size, position and the returned count are in sectors, so the buffer must hold
      // kDiscSectorBytes for each one. With a descriptor present, asking for 4 sectors from the
      // one just before it returns 2.
      const u64 sectors = rawDiscSectors(*file.data);
      const u64 left = file.position < sectors ? sectors - file.position : 0;
      u64 want = std::min(size, left);
      want -= std::min<u64>(want, shortBy);
      for (u64 i = 0; i < want; ++i) {
        u8* sector = buffer + i * kDiscSectorBytes;
        std::memset(sector, 0, kDiscSectorBytes);
        if (file.position + i == kVolumeDescriptorSector) {
          // A descriptor shorter than a sector keeps the zeros after it, and a longer one is cut
          // to fit the caller's sector.
          std::memcpy(sector, file.data->data(), std::min<usize>(file.data->size(), kDiscSectorBytes));
        }
      }
      file.position += want;
      return static_cast<s32>(want);
    }
    case OpenFile::Kind::Folder:
      break;
  }
  return error::kBadDescriptor;
}

s32 Io::write(SceUID fd, const void* buffer, SceSize size) {
  OpenFile* file = descriptor(fd);
  if (file == nullptr || file->kind == OpenFile::Kind::Folder || !file->writable) {
    return static_cast<s32>(record(IoCall::Write, file ? file->path : "", size,
                                   error::kBadDescriptor, false));
  }
  if (size > static_cast<SceSize>(INT_MAX) || (buffer == nullptr && size > 0)) {
    return static_cast<s32>(record(IoCall::Write, file->path, size,
                                   size > static_cast<SceSize>(INT_MAX) ? error::kInvalidArgument
                                                                        : error::kBadAddress,
                                   false));
  }
  // The fault is asked for after the argument checks, so a call refused above does not reach it.
  const Fault* f = takeFault(IoCall::Write, file->path);
  if (f != nullptr && f->fault.result) {
    return static_cast<s32>(record(IoCall::Write, file->path, size, *f->fault.result, true));
  }
  if (file->fileGone) return static_cast<s32>(record(IoCall::Write, file->path, size, error::kNoEntry, false));
  const s32 result =
      writeFile(*file, static_cast<const u8*>(buffer), size, f ? f->fault.shortBy : 0);
  recordPosition(fd, *file);
  return static_cast<s32>(record(IoCall::Write, file->path, size, result, f != nullptr));
}

s32 Io::writeFile(OpenFile& file, const u8* buffer, u64 size, u32 shortBy) {
  // The open functions refuse write access on the disc and the raw disc, so a writable file is a
  // host file.
  if (file.kind != OpenFile::Kind::HostFile) return error::kBadDescriptor;
  // A size of 100 with shortBy 30 writes 70 bytes, and the caller sees 70 as the result.
  const u64 want = size - std::min<u64>(size, shortBy);
  u64 done = 0;
  while (done < want) {
    const ssize_t n = ::write(file.hostFd, buffer + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Once part of the data is on the host, the partial count is reported instead of the error,
      // and the file is still stamped below.
      if (done > 0) break;
      return hostError(errno);
    }
    done += static_cast<u64>(n);
  }
  file.touched = true;
  stampNow(file.hostFd);
  return static_cast<s32>(done);
}

// ---- Seek ----

SceOff Io::lseek(SceUID fd, SceOff offset, s32 whence) {
  OpenFile* file = descriptor(fd);
  if (file == nullptr || file->kind == OpenFile::Kind::Folder) {
    return record(IoCall::Lseek, "", 0, error::kBadDescriptor, false);
  }
  const Fault* f = takeFault(IoCall::Lseek, file->path);
  if (f != nullptr && f->fault.result) {
    return record(IoCall::Lseek, file->path, 0, *f->fault.result, true);
  }
  if (file->fileGone) return record(IoCall::Lseek, file->path, 0, error::kNoEntry, false);
  // The result stays 64-bit all the way to the caller, unlike the counts of read and write.
  const SceOff result = seekFile(*file, offset, whence);
  recordPosition(fd, *file);
  return record(IoCall::Lseek, file->path, 0, result, f != nullptr);
}

SceOff Io::seekFile(OpenFile& file, SceOff offset, s32 whence) {
  if (whence != platform::kIoSeekSet && whence != platform::kIoSeekCur &&
      whence != platform::kIoSeekEnd) {
    return error::kInvalidArgument;
  }
  s64 current = 0;
  s64 end = 0;
  switch (file.kind) {
    case OpenFile::Kind::HostFile: {
      struct stat status {};
      const off_t position = ::lseek(file.hostFd, 0, SEEK_CUR);
      if (position < 0 || fstat(file.hostFd, &status) != 0) return error::kIo;
      current = position;
      end = status.st_size;
      break;
    }
    case OpenFile::Kind::DiscFile:
      current = static_cast<s64>(file.position);
      end = static_cast<s64>(file.data->size());
      break;
    case OpenFile::Kind::RawDisc:
      current = static_cast<s64>(file.position);
      // Seeks on the raw disc count in sectors, as its reads do.
      end = static_cast<s64>(rawDiscSectors(*file.data));
      break;
    case OpenFile::Kind::Folder:
      return error::kBadDescriptor;
  }
  const s64 base = whence == platform::kIoSeekSet ? 0 : whence == platform::kIoSeekCur ? current : end;
  s64 target = 0;
  // With the end at 100, an offset of -150 from it gives -50 and is refused before the position
  // changes. A target past the end is accepted.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return error::kInvalidArgument;
  if (file.kind == OpenFile::Kind::HostFile) {
    // The base is already worked out, so the host is given an absolute position whatever whence
    // was.
    if (::lseek(file.hostFd, static_cast<off_t>(target), SEEK_SET) < 0) return error::kInvalidArgument;
  } else {
    file.position = static_cast<u64>(target);
  }
  return target;
}

}  // namespace model
