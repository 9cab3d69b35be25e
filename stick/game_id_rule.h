// The rule that names a game's own slots, for the whole system: the engine and
// the menu compile this same code (as they share the button-to-slot rule), so
// for every way a game can be started both arrive at the same identifier and
// so at the same state files. The engine's two builds differ only in the disc
// reader they pass; the menu passes the UMD_DATA.BIN reader, as the default
// engine does.
//
// Whatever the source gives, the identifier that comes out can stand in a FAT
// file name and is never empty: a source that gives nothing (a missing or
// empty UMD_DATA.BIN, an unreadable volume descriptor, a boot path without a
// folder, any other boot source) gives kDefaultGameId.
#pragma once
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale::game_id {

// At most 10 characters and the terminator (with one byte to spare).
inline constexpr u32 kGameIdBytes = 12;
inline constexpr u32 kGameIdMaxLength = 10;
// The identifier of a game whose own cannot be read.
inline constexpr char kDefaultGameId[] = "000000000";

// UMD_DATA.BIN starts with the disc's identifier, as "ABCD-12345".
inline constexpr char kUmdDataPath[] = "disc0:/UMD_DATA.BIN";
inline constexpr u32 kUmdDataIdLength = 10;
// Only a dash right after the four-letter prefix is dropped.
inline constexpr u32 kUmdDataDashIndex = 4;
inline constexpr SceMode kUmdDataOpenMode = 0777;
// A game started from a file is named by the folder that holds the file, cut
// to this many characters.
inline constexpr u32 kBootFolderMaxLength = 9;

// Characters a FAT name cannot hold, besides control characters and bytes of
// 0x7f and above; '/', '\\' and ':' would also move the file elsewhere.
inline constexpr char kUnsafeInName[] = "*?\"<>|/\\:";

constexpr bool fatCanHold(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7f) return false;
  for (const char* p = kUnsafeInName; *p != 0; ++p) {
    if (*p == c) return false;
  }
  return true;
}

// Every character a FAT name cannot hold, and every '.' next to another '.'
// (as the identifier was), becomes '_'; an empty identifier becomes the default.
constexpr void makeSafe(char* id) {
  char previous = 0;  // as it was, before any replacement
  for (u32 i = 0; id[i] != 0; ++i) {
    const char c = id[i];
    const bool dotPair = c == '.' && (id[i + 1] == '.' || previous == '.');
    previous = c;
    if (!fatCanHold(c) || dotPair) id[i] = '_';
  }
  if (id[0] == 0) {
    for (u32 i = 0; i < sizeof kDefaultGameId; ++i) id[i] = kDefaultGameId[i];
  }
}

// From the first `count` bytes of UMD_DATA.BIN (fewer than 10 when the file is
// shorter; none when it is empty or unreadable): up to 10 characters, ending
// early at a NUL, without the dash at index 4.
constexpr void takeUmdDataId(const char* bytes, s32 count, char* id) {
  u32 length = 0;
  const u32 available = count > 0 ? static_cast<u32>(count) : 0;
  while (length < kUmdDataIdLength && length < available && bytes[length] != 0) {
    id[length] = bytes[length];
    ++length;
  }
  id[length] = 0;
  if (length > kUmdDataDashIndex && id[kUmdDataDashIndex] == '-') {
    for (u32 i = kUmdDataDashIndex; i < length; ++i) id[i] = id[i + 1];
  }
}

// From the 10 identifier bytes of the volume descriptor: every '-' left out,
// ending early at a NUL.
constexpr void takeDescriptorId(const char* bytes, char* id) {
  u32 out = 0;
  for (u32 i = 0; i < kGameIdMaxLength && bytes[i] != 0; ++i) {
    if (bytes[i] != '-') id[out++] = bytes[i];
  }
  id[out] = 0;
}

// The name of the folder that directly holds the boot file, the text between
// the path's last two '/', cut to 9 characters. The path is only read. Empty
// when there is no path or no such folder ("ms0:/game.bin").
constexpr void takeBootFolder(const char* path, char* id) {
  id[0] = 0;
  if (path == nullptr) return;
  const char* last = nullptr;
  const char* before = nullptr;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '/') {
      before = last;
      last = p;
    }
  }
  if (before == nullptr) return;
  u32 i = 0;
  for (const char* folder = before + 1; i < kBootFolderMaxLength && folder + i < last; ++i) id[i] = folder[i];
  id[i] = 0;
}

// A disc reader writes the disc's identifier as its source gives it (before
// makeSafe) into `id`, kGameIdBytes long; empty when it has none.
using DiscReader = void (*)(char* id);

inline void readUmdData(char* id) {
  id[0] = 0;
  const SceUID file = sceIoOpen(kUmdDataPath, platform::kIoReadOnly, kUmdDataOpenMode);
  if (file < 0) return;
  char bytes[kUmdDataIdLength] = {};
  const s32 got = sceIoRead(file, bytes, kUmdDataIdLength);
  sceIoClose(file);
  takeUmdDataId(bytes, got, id);
}

// The identifier for the way the game was started (sceKernelBootFrom): a disc
// by `readDisc`, a file on the memory stick or in the internal memory by the
// folder of `bootFile` (sceKernelInitFileName, empty or null when there is
// none); any other start gives the default.
inline void deriveGameId(s32 bootFrom, const char* bootFile, DiscReader readDisc, char* id) {
  id[0] = 0;
  switch (bootFrom) {
    case platform::kBootFromDisc:
      readDisc(id);
      break;
    case platform::kBootFromMemoryStick:
    case platform::kBootFromInternalMemory:
      takeBootFolder(bootFile, id);
      break;
    default:
      break;
  }
  makeSafe(id);
}

}  // namespace ambervale::game_id
