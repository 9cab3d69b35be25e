#include "tests/console/matrix/matrix_cells.h"

#include <sstream>

namespace matrix {
namespace {

using model::firmware::ResolverStyle;

constexpr ResolverStyle kStyles[] = {ResolverStyle::kTablePerVersion, ResolverStyle::kOne660Table};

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
    for (const auto& consoleModel : model::firmware::kConsoleModels) {
      for (const ResolverStyle style : kStyles) {
        if (!model::firmware::resolverStyleExists(style, version.devkit)) continue;
        Cell cell{version, consoleModel, style, Outcome::kWorks, ""};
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

std::string cellName(const Cell& cell) {
  std::string name = std::string(cell.version.name) + "_" + cell.model.name + "_" +
                     model::firmware::resolverStyleName(cell.style);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

std::string compatibilityTable(const std::vector<Cell>& cells) {
  std::ostringstream out;
  out << "| System version | Resolver |";
  for (const auto& consoleModel : model::firmware::kConsoleModels) out << " " << consoleModel.name << " |";
  out << "\n|---|---|";
  for (std::size_t i = 0; i < std::size(model::firmware::kConsoleModels); ++i) out << "---|";
  out << "\n";
  for (const auto& version : model::firmware::kSystemVersions) {
    for (const ResolverStyle style : kStyles) {
      std::ostringstream row;
      bool any = false;
      row << "| " << version.name << " | " << model::firmware::resolverStyleName(style) << " |";
      for (const auto& consoleModel : model::firmware::kConsoleModels) {
        const char* word = "-";
        for (const Cell& cell : cells) {
          if (cell.version.devkit == version.devkit && cell.model.number == consoleModel.number &&
              cell.style == style) {
            word = outcomeWord(cell.outcome);
            any = true;
          }
        }
        row << " " << word << " |";
      }
      if (any) out << row.str() << "\n";
    }
  }
  return out.str();
}

}  // namespace matrix
