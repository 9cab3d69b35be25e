/*
 * Turns the text of one setting into a typed value, with the caller's default for malformed text.
 * The hexadecimal and decimal parsers collect into a local and store once, so a bad character
 * halfway leaves no partial value. The reader strips blanks from the value for the other kinds,
 * but not for String, which is why parseQuoted skips leading ones itself.
 */
#include "menu/config/setting_parsers.h"

#include "menu/config/line_reader.h"
#include "menu/config/settings_text.h"

namespace velmora {

namespace {

// The value of a hexadecimal digit, or -1.
s32 hexDigit(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'a' && character <= 'f') {
    return character - 'a' + 10;
  }
  if (character >= 'A' && character <= 'F') {
    return character - 'A' + 10;
  }
  return -1;
}

}  // namespace

void parseHex(u32* target, const char* value, u32 defaultValue) {
  if (value[0] == '0' && value[1] == 'x') {
    value += 2;
  }
  u32 result = 0;
  for (; *value != '\0'; ++value) {
    const s32 digit = hexDigit(*value);
    if (digit < 0) {
      *target = defaultValue;
      return;
    }
    // Unsigned arithmetic wraps, so the last eight digits win: 0x123456789 gives 0x23456789.
    result = result * 16 + static_cast<u32>(digit);
  }
  *target = result;
}

void parseDecimal(s32* target, const char* value, s32 defaultValue) {
  // Collected unsigned because signed overflow is undefined; 4294967297 wraps to 1.
  u32 result = 0;
  for (; *value != '\0'; ++value) {
    if (*value < '0' || *value > '9') {
      *target = defaultValue;
      return;
    }
    result = result * 10 + static_cast<u32>(*value - '0');
  }
  *target = static_cast<s32>(result);
}

void parseBool(u8* target, const char* value, u8 defaultValue) {
  if (equalsNoCase(value, "true")) {
    *target = 1;
  } else if (equalsNoCase(value, "false")) {
    *target = 0;
  } else {
    *target = defaultValue;
  }
}

void storeDefaultText(char* target, const char* defaultText) {
  copyText(target, kSettingTextBytes, defaultText == nullptr ? "" : defaultText);
}

void parseQuoted(char* target, const char* value, const char* defaultText) {
  while (isBlank(*value)) {
    ++value;
  }
  if (value[0] != '"' || value[1] == '\0') {
    storeDefaultText(target, defaultText);
    return;
  }
  const char* text = value + 1;
  u32 length = 0;
  while (text[length] != '\0' && text[length] != '"') {
    ++length;
  }
  // The scan also stops at the NUL, so the first test tells a closing quote from a missing one.
  // The longest accepted text is 127 characters, leaving the last byte for the NUL. A pair of
  // quotes with nothing between them is valid and stores an empty text, not the default.
  if (text[length] != '"' || length >= kSettingTextBytes) {
    storeDefaultText(target, defaultText);
    return;
  }
  for (u32 i = 0; i < length; ++i) {
    target[i] = text[i];
  }
  target[length] = '\0';
}

void parseButtons(u32* target, const char* value, u32 defaultMask, const ButtonName* nameTable) {
  const ButtonName* table = nameTable == nullptr ? ButtonNameTable : nameTable;
  const char* separator = buttonSeparator(table);
  char work[kLineBytes];
  copyText(work, sizeof(work), value);

  u32 mask = 0;
  char* piece = work;
  while (piece != nullptr) {
    // The cut comes before the lookup because it ends the current piece with a NUL; without a
    // separator the whole text is one name.
    char* next = separator == nullptr ? nullptr : cutAt(piece, separator);
    mask |= buttonMask(piece, table);
    piece = next;
  }
  *target = mask == 0 ? defaultMask : mask;
}

}  // namespace velmora
