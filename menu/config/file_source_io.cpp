/*
 * Lets the line reader work on an open file, through callbacks that read it and seek it backwards.
 */
#include "menu/config/line_reader.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

s32 readFile(void* context, void* buffer, u32 size) {
  return sceIoRead(static_cast<FileSource*>(context)->file, buffer, size);
}

s32 stepBackInFile(void* context, u32 count) {
  // The count is widened to the signed offset type before the minus, since negating a u32 would
  // wrap to a large positive number.
  const SceOff moved = sceIoLseek(static_cast<FileSource*>(context)->file,
                                  -static_cast<SceOff>(count), platform::kIoSeekCur);
  return moved < 0 ? -1 : 0;
}

}  // namespace

void openFileSource(FileSource& fileSource, SceUID file) {
  fileSource.file = file;
  fileSource.source = {&readFile, &stepBackInFile, &fileSource, 0};
}

}  // namespace velmora
