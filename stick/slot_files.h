// The files of one slot on the memory stick, as the engine and the menu both
// name them: the state file and its picture, and the names a save or an
// exchange passes through. Every name is the state file's path with another
// three-letter extension. Compiled into both modules.
//
//   .bin  the state        .bmp  its picture (the moment the state holds)
//   .new  a state being written; never a slot's state until renamed .bin
//   .old  the state a save replaces, kept until the new one is in place;
//         empty when the slot held none
//   .bmn  the picture of the state being saved
//   .bmo  the picture of the state a save replaces
//   .bmv  that picture on its way to the slot's previous generation
//         (stick/slot_generations.h)
#pragma once
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale::slotfiles {

enum class SlotFile : u32 { kState, kPicture, kNewState, kOldState, kNewPicture, kOldPicture, kRetiringPicture };

inline constexpr const char* kExtensions[] = {"bin", "bmp", "new", "old", "bmn", "bmo", "bmv"};
inline constexpr u32 kExtensionLength = 3;
// Long enough for every path either module builds.
inline constexpr u32 kSlotPathBytes = 256;

constexpr const char* extensionOf(SlotFile file) { return kExtensions[static_cast<u32>(file)]; }

// The path of one of the slot's files: `statePath` (ending in ".bin") with the
// file's extension, into `out` of kSlotPathBytes. False when it does not fit.
inline bool slotFilePath(const char* statePath, SlotFile file, char* out) {
  u32 length = 0;
  while (statePath[length] != 0) {
    if (length + 1 >= kSlotPathBytes) return false;
    out[length] = statePath[length];
    ++length;
  }
  if (length < kExtensionLength + 1 || out[length - kExtensionLength - 1] != '.') return false;
  const char* extension = extensionOf(file);
  for (u32 i = 0; i < kExtensionLength; ++i) out[length - kExtensionLength + i] = extension[i];
  out[length] = 0;
  return true;
}

// The file system's answer for a name that does not exist; any other failure
// says nothing about the file.
inline constexpr s32 kNoSuchFile = static_cast<s32>(0x80010002);

// What a look at a name found: a step that would go wrong on a wrong answer
// stops at kUnknown (a call that failed) rather than take it for kAbsent.
enum class Found : u32 { kAbsent, kPresent, kUnknown };

inline Found findPath(const char* path, s64* size = nullptr) {
  platform::IoStat stat;
  const s32 result = sceIoGetstat(path, &stat);
  if (result == kNoSuchFile) return Found::kAbsent;
  if (result < 0) return Found::kUnknown;
  if (size != nullptr) *size = stat.size < 0 ? 0 : stat.size;
  return Found::kPresent;
}

inline Found findSlotFile(const char* statePath, SlotFile file, s64* size = nullptr) {
  char path[kSlotPathBytes];
  if (!slotFilePath(statePath, file, path)) return Found::kUnknown;
  return findPath(path, size);
}

// A look that a step acts on (a file goes, or is taken for the slot's own) is
// taken twice: a stick that gives one wrong answer cannot give the same wrong
// answer to both, and two that differ are kUnknown.
inline Found findPathSurely(const char* path, s64* size = nullptr) {
  s64 firstSize = 0;
  s64 secondSize = 0;
  const Found first = findPath(path, &firstSize);
  if (first == Found::kUnknown) return Found::kUnknown;
  const Found second = findPath(path, &secondSize);
  if (second != first || firstSize != secondSize) return Found::kUnknown;
  if (size != nullptr) *size = firstSize;
  return first;
}

inline Found findSlotFileSurely(const char* statePath, SlotFile file, s64* size = nullptr) {
  char path[kSlotPathBytes];
  if (!slotFilePath(statePath, file, path)) return Found::kUnknown;
  return findPathSurely(path, size);
}

// Renames one of the slot's files to another of its names (which must be free:
// the memory stick refuses to rename onto an existing name).
inline bool moveSlotFile(const char* statePath, SlotFile from, SlotFile to) {
  char source[kSlotPathBytes];
  char target[kSlotPathBytes];
  return slotFilePath(statePath, from, source) && slotFilePath(statePath, to, target) &&
         sceIoRename(source, target) >= 0;
}

inline bool removeSlotFile(const char* statePath, SlotFile file) {
  char path[kSlotPathBytes];
  return slotFilePath(statePath, file, path) && sceIoRemove(path) >= 0;
}

// Creates the slot's file empty (the marker of a save into an empty slot).
// Never over an existing file: a look that wrongly said "no such file" must
// not cost the state that name holds.
inline bool createEmptySlotFile(const char* statePath, SlotFile file) {
  constexpr s32 kCreateNewWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoExclusive;
  constexpr SceMode kFileMode = 0x1ff;
  char path[kSlotPathBytes];
  if (!slotFilePath(statePath, file, path)) return false;
  const SceUID fd = sceIoOpen(path, kCreateNewWrite, kFileMode);
  if (fd < 0) return false;
  return sceIoClose(fd) >= 0;
}

// Where files that nothing can tell the owner of are moved (a spare of an
// exchange no journal accounts for, a state beside names of no point of a
// save): nothing may delete them, and left where they are they would stop
// every exchange or save.
inline constexpr char kLeftoverFolderName[] = "LEFTOVER";
// Tries at a free name in the leftover folder ("statestmp_0.bin", then
// "1_statestmp_0.bin" to "99_statestmp_0.bin").
inline constexpr u32 kLeftoverNameTries = 100;

// "<folder>/LEFTOVER/<n>_<name>" of the path's folder and name (no "<n>_" for
// try 0) into `out` (kSlotPathBytes); false when it does not fit.
inline bool leftoverPathOf(const char* path, u32 attempt, char* out) {
  u32 slash = 0;
  bool found = false;
  for (u32 i = 0; path[i] != 0; ++i) {
    if (path[i] == '/') {
      slash = i;
      found = true;
    }
  }
  if (!found) return false;
  char prefix[4] = {};
  if (attempt > 0) {
    u32 at = 0;
    if (attempt >= 10) prefix[at++] = static_cast<char>('0' + attempt / 10 % 10);
    prefix[at++] = static_cast<char>('0' + attempt % 10);
    prefix[at] = '_';
  }
  u32 length = 0;
  auto append = [&](const char* text, u32 count) {
    for (u32 i = 0; i < count && text[i] != 0; ++i) {
      if (length + 1 >= kSlotPathBytes) return false;
      out[length++] = text[i];
    }
    return true;
  };
  constexpr u32 kAll = 0xffffffffu;
  const bool fits = append(path, slash + 1) && append(kLeftoverFolderName, kAll) && append("/", kAll) &&
                    append(prefix, kAll) && append(path + slash + 1, kAll);
  out[length] = 0;
  return fits;
}

// Moves the file or folder at `path` into the leftover folder beside it,
// under the first name free there. True once it has left its name.
inline bool moveAsidePath(const char* path) {
  constexpr SceMode kFolderMode = 0777;
  char folder[kSlotPathBytes];
  if (!leftoverPathOf(path, 0, folder)) return false;
  // The leftover folder itself, made the first time it is needed.
  u32 end = 0;
  for (u32 i = 0; folder[i] != 0; ++i) {
    if (folder[i] == '/') end = i;
  }
  folder[end] = 0;
  sceIoMkdir(folder, kFolderMode);
  char to[kSlotPathBytes];
  for (u32 attempt = 0; attempt < kLeftoverNameTries; ++attempt) {
    if (!leftoverPathOf(path, attempt, to)) return false;
    if (sceIoRename(path, to) >= 0) return findPath(path) == Found::kAbsent;
    // Only a taken name is worth another try.
    if (findPath(to) != Found::kPresent) return false;
  }
  return false;
}

inline bool moveSlotFileAside(const char* statePath, SlotFile file) {
  char path[kSlotPathBytes];
  return slotFilePath(statePath, file, path) && moveAsidePath(path);
}

}  // namespace ambervale::slotfiles
