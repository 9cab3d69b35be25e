// The small string routines the settings reader is made of. They work on
// NUL-terminated text in place and never look past its terminator.
#pragma once
#include "platform/types.h"

namespace velmora {

// Space, tab, LF and CR; nothing else is a blank in a settings file.
bool isBlank(char character);

// True for a line that holds only blanks or whose first non-blank is '#'.
bool isBlankOrComment(const char* line);

// Ends the text at the first occurrence of the separator and returns the text
// just after it; null, and the text unchanged, when the separator is absent
// (an empty separator is never found).
char* cutAt(char* text, const char* separator);

// Deletes every blank, closing up the rest.
void removeBlanks(char* text);

// Byte-for-byte equality with only 'A'-'Z' folded to 'a'-'z'. A null string
// equals nothing.
bool equalsNoCase(const char* a, const char* b);

// Copies at most capacity - 1 bytes of the source and terminates; returns
// whether the whole source fitted. Nothing is written when capacity is 0.
bool copyText(char* destination, u32 capacity, const char* source);

}  // namespace velmora
