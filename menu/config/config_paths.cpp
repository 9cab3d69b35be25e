/*
 * Builds paths in the caller's buffers, measuring the whole result before copying any of it.
 * folderOf keeps the trailing slash and joinPath adds none, so a folder from the one can be passed
 * directly to the other.
 */
#include "menu/config/config_paths.h"

namespace velmora {

namespace {

u32 textLength(const char* text) {
  u32 length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

}  // namespace

s32 joinPath(char* output, u32 outputBytes, const char* fileName, const char* directory) {
  if (outputBytes == 0) {
    return -1;
  }
  // This write comes before the inputs are read, so an input that starts at output would read as
  // empty.
  output[0] = '\0';
  if (fileName == nullptr || directory == nullptr) {
    return -1;
  }
  const u32 directoryLength = textLength(directory);
  const u32 nameLength = textLength(fileName);
  // Compared one part at a time so that no sum can wrap.
  if (directoryLength >= outputBytes || nameLength >= outputBytes - directoryLength) {
    return -1;
  }
  for (u32 i = 0; i < directoryLength; ++i) {
    output[i] = directory[i];
  }
  for (u32 i = 0; i < nameLength; ++i) {
    output[directoryLength + i] = fileName[i];
  }
  output[directoryLength + nameLength] = '\0';
  return 0;
}

s32 folderOf(char* output, u32 outputBytes, const char* path) {
  if (outputBytes == 0) {
    return -1;
  }
  output[0] = '\0';
  if (path == nullptr) {
    return -1;
  }
  u32 folderLength = 0;
  for (u32 i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/') {
      folderLength = i + 1;
    }
  }
  // For "a/b/c" the last slash is at index 3, so folderLength is 4 and the output needs 5 bytes.
  if (folderLength >= outputBytes) {
    return -1;
  }
  for (u32 i = 0; i < folderLength; ++i) {
    output[i] = path[i];
  }
  output[folderLength] = '\0';
  return 0;
}

}  // namespace velmora
