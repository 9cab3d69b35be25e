/*
 * Splits a byte source into lines. readLine fetches a chunk through the source's callbacks, keeps
 * it up to the first newline and steps the source back over the rest, so the next call begins at
 * the following line.
 */
#include "menu/config/line_reader.h"


namespace velmora {

namespace {

s32 readMemory(void* context, void* buffer, u32 size) {
  auto& memory = *static_cast<MemorySource*>(context);
  const u32 left = memory.size - memory.position;
  const u32 count = size < left ? size : left;
  auto* out = static_cast<u8*>(buffer);
  for (u32 i = 0; i < count; ++i) {
    out[i] = memory.data[memory.position + i];
  }
  memory.position += count;
  return static_cast<s32>(count);
}

s32 stepBackInMemory(void* context, u32 count) {
  auto& memory = *static_cast<MemorySource*>(context);
  if (count > memory.position) {
    return -1;
  }
  memory.position -= count;
  return 0;
}

}  // namespace

void openMemorySource(MemorySource& memorySource, const u8* data, u32 size) {
  memorySource.data = data;
  memorySource.size = data == nullptr ? 0 : size;
  memorySource.position = 0;
  // The context points back at memorySource itself, so the object must stay in place while its
  // source is in use.
  memorySource.source = {&readMemory, &stepBackInMemory, &memorySource, 0};
}

u32 readLine(ByteSource& source, char* buffer, u32 size) {
  if (size == 0) {
    return 0;
  }
  buffer[0] = '\0';
  if (source.exhausted || size == 1) {
    return 0;
  }
  const s32 result = source.read(source.context, buffer, size - 1);
  // A source must not claim more than it was asked for.
  if (result <= 0 || static_cast<u32>(result) > size - 1) {
    buffer[0] = '\0';
    return 0;
  }
  const u32 count = static_cast<u32>(result);
  for (u32 i = 0; i < count; ++i) {
    if (buffer[i] == '\n') {
      buffer[i + 1] = '\0';
      // With size 8 and "ab\ncdef" read, i is 2 and after is 4: the caller gets 3 bytes and "cdef"
      // is read again.
      const u32 after = count - i - 1;
      if (after != 0 && source.stepBack(source.context, after) < 0) {
        // This line is still whole, but the bytes after it are lost, so later calls return 0.
        source.exhausted = 1;
      }
      return i + 1;
    }
  }
  buffer[count] = '\0';
  return count;
}

}  // namespace velmora
