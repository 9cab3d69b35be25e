/*
 * Builds modules from descriptions and checks what the console then holds for them in simulated
 * memory. Creating a module lays out its record, its code and its export and import tables; the
 * tests find the record by name or id and follow its addresses with toPointer or memory reads. An
 * import is followed as far as its stub, which must jump to the address another module exports.
 * The death tests at the end call module code that cannot return properly and check that the
 * message identifies the module involved.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "platform/address.h"
#include "platform/mips.h"
#include "platform/records.h"

namespace {

// Serves as an address to export and is not called here.
u32 sampleFunction(u32 a, u32 b) { return a + b; }

// The record and tables are in the console's format, where module code walks them.
TEST(Modules, RecordAndTablesAreInTheConsolesFormat) {
  model::Console console;
  model::ModuleDescription exporter;
  exporter.name = "sampleExporter";
  exporter.code = {0x27bdfff0, 0xafbf0004};
  // Larger than the two words of code above, which take 8 bytes; the record must keep the size
  // given here.
  exporter.textSize = 0x100;
  // One function and one variable, so that the order of the two kinds in the value table can be
  // checked.
  exporter.exports.push_back({"sampleLib", 0x0011, 0x0001, {{0x12345678, platform::codeAddressOf<&sampleFunction>()}}, {{0x0BADF00D, 0x88000000}}});
  const SceUID exporterId = console.modules().create(exporter);

  model::ModuleDescription importer;
  importer.name = "sampleImporter";
  importer.imports.push_back({"sampleLib", 0x0011, 0x0009, {0x12345678}});
  // The exporter already exists at this point, so the import can be matched with its function and
  // the stub filled in with a jump.
  const SceUID importerId = console.modules().create(importer);

  const platform::ModuleRecord* record = console.modules().find("sampleExporter");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->name, "sampleExporter");
  EXPECT_EQ(record->textSize, 0x100u);
  EXPECT_EQ(console.memory().read32(record->textAddress), 0x27bdfff0u);

  // Export table: the unnamed entry, then sampleLib with NIDs before addresses.
  ASSERT_EQ(record->exportTableSize, 2 * sizeof(platform::ExportEntry));
  const auto* entries = platform::toPointer<platform::ExportEntry>(record->exportTable);
  EXPECT_EQ(entries[0].libraryName, 0u);
  EXPECT_EQ(console.memory().readString(entries[1].libraryName), "sampleLib");
  EXPECT_EQ(entries[1].entryWords, 4);
  EXPECT_EQ(entries[1].functionCount, 1);
  EXPECT_EQ(entries[1].variableCount, 1);
  const u32* values = platform::toPointer<u32>(entries[1].valueTable);
  // With one function and one variable the two NIDs fill slots 0 and 1, the function's first, and
  // the addresses start at slot 2. The first address therefore sits at functionCount +
  // variableCount.
  EXPECT_EQ(values[0], 0x12345678u);
  EXPECT_EQ(values[1], 0x0BADF00Du);
  EXPECT_EQ(values[2], platform::codeAddressOf<&sampleFunction>());

  // Import stub: the loader's jump to the export, and a no-op.
  const platform::ModuleRecord* imp = console.modules().find("sampleImporter");
  ASSERT_EQ(imp->importTableSize, sizeof(platform::ImportEntry));
  const auto* entry = platform::toPointer<platform::ImportEntry>(imp->importTable);
  EXPECT_EQ(entry->entryWords, 5);
  EXPECT_EQ(entry->functionCount, 1);
  EXPECT_EQ(*platform::toPointer<u32>(entry->nidTable), 0x12345678u);
  const u32* stub = platform::toPointer<u32>(entry->stubs);
  EXPECT_EQ(stub[0], platform::mips::jumpTo(platform::codeAddressOf<&sampleFunction>()));
  EXPECT_EQ(stub[1], platform::mips::kNop);
  // Records are chained through console addresses: the exporter's record leads to the module
  // created after it.
  EXPECT_EQ(record->next, console.modules().recordAddress(importerId));
  EXPECT_EQ(console.modules().record(exporterId), record);
}

TEST(Modules, FindExportByLibraryAndNid) {
  model::Console console;
  model::ModuleDescription d;
  d.name = "m";
  d.exports.push_back({"lib", 0, 1, {{0x1, 0x88000100}, {0x2, 0x88000200}}, {}});
  console.modules().create(d);
  EXPECT_EQ(console.modules().findExport("m", "lib", 0x2), 0x88000200u);
  // An unknown NID or library gives address 0, so callers must test for 0 before they jump to the
  // result.
  EXPECT_EQ(console.modules().findExport("m", "lib", 0x3), 0u);
  EXPECT_EQ(console.modules().findExport("m", "other", 0x1), 0u);
  EXPECT_EQ(console.modules().find("missing"), nullptr);
}

}  // namespace

namespace {

using ModulesDeathTest = ::testing::Test;

// A stub whose NID no module exports fails the run when called, naming the
// importing module, the library and the NID.
TEST(ModulesDeathTest, CallingAnUnresolvedImportNamesIt) {
  // In this style the child process runs the test binary afresh up to the death statement, instead
  // of going on from a fork of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole setup is inside the statement, so the console and the importer are built in the
  // child alone.
  EXPECT_DEATH(
      {
        model::Console console;
        model::ModuleDescription importer;
        importer.name = "lonelyImporter";
        importer.imports.push_back({"noSuchLib", 0x0011, 0x0009, {0xDEADBEEF}});
        const SceUID id = console.modules().create(importer);
        const auto* entry = platform::toPointer<platform::ImportEntry>(console.modules().record(id)->importTable);
        platform::callCode(entry->stubs);
      },
      "lonelyImporter called noSuchLib NID 0xDEADBEEF");
}

// A return that breaks the calling convention names the module whose code
// was called, and where in its text.
TEST(ModulesDeathTest, ABrokenReturnNamesTheModuleCalled) {
  // The module is created outside the death statement here, so the re-executed child builds its
  // own copy before it reaches the call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  model::Console console;
  model::ModuleDescription clobbering;
  clobbering.name = "clobberingModule";
  // nop; move s0, zero; jr ra; nop
  clobbering.code = {platform::mips::kNop, 0x00008021, platform::mips::kJumpRegisterRa, platform::mips::kNop};
  console.modules().create(clobbering);
  const CodeAddress text = console.modules().find("clobberingModule")->textAddress;
  // Entering at text + 4 skips the first nop and starts at the instruction that clears s0, which
  // gives the offset +0x4 in the message. A called function must preserve s0 under the MIPS
  // convention. The pattern leaves open the text address and the value s0 should have had, as
  // neither is fixed by the test.
  EXPECT_DEATH(platform::callCode(text + 4), "the call of 0x[0-9a-f]{8} \\(module clobberingModule \\+0x4\\) came back "
                                             "to the host with s0 = 0x00000000 where it should be 0x");
}

}  // namespace
