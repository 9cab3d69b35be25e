/*
 * Walks the version, firmware and model tables to build the list of cells, each with its expected
 * outcome, and turns cells into text. The label that marks an assumed firmware goes into both the
 * test names and the table rows. The table walks the same three tables again and looks each
 * combination up in the list it is given, so its order comes from the tables, not from that list.
 */
#include "tests/console/matrix/matrix_cells.h"

#include <sstream>

namespace matrix {
namespace {

using model::firmware::CustomFirmware;

const char* outcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWorks: return "works";
    case Outcome::kRefused: return "refused";
    case Outcome::kCannotExist: return "-";
  }
  return "?";
}

}  // namespace

std::vector<Cell> allCells() {
  std::vector<Cell> cells;
  for (const auto& version : model::firmware::kSystemVersions) {
    for (const CustomFirmware firmware : model::firmware::kCustomFirmwares) {
      // Skipped before the models are walked, so the pair makes no cells at all, not even
      // kCannotExist ones, and the table has no row for it.
      if (!model::firmware::customFirmwareExists(firmware, version.devkit)) continue;
      for (const auto& consoleModel : model::firmware::kConsoleModels) {
        Cell cell{version, consoleModel, firmware, Outcome::kWorks, ""};
        // Tested first: a model that never ran the version is kCannotExist even if the next branch
        // would also match.
        if (version.devkit < consoleModel.firstSystem) {
          cell.outcome = Outcome::kCannotExist;
          cell.reason = std::string(consoleModel.name) + " never ran " + version.name +
                        ": its first system, 5.70, came after every 5.xx of the list";
        } else if (consoleModel.number == model::firmware::kModelPsp1000) {
          cell.outcome = Outcome::kRefused;
          cell.reason = "the PSP-1000 has no upper memory to hold a state";
        }
        cells.push_back(cell);
      }
    }
  }
  return cells;
}

std::string firmwareLabel(const Cell& cell) {
  std::string label = model::firmware::customFirmwareName(cell.firmware);
  if (model::firmware::translationsAssumed(cell.firmware, cell.version.devkit)) label += " (assumed)";
  return label;
}

// Test names may hold only letters, digits and underscores, so each run of other characters
// becomes one underscore: "(assumed)_PSP-2000" gives "assumed_PSP_2000" after the underscore for "
// (".
std::string cellName(const Cell& cell) {
  std::string name = std::string(cell.version.name) + "_" + firmwareLabel(cell) + "_" + cell.model.name;
  std::string plain;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter) {
      plain += c;
    } else if (plain.empty() || plain.back() != '_') {
      plain += '_';
    }
  }
  while (!plain.empty() && plain.back() == '_') plain.pop_back();
  return plain;
}

std::string compatibilityTable(const std::vector<Cell>& cells) {
  std::ostringstream out;
  out << "| System version | Custom firmware |";
  for (const auto& consoleModel : model::firmware::kConsoleModels) out << " " << consoleModel.name << " |";
  out << "\n|---|---|";
  for (std::size_t i = 0; i < std::size(model::firmware::kConsoleModels); ++i) out << "---|";
  out << "\n";
  for (const auto& version : model::firmware::kSystemVersions) {
    for (const CustomFirmware firmware : model::firmware::kCustomFirmwares) {
      std::ostringstream row;
      bool any = false;
      for (const auto& consoleModel : model::firmware::kConsoleModels) {
        const char* word = "-";
        for (const Cell& cell : cells) {
          if (cell.version.devkit == version.devkit && cell.model.number == consoleModel.number &&
              cell.firmware == firmware) {
            // The row's head waits for the first match, so columns line up only if a listed pair
            // has a cell for every model, as allCells gives.
            if (!any) row << "| " << version.name << " | " << firmwareLabel(cell) << " |";
            word = outcomeWord(cell.outcome);
            any = true;
          }
        }
        if (any) row << " " << word << " |";
      }
      if (any) out << row.str() << "\n";
    }
  }
  return out.str();
}

}  // namespace matrix
