// The default settings file as the menu writes it when it finds none
// (menu/config), as bytes of a section of its own: the console build copies
// that section into dist/ beside the menu, so that the shipped file cannot
// differ from the one the menu would write. Compiled only to be copied out,
// never linked into a module.
#include "menu/config/menu_settings.h"

namespace {

// The text without its terminator: the menu writes sizeof - 1 bytes.
struct SettingsFileBytes {
  char bytes[sizeof(velmora::DefaultSettingsText) - 1];
};

constexpr SettingsFileBytes settingsFileBytes() {
  SettingsFileBytes file{};
  for (usize i = 0; i < sizeof(file.bytes); ++i) file.bytes[i] = velmora::DefaultSettingsText[i];
  return file;
}

// Alignment 1 keeps the file's exact length: left alone, the compiler
// word-aligns a char array this large and the assembler pads the section to
// its alignment with NULs.
[[gnu::used, gnu::section(".velmora.settings_file"), gnu::aligned(1)]] const SettingsFileBytes kSettingsFile =
    settingsFileBytes();

}  // namespace
