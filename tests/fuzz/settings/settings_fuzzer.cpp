// Arbitrary settings-file contents through the reader with the menu's table:
// nothing may be written outside the record, every text stays terminated in
// its buffer, and every Bool holds 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "menu/config/menu_settings.h"
#include "menu/config/settings_reader.h"

namespace {

constexpr u8 kCanary = 0xA5;

struct FencedSettings {
  u8 before[64];
  velmora::MenuSettings settings;
  u8 after[64];
};

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

void checkFence(const u8* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    check(bytes[i] == kCanary);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FencedSettings fenced;
  std::memset(&fenced, kCanary, sizeof(fenced));
  velmora::SettingEntry storage[velmora::kMenuSettingCount];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::buildMenuSettingsTable(table, fenced.settings);
  velmora::settingsApplyDefaults(table);

  velmora::MemorySource memory;
  velmora::openMemorySource(memory, data, static_cast<u32>(size));
  velmora::settingsParse(table, memory.source);

  checkFence(fenced.before, sizeof(fenced.before));
  checkFence(fenced.after, sizeof(fenced.after));
  const velmora::MenuSettings& s = fenced.settings;
  check(std::memchr(s.statePlugin, '\0', sizeof(s.statePlugin)) != nullptr);
  check(s.swapButtons <= 1 && s.usePSPDir <= 1 && s.useShortcutCtrl <= 1 &&
        s.useDelayThread <= 1);
  // Masks come from the name table or the defaults, never from anywhere else.
  constexpr u32 kNamedButtons = 0xF1F3F9;
  check((s.startKey & ~kNamedButtons) == 0 && (s.startKey2 & ~kNamedButtons) == 0 &&
        (s.resetKey & ~kNamedButtons) == 0 && (s.shutdownKey & ~kNamedButtons) == 0);
  check(memory.position == memory.size);
  return 0;
}
