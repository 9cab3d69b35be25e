// Button names as a settings file writes them, and the masks they stand for.
#pragma once
#include "platform/types.h"

namespace velmora {

// One pair of a button-name table. A table ends with a pair whose mask is 0;
// that pair's name is the separator between names in a value.
struct ButtonName {
  u32 mask;
  const char* name;
};

// The names accepted for button masks, aliases included ("L_TRI" for
// "LTRIGGER"), ended by the separator "+".
extern const ButtonName ButtonNameTable[];

// The mask of the first pair, in table order, whose name equals the piece
// without regard to case; 0 when none does.
u32 buttonMask(const char* piece, const ButtonName* table);

// The separator of a table: the name of its final pair (may be null).
const char* buttonSeparator(const ButtonName* table);

}  // namespace velmora
