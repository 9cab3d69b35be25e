/*
 * Turns lines of text into typed variables by way of a settings table. settingsParse pulls lines
 * from a byte source, settingsApplyLine splits each into key and value, and applyValue picks the
 * parser for every matching entry. Defaults are a separate pass that has to come first, as in
 * settingsRead, since a key absent from the file leaves its variable untouched.
 */
#include "menu/config/settings_reader.h"

#include "menu/config/setting_parsers.h"
#include "menu/config/settings_text.h"

namespace velmora {

namespace {

// UTF-8's byte-order mark.
constexpr u8 kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The entry's type decides both the cast of the target and which default is read: the text for
// String, the number for the other kinds. A malformed value thus stores the default, even over a
// good value from an earlier line.
void applyValue(const SettingEntry& entry, const char* value) {
  switch (entry.type) {
    case SettingType::Hex:
      parseHex(static_cast<u32*>(entry.target), value, entry.defaultValue.value);
      break;
    case SettingType::Decimal:
      parseDecimal(static_cast<s32*>(entry.target), value,
                   static_cast<s32>(entry.defaultValue.value));
      break;
    case SettingType::Buttons:
      parseButtons(static_cast<u32*>(entry.target), value, entry.defaultValue.value,
                   entry.nameTable);
      break;
    case SettingType::String:
      parseQuoted(static_cast<char*>(entry.target), value, entry.defaultValue.text);
      break;
    case SettingType::Bool:
      parseBool(static_cast<u8*>(entry.target), value,
                static_cast<u8>(entry.defaultValue.value));
      break;
  }
}

void applyDefault(const SettingEntry& entry) {
  switch (entry.type) {
    case SettingType::Hex:
    case SettingType::Buttons:
      *static_cast<u32*>(entry.target) = entry.defaultValue.value;
      break;
    case SettingType::Decimal:
      *static_cast<s32*>(entry.target) = static_cast<s32>(entry.defaultValue.value);
      break;
    case SettingType::String:
      storeDefaultText(static_cast<char*>(entry.target), entry.defaultValue.text);
      break;
    case SettingType::Bool:
      *static_cast<u8*>(entry.target) = static_cast<u8>(entry.defaultValue.value);
      break;
  }
}

}  // namespace

void settingsApplyDefaults(const SettingsTable& table) {
  const u32 count = settingsCount(table);
  for (u32 i = 0; i < count; ++i) {
    applyDefault(table.entries[i]);
  }
}

// The line is edited in place: the key stays at its start and the value points further into the
// same buffer.
void settingsApplyLine(const SettingsTable& table, char* line) {
  if (isBlankOrComment(line)) {
    return;
  }
  // The comment is cut before the "=" is looked for; a String value gets its
  // '#' back, since a quoted text may hold one.
  char* hash = nullptr;
  for (char* at = line; *at != '\0'; ++at) {
    if (*at == '#') {
      hash = at;
      *at = '\0';
      break;
    }
  }
  char* value = cutAt(line, "=");
  if (value == nullptr) {
    return;
  }
  removeBlanks(line);

  const u32 count = settingsCount(table);
  // The search goes on after a match, so entries that share a name all take the value.
  for (u32 i = 0; i < count; ++i) {
    const SettingEntry& entry = table.entries[i];
    if (!equalsNoCase(entry.name, line)) {
      continue;
    }
    // Each matching entry parses its own copy, so no entry sees what another
    // did to the value.
    char work[kLineBytes];
    if (entry.type == SettingType::String) {
      // A '#' before the "=" would have hidden it and ended the call above, so this one lies
      // behind the value, and restoring it makes the value run on to the line's end. It is cut
      // again afterwards for the next matching entry.
      if (hash != nullptr) {
        *hash = '#';
      }
      copyText(work, sizeof(work), value);
      if (hash != nullptr) {
        *hash = '\0';
      }
    } else {
      // The value is part of a line of at most kLineBytes, so the copy fits. Blanks go only here,
      // as a quoted text may contain them.
      copyText(work, sizeof(work), value);
      removeBlanks(work);
    }
    applyValue(entry, work);
  }
}

void settingsParse(const SettingsTable& table, ByteSource& source) {
  char line[kLineBytes];
  bool first = true;
  // A line too long for the buffer arrives in pieces, and each piece is applied as a line of its
  // own.
  while (readLine(source, line, sizeof(line)) != 0) {
    // Editors that save UTF-8 may put its byte-order mark before the first
    // line; the key begins after it.
    const bool marked = first && static_cast<u8>(line[0]) == kByteOrderMark[0] &&
                        static_cast<u8>(line[1]) == kByteOrderMark[1] && static_cast<u8>(line[2]) == kByteOrderMark[2];
    first = false;
    settingsApplyLine(table, marked ? line + sizeof kByteOrderMark : line);
  }
}

}  // namespace velmora
