// Console addresses and code addresses. On the console these are plain casts;
// on the host they go through the console model, whose memory holds the bytes.
#pragma once
#include "platform/types.h"

namespace platform {

#if defined(AMBERVALE_CONSOLE)

inline void* addressToPointer(ConsoleAddress address) {
  return reinterpret_cast<void*>(address);
}
inline ConsoleAddress pointerToAddress(const void* pointer) {
  return reinterpret_cast<ConsoleAddress>(pointer);
}
template <auto Function>
inline CodeAddress codeAddressOf() {
  return reinterpret_cast<CodeAddress>(Function);
}
template <typename... Args>
inline u32 callCode(CodeAddress code, Args... args) {
  using Fn = u32 (*)(Args...);
  return reinterpret_cast<Fn>(code)(args...);
}

#else  // host: the console model

}  // namespace platform
// The host side of the door may use the host's own library.
#include <type_traits>
#include <utility>
namespace platform {

// Fails the run, naming the address, when it lies outside the memory map.
void* addressToPointer(ConsoleAddress address);
// Fails the run when the pointer is not inside the model's memory.
ConsoleAddress pointerToAddress(const void* pointer);

namespace host {
// A host function as the model's CPU calls it: up to eight 32-bit argument
// registers (a0-a3, t0-t3, the console's kernel convention) in, v0 out.
using RegisterThunk = u32 (*)(const u32* arguments);
// Registers a host function under a console code address of its own, marked in
// simulated code by a syscall word, and returns that address. Called once per
// function before the model boots (see codeAddressOf).
CodeAddress registerHostFunction(RegisterThunk thunk, const char* name);
// Calls the code at a console address as the console would: through written
// jumps, into host functions, or on the emulated CPU.
u32 callCodeAddress(CodeAddress code, const u32* arguments, int count);

template <typename T>
inline u32 toRegister(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return value == nullptr ? 0 : pointerToAddress(value);
  } else {
    return static_cast<u32>(value);
  }
}
template <typename T>
inline T fromRegister(u32 value) {
  if constexpr (std::is_pointer_v<T>) {
    return value == 0 ? nullptr : static_cast<T>(addressToPointer(value));
  } else {
    return static_cast<T>(value);
  }
}

template <auto Function>
struct HostFunction;

template <typename R, typename... Args, R (*Function)(Args...)>
struct HostFunction<Function> {
  static_assert(sizeof...(Args) <= 8, "the console passes at most eight argument registers");
  static u32 thunk(const u32* arguments) {
    return invoke(arguments, std::index_sequence_for<Args...>{});
  }
  template <usize... I>
  static u32 invoke(const u32* arguments, std::index_sequence<I...>) {
    (void)arguments;
    if constexpr (std::is_void_v<R>) {
      Function(fromRegister<Args>(arguments[I])...);
      return 0;
    } else {
      return toRegister<R>(Function(fromRegister<Args>(arguments[I])...));
    }
  }
  // Registered while the program starts, so every address exists before any
  // model boots and keeps its value for the whole process.
  static const char* name() { return __PRETTY_FUNCTION__; }
  static inline const CodeAddress address = registerHostFunction(&thunk, name());
};

}  // namespace host

// The console address at which the model's CPU reaches one of our functions.
template <auto Function>
inline CodeAddress codeAddressOf() {
  return host::HostFunction<Function>::address;
}

template <typename... Args>
inline u32 callCode(CodeAddress code, Args... args) {
  static_assert(sizeof...(Args) <= 8, "the console passes at most eight argument registers");
  const u32 registers[sizeof...(Args) + 1] = {host::toRegister(args)..., 0};
  return host::callCodeAddress(code, registers, static_cast<int>(sizeof...(Args)));
}

#endif

template <typename T>
inline T* toPointer(ConsoleAddress address) {
  return static_cast<T*>(addressToPointer(address));
}

}  // namespace platform
