// Reads a settings file of "key = value" lines into the variables a table
// names: every variable first takes its default, then what the file says.
#pragma once
#include "menu/config/line_reader.h"
#include "menu/config/settings_table.h"
#include "platform/types.h"

namespace velmora {

// Gives every entry's variable its default, in table order.
void settingsApplyDefaults(const SettingsTable& table);

// Applies one line (at most kLineBytes - 1 bytes and a NUL; the buffer is
// changed): comments and lines without "=" are skipped; every entry whose name
// equals the key, blanks removed and case ignored, takes the value.
void settingsApplyLine(const SettingsTable& table, char* line);

// Applies every line the source yields; defaults are not set here.
void settingsParse(const SettingsTable& table, ByteSource& source);

// Defaults, then the file at `path`: 0 when it was read to its end, -1 when it
// cannot be opened (every variable then holds its default).
s32 settingsRead(const SettingsTable& table, const char* path);

}  // namespace velmora
