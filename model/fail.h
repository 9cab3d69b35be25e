// A misuse of the model or a broken scenario ends the run at once with a
// message naming the address, NID or thread at fault.
#pragma once
#include <string>

#include "platform/types.h"

namespace model {

[[noreturn]] void fail(const std::string& message);

// A console word as the model's messages show it: "0x" and eight hex digits.
std::string hexWord(u32 value);

}  // namespace model
