/*
 * Fills caller-provided storage with setting entries through one shared append. The typed add
 * functions tie the target's pointer type to the SettingType by which the reader later casts it
 * back. Names, targets and default texts are stored as pointers, so they must live as long as the
 * table is used. Fresh storage needs settingsClear before the first add, because the count sits in
 * entry 0.
 */
#include "menu/config/settings_table.h"

namespace velmora {

namespace {

s32 addEntry(SettingsTable& table, const char* name, void* target, SettingDefault defaultValue,
             SettingType type, const ButtonName* nameTable) {
  const u32 count = settingsCount(table);
  // Checked before any write, so a full table stays as it was; with capacity 0 the count is 0 as
  // well and the add is refused.
  if (count >= table.capacity) {
    return -1;
  }
  SettingEntry& entry = table.entries[count];
  entry.name = name;
  entry.target = target;
  entry.defaultValue = defaultValue;
  entry.type = type;
  entry.nameTable = nameTable;
  // Entry 0's count word is the table's; every other entry's is left alone.
  table.entries[0].count = count + 1;
  return 0;
}

SettingDefault valueDefault(u32 value) {
  SettingDefault result;
  result.value = value;
  return result;
}

}  // namespace

u32 settingsCount(const SettingsTable& table) {
  if (table.entries == nullptr || table.capacity == 0) {
    return 0;
  }
  const u32 count = table.entries[0].count;
  // The limit keeps loops over the entries inside the storage even when the count word holds a
  // larger number.
  return count < table.capacity ? count : table.capacity;
}

void settingsClear(SettingsTable& table) {
  if (table.entries != nullptr && table.capacity != 0) {
    table.entries[0].count = 0;
  }
}

s32 settingsAddHex(SettingsTable& table, const char* name, u32* target, u32 defaultValue) {
  return addEntry(table, name, target, valueDefault(defaultValue), SettingType::Hex, nullptr);
}

s32 settingsAddDecimal(SettingsTable& table, const char* name, s32* target, s32 defaultValue) {
  // The union has no signed member: -1 is kept as 0xFFFFFFFF and cast back to s32 when it is
  // applied.
  return addEntry(table, name, target, valueDefault(static_cast<u32>(defaultValue)),
                  SettingType::Decimal, nullptr);
}

s32 settingsAddButtons(SettingsTable& table, const char* name, u32* target, u32 defaultMask,
                       const ButtonName* nameTable) {
  return addEntry(table, name, target, valueDefault(defaultMask), SettingType::Buttons,
                  nameTable);
}

// Taking the array by reference lets the compiler refuse a buffer of any other size than
// parseQuoted assumes.
s32 settingsAddString(SettingsTable& table, const char* name, char (&target)[kSettingTextBytes],
                      const char* defaultText) {
  SettingDefault text;
  text.text = defaultText;
  return addEntry(table, name, target, text, SettingType::String, nullptr);
}

s32 settingsAddBool(SettingsTable& table, const char* name, u8* target, u8 defaultValue) {
  return addEntry(table, name, target, valueDefault(defaultValue), SettingType::Bool, nullptr);
}

}  // namespace velmora
