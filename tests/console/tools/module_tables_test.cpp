// The table generator's refusals and what it takes from the objects.
#include <gtest/gtest.h>

#include "console/tools/module_tables.h"
#include "console/tools/tool_error.h"

namespace {

// Builds module descriptions and symbol sets in memory, hands them to the table generator and
// searches the assembly, linker script or error text for telling fragments. engineLike gives a
// module with one library of one function; symbolsWith gives the names that objects would define
// or leave undefined. Each test alters its own instances, so cases do not affect each other. Where
// an error is expected, refusal turns the exception into its text.
prx::ModuleSpec engineLike() {
  prx::ModuleSpec module;
  module.name = "Ambervale";
  module.attribute = 0x1007;
  prx::ExportedLibrarySpec library = prx::parseLibrarySpec("PspLsLibrary:0x0000:0x0001");
  library.functions.push_back(prx::parseFunctionSpec("pspLsSaveState=0xC118AA99"));
  module.libraries.push_back(library);
  return module;
}

prx::ObjectSymbols symbolsWith(std::set<std::string> defined, std::set<std::string> undefined) {
  prx::ObjectSymbols symbols;
  symbols.defined = std::move(defined);
  symbols.undefined = std::move(undefined);
  return symbols;
}

// Gives an empty string when the tables were generated, so a search for an expected fragment then
// finds nothing and the check fails. An exception other than ToolError passes through and fails
// the test.
std::string refusal(const prx::ModuleSpec& module, const prx::ObjectSymbols& symbols) {
  try {
    prx::generateModuleTables(module, symbols);
  } catch (const prx::ToolError& error) {
    return error.what();
  }
  return "";
}

// memcpy stands in both sets, sceIoClose in neither. someLocalHelper is undefined, yet the
// generator must not throw over it.
TEST(ModuleTables, ImportsOnlyWhatTheObjectsLeaveUndefined) {
  const std::string text =
      prx::generateModuleTables(
          engineLike(),
          symbolsWith({"module_start", "module_reboot_before", "pspLsSaveState", "memcpy"},
                      {"sceIoOpen", "memcpy", "memset", "someLocalHelper"}))
          .assembly;
  EXPECT_NE(text.find("sceIoOpen:"), std::string::npos);
  EXPECT_NE(text.find("memset:"), std::string::npos);
  // Defined by the module itself: no stub, or the two would clash.
  EXPECT_EQ(text.find("memcpy:"), std::string::npos);
  EXPECT_EQ(text.find("sceIoClose"), std::string::npos);
  EXPECT_NE(text.find("0x2F064FA6"), std::string::npos) << "module_reboot_before exported";
  EXPECT_EQ(text.find("0xCEE8593C"), std::string::npos) << "no module_stop defined";
  EXPECT_EQ(text.find("0x11B97506"), std::string::npos) << "never module_sdk_version";
}

// The same function names reach the kernel's library from a kernel module and
// the user-mode twin from a user module (a game): the loader links a stub to
// no library of the other mode.
TEST(ModuleTables, EachModeImportsItsOwnLibraries) {
  const prx::ObjectSymbols symbols =
      symbolsWith({"module_start"}, {"sceKernelCreateThread", "sceKernelAllocPartitionMemory"});
  prx::ModuleSpec kernel;
  kernel.name = "KernelOne";
  kernel.attribute = 0x1007;
  const std::string kernelText = prx::generateModuleTables(kernel, symbols).assembly;
  // The copy differs in its name and in the attribute, which loses the 0x1000 bit; the symbols are
  // shared, so the attribute has to decide the library.
  prx::ModuleSpec user = kernel;
  user.name = "UserOne";
  user.attribute = 0x0000;
  const std::string userText = prx::generateModuleTables(user, symbols).assembly;
  EXPECT_NE(kernelText.find("\"ThreadManForKernel\""), std::string::npos);
  EXPECT_NE(kernelText.find("\"SysMemForKernel\""), std::string::npos);
  EXPECT_EQ(kernelText.find("ForUser"), std::string::npos);
  EXPECT_NE(userText.find("\"ThreadManForUser\""), std::string::npos);
  EXPECT_NE(userText.find("\"SysMemUserForUser\""), std::string::npos);
  EXPECT_NE(userText.find("0x40010000"), std::string::npos) << "the syscall libraries' stub word";
  EXPECT_EQ(userText.find("ForKernel"), std::string::npos);
}

// In the mangled names each number is the length of the part after it: 9 for ambervale, 14 for
// pspLsSaveState. The argument types come last, ii for two ints.
TEST(ModuleTables, FindsCxxFunctionsByQualifiedName) {
  prx::ModuleSpec module = engineLike();
  module.libraries[0].functions[0].symbol = "ambervale::pspLsSaveState";
  module.entryPoints = {prx::parseEntryPointSpec("module_start=ambervale::module_start")};
  // The function in namespace other has the same last name; counting it as a match would make the
  // export ambiguous.
  const prx::ObjectSymbols symbols =
      symbolsWith({"_ZN9ambervale12module_startEjPv", "_ZN9ambervale14pspLsSaveStateEii",
                   "_ZN5other14pspLsSaveStateEii"},
                  {});
  const prx::ModuleTables tables = prx::generateModuleTables(module, symbols);
  EXPECT_NE(tables.assembly.find(".word _ZN9ambervale14pspLsSaveStateEii"), std::string::npos);
  EXPECT_NE(tables.assembly.find(".word _ZN9ambervale12module_startEjPv"), std::string::npos);
  // The image's entry, for the linker script's ENTRY(module_start).
  EXPECT_EQ(tables.linkScript, "module_start = _ZN9ambervale12module_startEjPv;\n");

  // Overloads are ambiguous; a named entry point must exist.
  const prx::ObjectSymbols overloaded = symbolsWith(
      {"_ZN9ambervale12module_startEjPv", "_ZN9ambervale14pspLsSaveStateEii",
       "_ZN9ambervale14pspLsSaveStateEv"},
      {});
  EXPECT_NE(refusal(module, overloaded).find("more than one"), std::string::npos);
  // Added after the overload check, so that each refusal has one cause; symbols holds a single
  // pspLsSaveState, which leaves the missing entry point as the fault.
  module.entryPoints.push_back(
      prx::parseEntryPointSpec("module_reboot_before=ambervale::module_reboot_before"));
  EXPECT_NE(refusal(module, symbols).find("ambervale::module_reboot_before"), std::string::npos);
  EXPECT_THROW(prx::parseEntryPointSpec("module_bootstart=x"), prx::ToolError);
}

TEST(ModuleTables, Refusals) {
  const prx::ModuleSpec module = engineLike();
  EXPECT_NE(refusal(module, symbolsWith({"pspLsSaveState"}, {})).find("module_start"),
            std::string::npos);
  EXPECT_NE(refusal(module, symbolsWith({"module_start"}, {})).find("which no object defines"),
            std::string::npos);

  prx::ModuleSpec longName = module;
  // 28 characters is one past the limit of 27; both needed symbols are defined, so the name is the
  // one fault.
  longName.name = std::string(28, 'a');
  EXPECT_NE(refusal(longName, symbolsWith({"module_start", "pspLsSaveState"}, {}))
                .find("1 to 27"),
            std::string::npos);
  prx::ModuleSpec quoted = module;
  quoted.name = "Amber\"vale";
  EXPECT_FALSE(refusal(quoted, symbolsWith({"module_start", "pspLsSaveState"}, {})).empty());

  // In turn: no numbers, one number short, a quote in the name, 0x10000 as one above the largest
  // 16-bit value, and a word where a number belongs.
  for (const char* bad : {"PspLsLibrary", "PspLsLibrary:0", "Psp\"Ls:0:1", "PspLs:0x10000:1",
                          "PspLs:zero:1"}) {
    EXPECT_THROW(prx::parseLibrarySpec(bad), prx::ToolError) << bad;
  }
  // In turn: no equals sign, nothing after it, a name starting with a digit, and a value of 33
  // bits where 32 are allowed.
  for (const char* bad : {"pspLsSaveState", "pspLsSaveState=", "1bad=0x1", "ok=0x1FFFFFFFF"}) {
    EXPECT_THROW(prx::parseFunctionSpec(bad), prx::ToolError) << bad;
  }
}

}  // namespace
