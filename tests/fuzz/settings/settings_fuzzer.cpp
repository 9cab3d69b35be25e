// Arbitrary settings-file contents through the reader with the menu's table:
// nothing may be written outside the record, and every value must be what an
// independent reading of the text gives (below: one pass over the bytes,
// written from the file's rules and sharing no code with the reader, cheap
// enough that it costs less than the reader itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "menu/config/menu_settings.h"
#include "menu/config/settings_reader.h"

namespace {

// Fills the whole fenced record before each run, so a fence byte that no longer holds this value
// was written by the code under test.
constexpr u8 kCanary = 0xA5;

// The record sits between two fences of 64 bytes, so a write that runs off either end lands in
// memory the test owns and can inspect afterwards.
struct FencedSettings {
  u8 before[64];
  velmora::MenuSettings settings;
  u8 after[64];
};

void check(bool holds) {
  if (!holds) std::abort();
}

void checkFence(const u8* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) check(bytes[i] == kCanary);
}

// ---- The independent reading ----

enum class Kind { kButtons, kBool, kHex, kDecimal, kText };

// One setting as the independent reading knows it. The name must be in lower case, because
// sameName folds the file's letters but not the table's.
struct Key {
  const char* name;
  Kind kind;
  size_t offset;  // of the field in MenuSettings
};

#define FIELD(name) offsetof(velmora::MenuSettings, name)
const Key kKeys[] = {
    {"startkey", Kind::kButtons, FIELD(startKey)},
    {"swapbuttons", Kind::kBool, FIELD(swapButtons)},
    {"startkey2", Kind::kButtons, FIELD(startKey2)},
    {"nid1", Kind::kHex, FIELD(nid1)},
    {"nid2", Kind::kHex, FIELD(nid2)},
    {"bokashi", Kind::kDecimal, FIELD(bokashi)},
    {"usepspdir", Kind::kBool, FIELD(usePSPDir)},
    {"useshortcutctrl", Kind::kBool, FIELD(useShortcutCtrl)},
    {"usedelaythread", Kind::kBool, FIELD(useDelayThread)},
    {"foregroundcolor", Kind::kHex, FIELD(foregroundColor)},
    {"backgroundcolor", Kind::kHex, FIELD(backgroundColor)},
    {"foregroundinfocolor", Kind::kHex, FIELD(foregroundInfoColor)},
    {"localglobalsavecolor", Kind::kHex, FIELD(localGlobalSaveColor)},
    {"localgloballoadcolor", Kind::kHex, FIELD(localGlobalLoadColor)},
    {"resetkey", Kind::kButtons, FIELD(resetKey)},
    {"shutdownkey", Kind::kButtons, FIELD(shutdownKey)},
    {"stateplugin", Kind::kText, FIELD(statePlugin)},
};
#undef FIELD

// Two names may share a mask: ltrigger and l_tri both give 0x100. Naming both in one value changes
// nothing, since masks are joined with OR.
struct ButtonName {
  const char* name;
  u32 mask;
};
const ButtonName kButtons[] = {
    {"select", 0x1},       {"start", 0x8},        {"up", 0x10},        {"right", 0x20},     {"down", 0x40},
    {"left", 0x80},        {"ltrigger", 0x100},   {"l_tri", 0x100},    {"rtrigger", 0x200}, {"r_tri", 0x200},
    {"triangle", 0x1000},  {"circle", 0x2000},    {"cross", 0x4000},   {"square", 0x8000},  {"home", 0x10000},
    {"note", 0x800000},    {"screen", 0x400000},  {"volup", 0x100000}, {"voldown", 0x200000},
};

// The values that stand when a key is missing or its value is bad. LLVMFuzzerInitialize fills them
// once; every expected record starts as a copy of them, so they must not change between inputs.
velmora::MenuSettings defaults;

// LF counts as a blank because readLineOf keeps it at the end of the line; it then drops out of
// keys and values with the spaces.
bool blank(u8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
u8 lower(u8 c) { return c >= 'A' && c <= 'Z' ? static_cast<u8>(c + 32) : c; }

// `text` (n bytes) equals the lower-case `name`, letters compared without case.
bool sameName(const u8* text, size_t n, const char* name) {
  // The name's end is tested before its character is compared, so a longer text stops there
  // instead of reading past the name.
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '\0' || lower(text[i]) != static_cast<u8>(name[i])) return false;
  }
  // Refuses a text that is only the start of the name: "tru" leaves name[3] at 'e', so it is not
  // "true".
  return name[n] == '\0';
}

// Bytes of [from, to) without blanks, into `out`; returns the count.
size_t withoutBlanks(const u8* from, const u8* to, u8* out) {
  // The output needs room for every byte of the range. A line is at most 255 bytes, so the
  // 256-byte buffers of the callers are enough.
  size_t n = 0;
  for (; from < to; ++from) {
    if (!blank(*from)) out[n++] = *from;
  }
  return n;
}

int hexValue(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Sets one field from one value. valueEnd stops at a '#', lineEnd does not; quoted text uses the
// second, the other kinds the first. A value that cannot be read puts the default back, even if an
// earlier line had set the field.
void apply(velmora::MenuSettings& expected, const Key& key, const u8* value, const u8* valueEnd,
           const u8* lineEnd) {
  u8* field = reinterpret_cast<u8*>(&expected) + key.offset;
  const u8* fallback = reinterpret_cast<const u8*>(&defaults) + key.offset;
  if (key.kind == Kind::kText) {
    // The whole rest of the line, comment included.
    const u8* p = value;
    while (p < lineEnd && blank(*p)) ++p;
    // The p + 1 test keeps the search length above zero and p readable. A '#' between the quotes
    // belongs to the text.
    const u8* close = p + 1 < lineEnd && *p == '"' ? static_cast<const u8*>(std::memchr(p + 1, '"', lineEnd - p - 1))
                                                   : nullptr;
    // The text must be shorter than the field, to leave room for its NUL. An empty pair of quotes
    // has length 0 and is accepted as an empty text.
    if (close == nullptr || close - (p + 1) >= static_cast<long>(velmora::kStatePluginBytes)) {
      std::memcpy(field, fallback, velmora::kStatePluginBytes);
      return;
    }
    std::memcpy(field, p + 1, close - (p + 1));
    field[close - (p + 1)] = '\0';
    return;
  }
  u8 v[256];
  const size_t n = withoutBlanks(value, valueEnd, v);
  u32 result = 0;
  bool good = true;
  switch (key.kind) {
    case Kind::kBool:
      // A switch takes one byte, unlike the numbers below, so it is written here and skips the
      // four-byte copy at the end.
      field[0] = sameName(v, n, "true") ? 1 : sameName(v, n, "false") ? 0 : fallback[0];
      return;
    case Kind::kHex: {
      // Just a lower-case "0x" is skipped. In "0X1F" the 'X' is no digit, so the default returns.
      // An empty value, or "0x" alone, runs no digit and gives 0.
      size_t i = n >= 2 && v[0] == '0' && v[1] == 'x' ? 2 : 0;
      for (; i < n && good; ++i) {
        const int d = hexValue(v[i]);
        good = d >= 0;
        // Too many digits wrap in 32 bits and leave the last eight: 123456789 becomes 0x23456789.
        // After a bad digit the result is worthless, but `good` keeps it from being stored.
        result = result * 16 + static_cast<u32>(d);
      }
      break;
    }
    case Kind::kDecimal:
      for (size_t i = 0; i < n && good; ++i) {
        good = v[i] >= '0' && v[i] <= '9';
        // Wraps in the same way, so 4294967297 gives 1. A sign is no digit and brings the default
        // back.
        result = result * 10 + static_cast<u32>(v[i] - '0');
      }
      break;
    case Kind::kButtons: {
      size_t start = 0;
      // Running to i == n makes the end of the value act as a last '+', so the final name is
      // looked up too. "l_tri + start" arrives without blanks and gives 0x100 | 0x8 = 0x108.
      for (size_t i = 0; i <= n; ++i) {
        if (i < n && v[i] != '+') continue;
        for (const ButtonName& b : kButtons) {
          if (sameName(v + start, i - start, b.name)) {
            result |= b.mask;
            break;
          }
        }
        start = i + 1;
      }
      // Unknown names add nothing and do no harm beside a known one: "foo+start" is 0x8. With no
      // known name the default stands.
      good = result != 0;
      break;
    }
    case Kind::kText:
      break;
  }
  if (good) {
    std::memcpy(field, &result, 4);
  } else {
    std::memcpy(field, fallback, 4);
  }
}

// One line as the file gives it: at most 255 bytes, up to and with its LF,
// seen as text up to its first NUL.
void readLineOf(velmora::MenuSettings& expected, const u8* line, size_t length) {
  // The cut comes before any search, so a '#' or '=' behind a NUL has no effect.
  if (const void* nul = std::memchr(line, '\0', length)) length = static_cast<const u8*>(nul) - line;
  const u8* end = line + length;
  const u8* first = line;
  while (first < end && blank(*first)) ++first;
  if (first == end || *first == '#') return;
  const u8* hash = static_cast<const u8*>(std::memchr(line, '#', length));
  // The '=' is looked for before the '#' only: "nid1#=5" sets nothing, while "nid1=5#x" gives 5.
  const u8* body = hash != nullptr ? hash : end;
  const u8* equals = static_cast<const u8*>(std::memchr(line, '=', body - line));
  if (equals == nullptr) return;
  u8 key[256];
  // Blanks inside a key go as well, so "start key" matches startkey.
  const size_t keyLength = withoutBlanks(line, equals, key);
  for (const Key& k : kKeys) {
    if (sameName(key, keyLength, k.name)) {
      apply(expected, k, equals + 1, body, end);
      return;
    }
  }
}

// Lines are applied in file order, so the last one for a key decides. A line over 255 bytes is cut
// and each piece is read as a line of its own: 300 bytes give pieces of 255 and 45.
void readIndependently(velmora::MenuSettings& expected, const u8* data, size_t size) {
  constexpr size_t kPiece = 255;
  size_t at = 0;
  while (at < size) {
    const size_t room = size - at < kPiece ? size - at : kPiece;
    const void* lf = std::memchr(data + at, '\n', room);
    const size_t length = lf != nullptr ? static_cast<const u8*>(lf) - (data + at) + 1 : room;
    // A UTF-8 byte-order mark before the first line is no part of its key.
    const bool marked = at == 0 && length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    // The mark is skipped for the reading but still counts towards the 255 bytes and the step to
    // the next line.
    readLineOf(expected, data + at + (marked ? 3 : 0), length - (marked ? 3 : 0));
    at += length;
  }
}

// The file as the reader sees it through sceIoRead and sceIoLseek, with a
// plain memcpy: the reader asks for 255 bytes a line and steps back, and a
// byte loop here (the model's own memory source) took 40% of every run.
struct FuzzFile {
  const u8* data;
  u32 size;
  // Stays at or below size; the subtraction in readFuzzFile depends on it.
  u32 position;
};

s32 readFuzzFile(void* context, void* buffer, u32 size) {
  auto& file = *static_cast<FuzzFile*>(context);
  const u32 count = size < file.size - file.position ? size : file.size - file.position;
  std::memcpy(buffer, file.data + file.position, count);
  file.position += count;
  return static_cast<s32>(count);
}

s32 stepBackInFuzzFile(void* context, u32 count) {
  auto& file = *static_cast<FuzzFile*>(context);
  // A step past the start is refused and leaves the position as it was; the unsigned subtraction
  // would wrap otherwise.
  if (count > file.position) return -1;
  file.position -= count;
  return 0;
}

}  // namespace

// libFuzzer calls this once before the first input. The table is needed just long enough to write
// the defaults into `defaults`.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velmora::SettingEntry storage[velmora::kMenuSettingCount];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::buildMenuSettingsTable(table, defaults);
  velmora::settingsApplyDefaults(table);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FencedSettings fenced;
  std::memset(&fenced, kCanary, sizeof(fenced));
  velmora::SettingEntry storage[velmora::kMenuSettingCount];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::buildMenuSettingsTable(table, fenced.settings);
  // Must come before the parse, which would otherwise leave canary bytes in fields the text does
  // not name.
  velmora::settingsApplyDefaults(table);

  FuzzFile file{data, static_cast<u32>(size), 0};
  velmora::ByteSource source{&readFuzzFile, &stepBackInFuzzFile, &file, 0};
  velmora::settingsParse(table, source);
  checkFence(fenced.before, sizeof(fenced.before));
  checkFence(fenced.after, sizeof(fenced.after));
  // The reader has to end exactly at the end of the file: stopping early or stepping back too far
  // leaves the position short.
  check(file.position == file.size);

  velmora::MenuSettings expected;
  std::memcpy(&expected, &defaults, sizeof expected);
  readIndependently(expected, data, size);
  const velmora::MenuSettings& s = fenced.settings;
  // Compared field by field, since padding, and bytes behind the text's NUL, may differ between
  // two equal records.
  check(s.startKey == expected.startKey && s.swapButtons == expected.swapButtons &&
        s.startKey2 == expected.startKey2 && s.nid1 == expected.nid1 && s.nid2 == expected.nid2 &&
        s.bokashi == expected.bokashi && s.usePSPDir == expected.usePSPDir &&
        s.useShortcutCtrl == expected.useShortcutCtrl && s.useDelayThread == expected.useDelayThread &&
        s.foregroundColor == expected.foregroundColor && s.backgroundColor == expected.backgroundColor &&
        s.foregroundInfoColor == expected.foregroundInfoColor &&
        s.localGlobalSaveColor == expected.localGlobalSaveColor &&
        s.localGlobalLoadColor == expected.localGlobalLoadColor && s.resetKey == expected.resetKey &&
        s.shutdownKey == expected.shutdownKey);
  // Comes before strcmp, which could run out of the field if the NUL were missing.
  check(std::memchr(s.statePlugin, '\0', sizeof(s.statePlugin)) != nullptr);
  check(std::strcmp(s.statePlugin, expected.statePlugin) == 0);
  return 0;
}
