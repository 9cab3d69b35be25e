// Paths of the menu's configuration files, built in fixed buffers.
#pragma once
#include "platform/types.h"

namespace velmora {

// Every path of the menu lives in a buffer of this size.
inline constexpr u32 kConfigPathBytes = 256;

// Copies the directory and appends the file name: 0. A path that does not fit
// is refused with -1 and an empty output, never cut into some other file's name.
s32 joinPath(char* output, u32 outputBytes, const char* fileName, const char* directory);

template <u32 Bytes>
inline s32 joinPath(char (&output)[Bytes], const char* fileName, const char* directory) {
  return joinPath(output, Bytes, fileName, directory);
}

// The folder of a path: everything up to and including its last '/', or the
// empty text when it has none. -1 and an empty output when it does not fit.
s32 folderOf(char* output, u32 outputBytes, const char* path);

}  // namespace velmora
