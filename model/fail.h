// A misuse of the model or a broken scenario ends the run at once with a
// message naming the address, NID or thread at fault.
#pragma once
#include <string>

namespace model {

[[noreturn]] void fail(const std::string& message);

}  // namespace model
