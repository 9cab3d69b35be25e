// The model's firmware tables and the modules' run-time lookups against the
// outside review's table (model/firmware/import_facts.md), cell by cell: what
// each version's kernel exports natively, what each firmware's resolver
// translates a classic NID to and whether that links, and the libraries that
// link as they are everywhere. The file is parsed, so the two cannot drift.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/firmware/native_nids.h"
#include "model/firmware/system_versions.h"
#include "platform/optional_imports.h"

namespace {

using model::firmware::CustomFirmware;

constexpr s32 k500 = 0x05000010;
constexpr s32 k550 = 0x05050010;
constexpr s32 k620 = 0x06020010;
constexpr s32 k635 = 0x06030510;
constexpr s32 k639 = 0x06030910;
constexpr s32 k660 = 0x06060010;
constexpr s32 k661 = 0x06060110;

std::vector<std::string> readLines() {
  std::ifstream in(IMPORT_FACTS);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

u32 hexAt(const std::string& text, std::size_t at) { return static_cast<u32>(std::stoul(text.substr(at, 8), nullptr, 16)); }

// One firmware's part of a translation cell: "→X", "**→X not exported →
// UNLINKED**" or "cfw export".
struct Translation {
  bool cfwExport = false;
  u32 to = 0;
  bool linked = false;
};
Translation translationIn(const std::string& part) {
  Translation t;
  if (part.find("cfw export") != std::string::npos) {
    t.cfwExport = true;
    t.linked = true;
    return t;
  }
  const std::string arrow = "→";
  const auto at = part.find(arrow);
  EXPECT_NE(at, std::string::npos) << part;
  if (at == std::string::npos) return t;
  t.to = hexAt(part, at + arrow.size());
  t.linked = part.find("UNLINKED") == std::string::npos;
  return t;
}
// "A / ME: B": the first firmware's part and ME's.
std::pair<std::string, std::string> splitMe(const std::string& cell) {
  const auto at = cell.find(" / ME: ");
  if (at == std::string::npos) return {cell, cell};
  return {cell.substr(0, at), cell.substr(at + 7)};
}

// A native cell's part: "no (native X)", "no", "n/a (CFW lib)".
struct Native {
  bool cfwLibrary = false;
  bool named = false;
  u32 nid = 0;
};
Native nativeIn(const std::string& part) {
  Native n;
  n.cfwLibrary = part.find("n/a") != std::string::npos;
  const auto at = part.find("native ");
  if (at != std::string::npos) {
    n.named = true;
    n.nid = hexAt(part, at + 7);
  }
  return n;
}

struct FactRow {
  std::string library;
  u32 classic;
  std::string name;
  std::vector<std::string> cells;
};
std::vector<FactRow> tableRows() {
  std::vector<FactRow> rows;
  bool inTable = false;
  for (const std::string& line : readLines()) {
    if (line.rfind("| lib | NID", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("|", 0) != 0) break;
    const std::vector<std::string> cells = cellsOf(line);
    EXPECT_EQ(cells.size(), 12u) << line;
    if (cells.size() != 12) continue;
    rows.push_back({cells[0], static_cast<u32>(std::stoul(cells[1], nullptr, 16)), cells[2], cells});
  }
  return rows;
}

// Which firmware builds each translation column stands for.
struct Column {
  std::size_t index;
  CustomFirmware firmware;
  std::vector<s32> versions;
  bool mePart;  // the part after "/ ME:"
};
const Column kColumns[] = {
    {5, CustomFirmware::kArk4, {k660, k661}, false}, {6, CustomFirmware::kPro, {k660, k661}, false},
    {7, CustomFirmware::kMe, {k660, k661}, false},   {8, CustomFirmware::kPro, {k639}, false},
    {8, CustomFirmware::kMe, {k639}, true},          {9, CustomFirmware::kPro, {k635}, false},
    {10, CustomFirmware::kPro, {k620}, false},       {10, CustomFirmware::kMe, {k620}, true},
};

std::string where(const FactRow& row, const std::string& firmware, s32 version) {
  std::ostringstream out;
  out << row.library << " " << row.name << " under " << firmware << " on " << model::firmware::systemVersionName(version);
  return out.str();
}

TEST(ImportFacts, EveryTranslationCellIsTheModels) {
  const std::vector<FactRow> rows = tableRows();
  ASSERT_EQ(rows.size(), 28u) << "the table's rows";
  for (const FactRow& row : rows) {
    for (const Column& column : kColumns) {
      const auto [first, me] = splitMe(row.cells[column.index]);
      const Translation t = translationIn(column.mePart ? me : first);
      for (const s32 version : column.versions) {
        const std::string at = where(row, model::firmware::customFirmwareName(column.firmware), version);
        const u32 resolved = model::firmware::resolveImport(column.firmware, row.library, row.classic, version);
        const u32 reaches = model::firmware::classicNidOfExport(row.library, resolved, version);
        if (t.cfwExport) {
          EXPECT_TRUE(model::firmware::customFirmwareExports(row.library, row.classic, version)) << at;
          EXPECT_EQ(resolved, row.classic) << at;
          continue;
        }
        EXPECT_EQ(resolved, t.to) << at;
        EXPECT_EQ(reaches != model::firmware::kNotExported, t.linked) << at;
        // Every row is randomised: without the translation nothing links.
        EXPECT_EQ(model::firmware::classicNidOfExport(row.library, row.classic, version),
                  model::firmware::kNotExported)
            << at;
        // A link reaches the function itself, but for the one the notes
        // name: 6.3x's WLAN translation reads the HR wake-up status.
        const bool hrWakeup = row.classic == 0x7016161C && (version == k635 || version == k639);
        if (t.linked) {
          EXPECT_EQ(reaches, hrWakeup ? model::firmware::kHrWakeupStatus : row.classic) << at;
        }
      }
    }
  }
}

TEST(ImportFacts, EveryNativeCellIsTheModels) {
  for (const FactRow& row : tableRows()) {
    const Native n660 = nativeIn(row.cells[4]);
    EXPECT_NE(row.cells[4].find("6.61 same"), std::string::npos) << row.name;
    const auto semicolon = row.cells[11].find("; 5.50 ");
    ASSERT_NE(semicolon, std::string::npos) << row.name;
    const Native n500 = nativeIn(row.cells[11].substr(0, semicolon));
    const Native n550 = nativeIn(row.cells[11].substr(semicolon));
    const std::pair<s32, Native> columns[] = {{k660, n660}, {k661, n660}, {k500, n500}, {k550, n550}};
    for (const auto& [version, native] : columns) {
      const std::string at = where(row, "its kernel", version);
      if (native.cfwLibrary) {
        // The 5.xx firmwares lack only the boot source of their library.
        const bool bootSource = row.classic == 0x053FAC1D && version < 0x06000000;
        EXPECT_EQ(model::firmware::customFirmwareExports(row.library, row.classic, version), !bootSource) << at;
        continue;
      }
      // "no": the classic NID is no export of that kernel.
      EXPECT_EQ(model::firmware::classicNidOfExport(row.library, row.classic, version), model::firmware::kNotExported)
          << at;
      if (native.named) {
        EXPECT_EQ(model::firmware::nativeNid(row.library, row.classic, version), native.nid) << at;
      }
    }
    // What the 5.xx firmwares translate to is assumed, and assumed to link.
    for (const s32 version : {k500, k550}) {
      EXPECT_TRUE(model::firmware::translationsAssumed(CustomFirmware::kFiveXx, version));
      if (n500.cfwLibrary) continue;
      const u32 resolved = model::firmware::resolveImport(CustomFirmware::kFiveXx, row.library, row.classic, version);
      EXPECT_EQ(model::firmware::classicNidOfExport(row.library, resolved, version), row.classic)
          << where(row, "5.xx CFW", version);
    }
  }
  EXPECT_FALSE(model::firmware::translationsAssumed(CustomFirmware::kPro, k620));
}

TEST(ImportFacts, TheClassicListLinksAsItIsEverywhere) {
  u32 functions = 0;
  for (const std::string& line : readLines()) {
    if (line.rfind("- ", 0) != 0 || line.find(": ") == std::string::npos || line.find('[') == std::string::npos) {
      continue;
    }
    const std::string library = line.substr(2, line.find(": ") - 2);
    std::istringstream items(line.substr(line.find(": ") + 2));
    for (std::string item; std::getline(items, item, ',');) {
      const u32 nid = hexAt(trimmed(item), 0);
      ++functions;
      for (const CustomFirmware firmware : model::firmware::kCustomFirmwares) {
        for (const s32 version : {k500, k550, k620, k635, k639, k660, k661}) {
          if (!model::firmware::customFirmwareExists(firmware, version)) continue;
          const u32 resolved = model::firmware::resolveImport(firmware, library, nid, version);
          EXPECT_EQ(resolved, nid) << library << " " << item;
          EXPECT_EQ(model::firmware::classicNidOfExport(library, nid, version), nid) << library << " " << item;
        }
      }
    }
  }
  EXPECT_EQ(functions, 53u) << "the list's functions";
}

// The modules look their optional imports up by the natives of this table:
// 5.xx's and 6.60's native columns (6.60's translation where its native is
// not named), the 6.20 and 6.35 translations where they link, and, where the table says a translation links nowhere or reads
// another function, what the notes under it name.
TEST(ImportFacts, TheOptionalLookupsAskForTheNativesOfTheTable) {
  u32 checked = 0;
  for (const FactRow& row : tableRows()) {
    const platform::OptionalImport* optional = nullptr;
#define PLATFORM_LIBRARY(lib, word)
#define PLATFORM_IMPORT(lib, fn, nid)
#define PLATFORM_OPTIONAL(lib, fn, nid, module, n500, n620, n635, n660) \
  if (row.library == #lib && row.classic == (nid)) optional = &platform::optional::fn;
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
    if (optional == nullptr) continue;
    ++checked;
    const Translation t620 = translationIn(splitMe(row.cells[10]).first);
    const Translation t635 = translationIn(row.cells[9]);
    const Native n660 = nativeIn(row.cells[4]);
    const u32 expected[] = {nativeIn(row.cells[11]).nid, t620.linked ? t620.to : 0, t635.to,
                            n660.named ? n660.nid : translationIn(row.cells[6]).to};
    for (u32 g = 0; g < platform::kNidGenerations; ++g) {
      if (row.classic == 0x7016161C && g == 1) {
        EXPECT_EQ(optional->natives[g], 0xA04358DDu) << "6.20's own WLAN status";
      } else if (row.classic == 0x7016161C && g == 2) {
        EXPECT_EQ(optional->natives[g], platform::kUnsettled) << "6.35/6.39: which NID is the WLAN's is not settled";
      } else {
        EXPECT_EQ(optional->natives[g], expected[g]) << row.name << " generation " << g;
      }
    }
  }
  EXPECT_EQ(checked, 8u) << "the optional imports of the table";
}

// Every import of the table is in imports.def, statically or looked up.
TEST(ImportFacts, ImportsDefListsEveryRow) {
  for (const FactRow& row : tableRows()) {
    bool listed = false;
#define PLATFORM_LIBRARY(lib, word)
#define PLATFORM_IMPORT(lib, fn, nid) listed = listed || (row.library == #lib && row.classic == (nid));
#define PLATFORM_OPTIONAL(lib, fn, nid, module, n500, n620, n635, n660) \
  listed = listed || (row.library == #lib && row.classic == (nid));
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
    EXPECT_TRUE(listed) << row.library << " " << row.name;
  }
}

}  // namespace
