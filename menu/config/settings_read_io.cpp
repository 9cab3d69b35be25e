#include "menu/config/settings_reader.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

// Permission bits of an opened file; only a created file uses them.
constexpr SceMode kOpenMode = 0x1FF;

}  // namespace

s32 settingsRead(const SettingsTable& table, const char* path) {
  settingsApplyDefaults(table);
  const SceUID file = sceIoOpen(path, platform::kIoReadOnly, kOpenMode);
  if (file < 0) {
    return -1;
  }
  FileSource fileSource;
  openFileSource(fileSource, file);
  settingsParse(table, fileSource.source);
  sceIoClose(file);
  return 0;
}

}  // namespace velmora
