// Reading a settings file one line at a time. The reader asks a byte source
// for bytes and hands back those that follow the line's end, so the same code
// reads an open file and, in tests and the fuzzer, bytes in memory.
#pragma once
#include "platform/types.h"

namespace velmora {

// A line is read into this many bytes: at most 255 bytes of the file and a NUL.
inline constexpr u32 kLineBytes = 256;

struct ByteSource {
  // Reads up to `size` bytes at the current position: the count, 0 at the end,
  // negative on failure.
  s32 (*read)(void* context, void* buffer, u32 size);
  // Moves the position back by `count` bytes: 0, or negative on failure.
  s32 (*stepBack)(void* context, u32 count);
  void* context;
  // Set when the position could not be moved back; the source then yields
  // nothing more rather than a line cut at a wrong place.
  u8 exhausted;
};

// A source over an open file (sceIoRead, sceIoLseek from the current position).
struct FileSource {
  SceUID file;
  ByteSource source;
};
void openFileSource(FileSource& fileSource, SceUID file);

// A source over bytes in memory.
struct MemorySource {
  const u8* data;
  u32 size;
  u32 position;
  ByteSource source;
};
void openMemorySource(MemorySource& memorySource, const u8* data, u32 size);

// Reads the next line into `buffer` (`size` bytes, at most size - 1 of them
// from the source) and terminates it. A line ends after its LF, which it
// keeps; a longer one comes in pieces of size - 1 bytes. Returns the number
// of bytes taken, 0 when the source yields nothing.
u32 readLine(ByteSource& source, char* buffer, u32 size);

}  // namespace velmora
