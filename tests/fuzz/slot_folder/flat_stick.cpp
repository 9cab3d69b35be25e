/*
 * Keeps a small file system in memory and answers the sceIo calls from it, with one fault that can
 * be armed to strike a chosen call. Files and folders lie side by side in one fixed table under
 * their full paths; what a folder holds is worked out by comparing paths, without regard to case.
 * Descriptors refer to table entries by index. Each sceIo call first asks take() whether the fault
 * is its own, so every call counts towards the fault, even one that then fails. reset() has to
 * come first, because it adds the root without which no other path has a parent.
 */
#include "tests/fuzz/slot_folder/flat_stick.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/records.h"

namespace flatstick {
namespace {

// As s32 these codes are negative, which keeps them apart from descriptors, byte counts and 0.
constexpr s32 kNoSuchFile = static_cast<s32>(0x80010002);
constexpr s32 kIoError = static_cast<s32>(0x80010005);
constexpr s32 kExists = static_cast<s32>(0x80010011);
constexpr s32 kIsFolder = static_cast<s32>(0x80010015);
constexpr s32 kNoSpace = static_cast<s32>(0x8001001C);
constexpr s32 kBadDescriptor = static_cast<s32>(0x80010009);
constexpr SceMode kModeFolder = 0x1000;
constexpr SceMode kModeFile = 0x2000;
constexpr SceMode kModeAll = 0x01FF;
constexpr u32 kMaxDescriptors = 8;
// Descriptors run from 3 to 10, and files and folders draw on the same eight.
constexpr SceUID kFirstDescriptor = 3;
// The size sceIoGetstat reports for a file it was told to claim is there.
constexpr s64 kPhantomSize = 40;

// An open file or an open folder. `entry` is set for files and `listing` with `count` for folders.
// The index stays right across a rename, which changes the path but keeps the table slot.
struct Descriptor {
  bool used;
  bool folder;
  bool writable;
  u32 entry;
  // A byte offset in a file, but the next index into the listing for a folder.
  u32 position;
  // A folder's listing, by entry index, in byte order of the names.
  u32 listing[kMaxEntries];
  u32 count;
};

Entry table[kMaxEntries];
Descriptor descriptors[kMaxDescriptors];
// The fault waits for callsLeft more calls, strikes one, and is then disarmed; hasFired remembers
// it until the next reset.
Wrong armedKind = Wrong::kNone;
u32 callsLeft = 0;
bool hasFired = false;

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool samePath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    // Both characters are equal here, so this zero ends both paths; a path that is only the start
    // of the other fails the test above.
    if (*a == 0) return true;
  }
}

// FNV-1a over the folded characters. The folding must match samePath: two spellings of one path
// need the same hash, or indexOf would miss the entry.
u32 hashOf(const char* path) {
  u32 hash = 2166136261u;
  for (; *path != 0; ++path) hash = (hash ^ static_cast<u8>(fold(*path))) * 16777619u;
  return hash;
}

s32 indexOf(const char* path) {
  const u32 hash = hashOf(path);
  for (u32 i = 0; i < kMaxEntries; ++i) {
    // The hash rules out most entries cheaply and samePath settles the rest, so whoever changes a
    // path must renew its hash.
    if (table[i].used && table[i].hash == hash && samePath(table[i].path, path))
      return static_cast<s32>(i);
  }
  return -1;
}

// The length of the folder part of `path` (up to its last '/').
u32 folderLength(const char* path) {
  // For "ms0:/A/B.bin" the last slash is at 6, which leaves "ms0:/A"; for "ms0:/A" it is at 4. A
  // path without a slash gives 0.
  u32 slash = 0;
  for (u32 i = 0; path[i] != 0; ++i) {
    if (path[i] == '/') slash = i;
  }
  return slash;
}

bool parentIsFolder(const char* path) {
  char parent[kMaxPath];
  const u32 length = folderLength(path);
  // Length 0 means there is no folder part, so such a path has no parent and is refused.
  if (length == 0 || length >= kMaxPath) return false;
  std::memcpy(parent, path, length);
  parent[length] = 0;
  const s32 i = indexOf(parent);
  return i >= 0 && table[i].folder;
}

s32 freeEntry() {
  for (u32 i = 0; i < kMaxEntries; ++i) {
    if (!table[i].used) return static_cast<s32>(i);
  }
  return -1;
}

// Refuses a full table, a path or data too long for its buffer, and a path already present in any
// case. It does not look for the parent; addFile and addFolder do that first.
bool add(const char* path, bool folder, const u8* data, u32 size) {
  const usize length = std::strlen(path);
  const s32 i = freeEntry();
  if (i < 0 || length >= kMaxPath || size > kMaxData || indexOf(path) >= 0) return false;
  Entry& e = table[i];
  e = {};
  e.used = true;
  e.folder = folder;
  std::memcpy(e.path, path, length + 1);
  e.hash = hashOf(path);
  // Callers pass a null pointer for empty entries, so nothing is copied at size 0.
  if (size > 0) std::memcpy(e.data, data, size);
  e.size = size;
  return true;
}

// The armed fault, when this call is the chosen one.
Wrong take() {
  // With arm(kind, 2) two calls pass, the third gets the fault and later ones get kNone again.
  if (armedKind == Wrong::kNone) return Wrong::kNone;
  if (callsLeft > 0) {
    --callsLeft;
    return Wrong::kNone;
  }
  const Wrong kind = armedKind;
  armedKind = Wrong::kNone;
  // Records that a call received the fault, whatever that call then made of it.
  hasFired = true;
  return kind;
}

// Gives null for a number outside the range as well as for one that is closed, so callers need one
// test for both.
Descriptor* descriptor(SceUID fd) {
  if (fd < kFirstDescriptor || fd >= kFirstDescriptor + static_cast<SceUID>(kMaxDescriptors))
    return nullptr;
  Descriptor& d = descriptors[fd - kFirstDescriptor];
  return d.used ? &d : nullptr;
}

}  // namespace

void reset(const char* root) {
  std::memset(table, 0, sizeof table);
  std::memset(descriptors, 0, sizeof descriptors);
  disarm();
  hasFired = false;
  // Goes straight to add(), since the root's own parent is not in the table.
  add(root, true, nullptr, 0);
}

bool addFile(const char* path, const u8* data, u32 size) {
  return parentIsFolder(path) && add(path, false, data, size);
}
bool addFolder(const char* path) {
  return parentIsFolder(path) && add(path, true, nullptr, 0);
}

// The pointer leads into the live table, so what it shows changes with later calls; reset() clears
// it.
const Entry* find(const char* path) {
  const s32 i = indexOf(path);
  return i < 0 ? nullptr : &table[i];
}

// Gives the start of all kMaxEntries slots, free ones included, so a reader must look at `used`.
const Entry* entries() {
  return table;
}

// Replaces a fault still waiting. It leaves hasFired alone, so fired() may still speak of an
// earlier one.
void arm(Wrong kind, u32 call) {
  armedKind = kind;
  callsLeft = call;
}

void disarm() {
  armedKind = Wrong::kNone;
}
bool fired() {
  return hasFired;
}

}  // namespace flatstick

using flatstick::Entry;
using flatstick::Wrong;
using namespace flatstick;

extern "C" {

s32 sceIoGetstat(const char* path, platform::IoStat* stat) {
  const Wrong wrong = take();
  if (wrong == Wrong::kSayAbsent) return kNoSuchFile;
  // Claims an ordinary file without looking the path up, so it may report one that does not exist.
  if (wrong == Wrong::kSayPresent) {
    *stat = {};
    stat->mode = kModeFile | kModeAll;
    stat->size = kPhantomSize;
    return 0;
  }
  if (wrong != Wrong::kNone) return kIoError;
  const s32 i = indexOf(path);
  if (i < 0) return kNoSuchFile;
  *stat = {};
  stat->mode = (table[i].folder ? kModeFolder : kModeFile) | kModeAll;
  stat->size = table[i].size;
  return 0;
}

SceUID sceIoOpen(const char* path, s32 flags, SceMode) {
  const Wrong wrong = take();
  if (wrong == Wrong::kSayAbsent) return kNoSuchFile;
  if (wrong != Wrong::kNone) return kIoError;
  // The descriptor is found before anything is created, so a call that fails for want of one
  // leaves no new file behind.
  SceUID fd = -1;
  for (u32 d = 0; d < kMaxDescriptors && fd < 0; ++d) {
    if (!descriptors[d].used) fd = kFirstDescriptor + static_cast<SceUID>(d);
  }
  if (fd < 0) return kIoError;
  s32 i = indexOf(path);
  const bool writable = (flags & platform::kIoWriteOnly) != 0;
  if (i >= 0 && table[i].folder) return kIsFolder;
  if (i >= 0 && (flags & platform::kIoCreate) != 0 && (flags & platform::kIoExclusive) != 0)
    return kExists;
  if (i < 0) {
    if ((flags & platform::kIoCreate) == 0) return kNoSuchFile;
    // addFile gives just false, so the parent is asked for again: a missing one is kNoSuchFile,
    // any other refusal kNoSpace.
    if (!addFile(path, nullptr, 0)) return parentIsFolder(path) ? kNoSpace : kNoSuchFile;
    i = indexOf(path);
  }
  // Comes after the refusals, so a failed open leaves the contents alone.
  if (writable && (flags & platform::kIoTruncate) != 0) table[i].size = 0;
  Descriptor& d = descriptors[fd - kFirstDescriptor];
  d = {};
  d.used = true;
  d.writable = writable;
  d.entry = static_cast<u32>(i);
  return fd;
}

s32 sceIoClose(SceUID fd) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || d->folder) return kBadDescriptor;
  // The descriptor is freed even when the armed fault makes the call report an error.
  d->used = false;
  return wrong == Wrong::kNone || wrong == Wrong::kSayDone ? 0 : kIoError;
}

s32 sceIoRead(SceUID fd, void* buffer, SceSize size) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || d->folder || !table[d->entry].used) return kBadDescriptor;
  if (wrong != Wrong::kNone && wrong != Wrong::kShort) return kIoError;
  const Entry& e = table[d->entry];
  // The position can lie beyond the end, after a seek or a truncation through another descriptor;
  // that reads as 0 bytes instead of wrapping.
  u32 count = d->position < e.size ? e.size - d->position : 0;
  if (count > size) count = size;
  // A short read gives one byte less and moves on by just as much, so the next read can fetch the
  // rest. With one byte due it gives 0, which looks like the end.
  if (wrong == Wrong::kShort && count > 0) --count;
  if (count > 0) std::memcpy(buffer, e.data + d->position, count);
  d->position += count;
  return static_cast<s32>(count);
}

s32 sceIoWrite(SceUID fd, const void* buffer, SceSize size) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || d->folder || !d->writable || !table[d->entry].used) return kBadDescriptor;
  if (wrong != Wrong::kNone && wrong != Wrong::kShort) return kIoError;
  Entry& e = table[d->entry];
  u32 count = size;
  if (wrong == Wrong::kShort && count > 0) --count;
  // Refused as a whole: neither data nor position has changed yet.
  if (d->position + count > kMaxData) return kNoSpace;
  if (count > 0) std::memcpy(e.data + d->position, buffer, count);
  d->position += count;
  // The size only grows here, so writing over the middle of a file keeps its tail.
  if (d->position > e.size) e.size = d->position;
  return static_cast<s32>(count);
}

SceOff sceIoLseek(SceUID fd, SceOff offset, s32 whence) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || d->folder || !table[d->entry].used) return kBadDescriptor;
  if (wrong != Wrong::kNone) return kIoError;
  const s64 base = whence == platform::kIoSeekEnd   ? table[d->entry].size
                   : whence == platform::kIoSeekCur ? d->position
                                                    : 0;
  // Worked out in 64 bits with a sign, so a step before the start shows as negative. Any place up
  // to kMaxData is allowed, even beyond the file's size.
  const s64 at = base + offset;
  if (at < 0 || at > kMaxData) return kIoError;
  d->position = static_cast<u32>(at);
  return at;
}

SceUID sceIoDopen(const char* path) {
  const Wrong wrong = take();
  if (wrong != Wrong::kNone) return wrong == Wrong::kSayAbsent ? kNoSuchFile : kIoError;
  const s32 folder = indexOf(path);
  if (folder < 0) return kNoSuchFile;
  if (!table[folder].folder) return kIoError;
  SceUID fd = -1;
  for (u32 d = 0; d < kMaxDescriptors && fd < 0; ++d) {
    if (!descriptors[d].used) fd = kFirstDescriptor + static_cast<SceUID>(d);
  }
  if (fd < 0) return kIoError;
  Descriptor& d = descriptors[fd - kFirstDescriptor];
  d = {};
  d.used = true;
  d.folder = true;
  const u32 length = static_cast<u32>(std::strlen(table[folder].path));
  for (u32 i = 0; i < kMaxEntries; ++i) {
    const Entry& e = table[i];
    // Keeps direct children. For "ms0:/A", of length 6, "ms0:/A/B" has a folder part of 6, while
    // "ms0:/A/B/C" has 8 and the folder itself 4.
    if (!e.used || folderLength(e.path) != length) continue;
    bool inside = true;
    // An equal length is not enough: "ms0:/B/C" also has a folder part of 6, so the characters are
    // compared too.
    for (u32 c = 0; c < length && inside; ++c)
      inside = fold(e.path[c]) == fold(table[folder].path[c]);
    if (!inside) continue;
    // In byte order of the names, as the model lists them.
    u32 at = d.count++;
    // Insertion sort on the names after the slash. The order goes by exact bytes, not folded ones,
    // so "B" comes before "a".
    while (at > 0 &&
           std::strcmp(table[d.listing[at - 1]].path + length + 1, e.path + length + 1) > 0) {
      d.listing[at] = d.listing[at - 1];
      --at;
    }
    d.listing[at] = i;
  }
  return fd;
}

s32 sceIoDread(SceUID fd, platform::IoDirent* entry) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || !d->folder) return kBadDescriptor;
  // The position has not moved, so the same entry can still be read by the next call.
  if (wrong != Wrong::kNone) return kIoError;
  while (d->position < d->count && !table[d->listing[d->position]].used) ++d->position;
  // 0 means the listing is at its end, 1 that an entry was given. Entries removed since the folder
  // was opened have been passed over.
  if (d->position >= d->count) return 0;
  const Entry& e = table[d->listing[d->position++]];
  std::memset(entry, 0, sizeof *entry);
  entry->stat.mode = (e.folder ? kModeFolder : kModeFile) | kModeAll;
  entry->stat.size = e.size;
  const char* name = e.path + folderLength(e.path) + 1;
  // Copies at most one byte less than the field; the memset above supplies the terminator when a
  // name is cut.
  std::strncpy(entry->name, name, sizeof entry->name - 1);
  return 1;
}

s32 sceIoDclose(SceUID fd) {
  Descriptor* d = descriptor(fd);
  const Wrong wrong = take();
  if (d == nullptr || !d->folder) return kBadDescriptor;
  d->used = false;
  return wrong == Wrong::kNone || wrong == Wrong::kSayDone ? 0 : kIoError;
}

s32 sceIoMkdir(const char* path, SceMode) {
  const Wrong wrong = take();
  // Reports success with nothing made, so a caller that trusts the answer finds no folder
  // afterwards.
  if (wrong == Wrong::kSayDone) return 0;
  if (wrong != Wrong::kNone) return wrong == Wrong::kSayAbsent ? kNoSuchFile : kIoError;
  if (indexOf(path) >= 0) return kExists;
  return addFolder(path) ? 0 : kNoSuchFile;
}

s32 sceIoRemove(const char* path) {
  const Wrong wrong = take();
  if (wrong == Wrong::kSayDone) return 0;
  if (wrong != Wrong::kNone) return wrong == Wrong::kSayAbsent ? kNoSuchFile : kIoError;
  const s32 i = indexOf(path);
  if (i < 0) return kNoSuchFile;
  if (table[i].folder) return kIsFolder;
  // Frees the slot without clearing it. A descriptor still open on it gets kBadDescriptor from
  // reads and writes while the slot stays free.
  table[i].used = false;
  return 0;
}

s32 sceIoRename(const char* from, const char* to) {
  const Wrong wrong = take();
  if (wrong == Wrong::kSayDone) return 0;
  if (wrong != Wrong::kNone) return wrong == Wrong::kSayAbsent ? kNoSuchFile : kIoError;
  const s32 source = indexOf(from);
  if (source < 0) return kNoSuchFile;
  const s32 target = indexOf(to);
  // The target may be the source itself, which allows a rename that changes just the case of
  // letters.
  if (target >= 0 && target != source) return kExists;
  if (!parentIsFolder(to)) return kNoSuchFile;
  const usize toLength = std::strlen(to);
  if (toLength >= kMaxPath) return kIoError;
  const usize fromLength = std::strlen(table[source].path);
  if (table[source].folder) {
    // Its entries move with it.
    for (u32 i = 0; i < kMaxEntries; ++i) {
      Entry& e = table[i];
      // The slash test keeps a neighbour out: when "ms0:/A" moves, "ms0:/AB" has a 'B' at that
      // place and stays.
      if (!e.used || static_cast<s32>(i) == source || std::strlen(e.path) <= fromLength ||
          e.path[fromLength] != '/') {
        continue;
      }
      bool inside = true;
      for (usize c = 0; c < fromLength && inside; ++c)
        inside = fold(e.path[c]) == fold(table[source].path[c]);
      if (!inside) continue;
      char moved[kMaxPath];
      // The rest begins with the slash. Moving "ms0:/A" to "ms0:/LONG" turns "ms0:/A/x" into 9 + 2
      // characters, "ms0:/LONG/x".
      const usize rest = std::strlen(e.path) - fromLength;
      if (toLength + rest >= kMaxPath) return kIoError;
      // Put together in a separate buffer because the tail is taken from the very path that is
      // being replaced.
      std::memcpy(moved, to, toLength);
      std::memcpy(moved + toLength, e.path + fromLength, rest + 1);
      std::memcpy(e.path, moved, toLength + rest + 1);
      e.hash = hashOf(e.path);
    }
  }
  // The folder's own path changes last, since the loop above compares every entry with the old
  // one.
  std::memcpy(table[source].path, to, toLength + 1);
  table[source].hash = hashOf(to);
  return 0;
}

}  // extern "C"
