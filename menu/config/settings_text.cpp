/*
 * Helpers on NUL-terminated text shared by the reader and the parsers. cutAt and removeBlanks
 * change the text in place, so callers that need the original take a copyText first. Case folding
 * covers the letters A to Z.
 */
#include "menu/config/settings_text.h"

namespace velmora {

namespace {

char foldCase(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// Where the separator starts in the text, or null.
char* findText(char* text, const char* separator) {
  // An empty separator would match at the first character, and cutAt would then erase the text.
  if (separator[0] == '\0') {
    return nullptr;
  }
  for (char* start = text; *start != '\0'; ++start) {
    u32 matched = 0;
    // The NUL at the text's end differs from any separator character compared here, so the match
    // does not run past it.
    while (separator[matched] != '\0' && start[matched] == separator[matched]) {
      ++matched;
    }
    if (separator[matched] == '\0') {
      return start;
    }
  }
  return nullptr;
}

}  // namespace

bool isBlank(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

bool isBlankOrComment(const char* line) {
  while (isBlank(*line)) {
    ++line;
  }
  return *line == '\0' || *line == '#';
}

char* cutAt(char* text, const char* separator) {
  char* found = findText(text, separator);
  if (found == nullptr) {
    return nullptr;
  }
  u32 length = 0;
  while (separator[length] != '\0') {
    ++length;
  }
  found[0] = '\0';
  // The rest may be empty but is not null: "key=" cut at "=" gives "key" and "".
  return found + length;
}

void removeBlanks(char* text) {
  // The write position never overtakes the read position, so no unread character is lost.
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (!isBlank(*in)) {
      *out++ = *in;
    }
  }
  *out = '\0';
}

bool equalsNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    return false;
  }
  for (;; ++a, ++b) {
    // Texts of different length differ at the shorter one's NUL, so neither is read beyond its
    // end.
    if (foldCase(*a) != foldCase(*b)) {
      return false;
    }
    if (*a == '\0') {
      return true;
    }
  }
}

bool copyText(char* destination, u32 capacity, const char* source) {
  if (capacity == 0) {
    return false;
  }
  u32 length = 0;
  // One byte stays free for the NUL: "abcd" into 4 bytes stores "abc" and returns false.
  while (source[length] != '\0' && length + 1 < capacity) {
    destination[length] = source[length];
    ++length;
  }
  destination[length] = '\0';
  return source[length] == '\0';
}

}  // namespace velmora
