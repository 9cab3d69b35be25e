// One parser per kind of setting. Each stores into its target: the value the
// text gives, or the default when the text is malformed.
#pragma once
#include "menu/config/button_names.h"
#include "menu/config/settings_table.h"
#include "platform/types.h"

namespace velmora {

// Hexadecimal digits, with or without a leading "0x" (lower-case x only);
// empty or "0x" alone give 0; modulo 2^32.
void parseHex(u32* target, const char* value, u32 defaultValue);

// Decimal digits only, no sign; empty gives 0; modulo 2^32.
void parseDecimal(s32* target, const char* value, s32 defaultValue);

// "true" gives 1 and "false" 0, in any case; anything else the default.
void parseBool(u8* target, const char* value, u8 defaultValue);

// The text between the first pair of double quotes, after leading blanks.
// No opening or closing quote, or a text longer than the target holds
// (kSettingTextBytes - 1 characters), gives the default text: a file name cut
// short would name some other file.
void parseQuoted(char* target, const char* value, const char* defaultText);

// Button names joined by the table's separator (null table: ButtonNameTable),
// their masks OR-ed; unknown and empty names add nothing; 0 gives the default.
void parseButtons(u32* target, const char* value, u32 defaultMask, const ButtonName* nameTable);

// Copies the default text into a String target, cut to fit.
void storeDefaultText(char* target, const char* defaultText);

}  // namespace velmora
