// Which calls reach the memory stick, for the card's time.
#include "model/io/io.h"
#include "model/io/io_internal.h"

namespace model {

bool Io::onMemoryStick(const char* path) const {
  if (path == nullptr) return false;
  const ConsolePath parsed = parseConsolePath(path);
  return parsed.error == 0 && parsed.device == IoDevice::MemoryStick;
}

bool Io::onMemoryStick(SceUID fd) {
  const OpenFile* file = descriptor(fd);
  if (file == nullptr) return false;
  return file->kind == OpenFile::Kind::HostFile || (file->kind == OpenFile::Kind::Folder && onMemoryStick(file->path.c_str()));
}

}  // namespace model
