/*
 * Expands the import lists through macros into lookup data: a table from library and NID to code
 * address, and pairs of module and library. Callable drops, at compile time, functions whose
 * signature emulated registers cannot carry, so looking one up gives 0 just as an unknown NID
 * does. table() relies on the macro definitions at the top and kernelModuleExports undefines them,
 * so table() has to stay above it.
 */
#include "model/kernel/kernel_libraries.h"

#include <type_traits>
#include <vector>

#include "model/devices/display.h"
#include "model/devices/dma_controller.h"
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/kernel.h"

// The C library's routines (SysclibForKernel, StdioForKernel) are the host's
// own on this side; only the kernel's libraries are in the table.
#define PLATFORM_IMPORT(library, function, nid) MODEL_IMPORT_##library(function, nid)
// The model serves the functions the modules look up at run time as well.
#define PLATFORM_OPTIONAL(library, function, nid, module, n500, n620, n635, n660) \
  MODEL_IMPORT_##library(function, nid)
// These two expand to nothing, which keeps their functions out of the table. A library added to
// imports.def needs its own line here: PLATFORM_IMPORT pastes the library name onto MODEL_IMPORT_,
// and an undefined result does not compile.
#define MODEL_IMPORT_SysclibForKernel(function, nid)
#define MODEL_IMPORT_StdioForKernel(function, nid)
#define MODEL_IMPORT_LoadCoreForKernel(function, nid) MODEL_KERNEL_IMPORT(LoadCoreForKernel, function, nid)
#define MODEL_IMPORT_ModuleMgrForKernel(function, nid) MODEL_KERNEL_IMPORT(ModuleMgrForKernel, function, nid)
#define MODEL_IMPORT_ThreadManForKernel(function, nid) MODEL_KERNEL_IMPORT(ThreadManForKernel, function, nid)
#define MODEL_IMPORT_IoFileMgrForKernel(function, nid) MODEL_KERNEL_IMPORT(IoFileMgrForKernel, function, nid)
#define MODEL_IMPORT_SysMemForKernel(function, nid) MODEL_KERNEL_IMPORT(SysMemForKernel, function, nid)
#define MODEL_IMPORT_InitForKernel(function, nid) MODEL_KERNEL_IMPORT(InitForKernel, function, nid)
#define MODEL_IMPORT_UtilsForKernel(function, nid) MODEL_KERNEL_IMPORT(UtilsForKernel, function, nid)
#define MODEL_IMPORT_sceSysEventForKernel(function, nid) MODEL_KERNEL_IMPORT(sceSysEventForKernel, function, nid)
#define MODEL_IMPORT_sceSuspendForKernel(function, nid) MODEL_KERNEL_IMPORT(sceSuspendForKernel, function, nid)
#define MODEL_IMPORT_scePower_driver(function, nid) MODEL_KERNEL_IMPORT(scePower_driver, function, nid)
#define MODEL_IMPORT_sceRtc_driver(function, nid) MODEL_KERNEL_IMPORT(sceRtc_driver, function, nid)
#define MODEL_IMPORT_sceDisplay_driver(function, nid) MODEL_KERNEL_IMPORT(sceDisplay_driver, function, nid)
#define MODEL_IMPORT_sceCtrl_driver(function, nid) MODEL_KERNEL_IMPORT(sceCtrl_driver, function, nid)
#define MODEL_IMPORT_sceSyscon_driver(function, nid) MODEL_KERNEL_IMPORT(sceSyscon_driver, function, nid)
#define MODEL_IMPORT_SystemCtrlForKernel(function, nid) MODEL_KERNEL_IMPORT(SystemCtrlForKernel, function, nid)

namespace model {
namespace {

// Emulated code passes 32-bit registers: only functions whose arguments and
// result each fit one register (integers up to 32 bits, data pointers) can be
// called from it. The rest (variadic, 64-bit, host function pointers) are
// called by host code only.
template <typename T>
constexpr bool fitsRegisterValue() {
  if constexpr (std::is_void_v<T>) {
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return sizeof(T) <= 4;
  } else if constexpr (std::is_pointer_v<T>) {
    // Size is not tested here: a data pointer passes even where host pointers take 8 bytes, while
    // a pointer to a function is refused.
    return !std::is_function_v<std::remove_pointer_t<T>>;
  } else {
    return false;
  }
}
template <typename T>
constexpr bool fitsRegister = fitsRegisterValue<T>();

template <typename F>
struct Callable : std::false_type {};
// A variadic type such as int (*)(const char*, ...) does not match this form and keeps the false
// default. Without parameters the fold over && is true, so the result type alone decides. One
// 64-bit parameter (8 > 4) makes the whole false.
template <typename R, typename... Args>
struct Callable<R (*)(Args...)>
    : std::bool_constant<fitsRegister<R> && (... && (fitsRegister<Args> && !std::is_void_v<Args>))> {};

struct Entry {
  const char* library;
  u32 nid;
  // Kept as a function so that the code address is requested at lookup, not while the table is
  // built.
  CodeAddress (*address)();
};

template <auto Function>
CodeAddress addressOf() {
  return platform::codeAddressOf<Function>();
}

const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> list;
#define PLATFORM_LIBRARY(library, word)
#define MODEL_KERNEL_IMPORT(library, function, nid)                  \
  if constexpr (Callable<decltype(&function)>::value) {              \
    list.push_back({#library, nid, &addressOf<&function>});   \
  }
#include "platform/imports.def"
    // A game's user-mode libraries: the same routines as their kernel twins.
#define PLATFORM_USER_LIBRARY(library, word)
// User libraries skip the MODEL_IMPORT_ step, so a new one needs no line above. Their rows follow
// the kernel's, and the first match wins a lookup.
#define PLATFORM_USER_IMPORT(library, function, nid) MODEL_KERNEL_IMPORT(library, function, nid)
#include "platform/user_imports.def"
#undef PLATFORM_USER_LIBRARY
#undef PLATFORM_USER_IMPORT
#undef MODEL_KERNEL_IMPORT
#undef PLATFORM_LIBRARY
    return list;
  }();
  return entries;
}

}  // namespace

bool kernelModuleExports(const std::string& module, const std::string& library) {
  struct Exporter {
    const char* module;
    const char* library;
  };
  // Only PLATFORM_OPTIONAL lines yield a row here; a library with several such functions repeats
  // its pair, which does no harm to a yes-or-no search.
  static const Exporter kExporters[] = {
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
#define PLATFORM_LIBRARY(library, word)
#define PLATFORM_IMPORT(library, function, nid)
#define PLATFORM_OPTIONAL(library, function, nid, module, n500, n620, n635, n660) {#module, #library},
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
  };
  for (const Exporter& e : kExporters) {
    if (module == e.module && library == e.library) return true;
  }
  return false;
}

CodeAddress kernelLibraryFunction(const std::string& library, u32 nid) {
  for (const Entry& e : table()) {
    if (e.nid == nid && library == e.library) return e.address();
  }
  return 0;
}

}  // namespace model
