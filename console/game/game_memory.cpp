// memcpy and memset for the compiler's own calls (copying or clearing a
// record). A kernel module imports them from the kernel's SysclibForKernel;
// a user-mode game cannot, so it carries its own. Built with
// -fno-tree-loop-distribute-patterns, these loops stay loops.
#include "platform/types.h"

extern "C" {

void* memcpy(void* destination, const void* source, usize count);
void* memset(void* destination, int value, usize count);

void* memcpy(void* destination, const void* source, usize count) {
  u8* to = static_cast<u8*>(destination);
  const u8* from = static_cast<const u8*>(source);
  for (usize i = 0; i < count; ++i) to[i] = from[i];
  return destination;
}

void* memset(void* destination, int value, usize count) {
  u8* to = static_cast<u8*>(destination);
  for (usize i = 0; i < count; ++i) to[i] = static_cast<u8>(value);
  return destination;
}

}  // extern "C"
