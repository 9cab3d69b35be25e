// An in-memory memory stick behind the platform's I/O calls, for fuzz
// targets that drive the stick's own code (stick/) without the console
// model, fast enough for millions of runs: a small table of files and
// folders under full paths, names compared without regard to ASCII letter
// case as FAT compares them, a rename refused onto a taken name or into a
// missing folder, a folder never opened as a file. One call, chosen by its
// number, can be made to fail or answer wrongly, as a worn or pulled stick
// does.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace flatstick {

inline constexpr u32 kMaxEntries = 64;
inline constexpr u32 kMaxPath = 96;
inline constexpr u32 kMaxData = 96;

struct Entry {
  bool used;
  bool folder;
  char path[kMaxPath];
  u8 data[kMaxData];
  u32 size;
  u32 hash;  // of the path, letter case folded: most lookups stop here
};

// What the chosen call does instead of its work. Where a kind means nothing
// for a call (a short read of a rename) the call fails.
enum class Wrong : u8 {
  kNone,
  kFail,        // a failure that says nothing of the file (EIO)
  kSayAbsent,   // "no such file", nothing done
  kSayDone,     // success, nothing done (rename, remove, mkdir, close)
  kSayPresent,  // getstat: a plain file of 40 bytes
  kShort,       // read or write: one byte fewer
};
inline constexpr u32 kWrongKinds = 6;

// Empties the stick; `root` (no trailing '/') is its one folder.
void reset(const char* root);
bool addFile(const char* path, const u8* data, u32 size);
bool addFolder(const char* path);
// The entry at `path` (any letter case), or null.
const Entry* find(const char* path);
const Entry* entries();

// The call `call` calls from now (0 = the next) gets `kind`.
void arm(Wrong kind, u32 call);
void disarm();
bool fired();

}  // namespace flatstick
