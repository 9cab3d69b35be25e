// A table-driven description of a settings file: one entry per setting, with
// the key, the variable that receives the value, its default and its kind.
#pragma once
#include "menu/config/button_names.h"
#include "platform/types.h"

namespace velmora {

enum class SettingType : u32 {
  Hex = 0,      // 32-bit integer, hexadecimal with or without "0x"
  Decimal = 1,  // 32-bit signed integer, digits only
  Buttons = 2,  // 32-bit mask of button names joined by the table's separator
  String = 3,   // text in double quotes, into a kSettingTextBytes buffer
  Bool = 4,     // one byte, "true" or "false"
};

// A String target holds this many bytes: 127 characters and a NUL.
inline constexpr u32 kSettingTextBytes = 128;

// The default: a 32-bit value for Hex, Decimal and Buttons, its low byte for
// Bool, the text for String.
union SettingDefault {
  u32 value;
  const char* text;
};

// Six words in this order. The table is the reader's own and never crosses
// into console records, so on the host the pointers are host pointers.
struct SettingEntry {
  const char* name;
  void* target;
  SettingDefault defaultValue;
  SettingType type;
  const ButtonName* nameTable;  // Buttons only; null means ButtonNameTable
  u32 count;                    // entry 0: the number of entries in use
};
#if defined(AMBERVALE_CONSOLE)
static_assert(sizeof(SettingEntry) == 6 * sizeof(u32), "six 32-bit words on the console");
#endif

// Caller-provided storage for entries and its capacity; the entry count lives
// in entry 0 and never exceeds the capacity.
struct SettingsTable {
  SettingEntry* entries;
  u32 capacity;
};

template <u32 Capacity>
inline SettingsTable settingsTableOf(SettingEntry (&storage)[Capacity]) {
  return SettingsTable{storage, Capacity};
}

// The number of entries in use.
u32 settingsCount(const SettingsTable& table);

void settingsClear(SettingsTable& table);

// Each appends one entry of its kind: 0, or -1 and the table unchanged when
// its storage is full.
s32 settingsAddHex(SettingsTable& table, const char* name, u32* target, u32 defaultValue);
s32 settingsAddDecimal(SettingsTable& table, const char* name, s32* target, s32 defaultValue);
s32 settingsAddButtons(SettingsTable& table, const char* name, u32* target, u32 defaultMask,
                       const ButtonName* nameTable);
s32 settingsAddString(SettingsTable& table, const char* name, char (&target)[kSettingTextBytes],
                      const char* defaultText);
s32 settingsAddBool(SettingsTable& table, const char* name, u8* target, u8 defaultValue);

}  // namespace velmora
