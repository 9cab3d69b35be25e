// The firmware matrix: every system version a player may run, on every
// console model, under each custom firmware built for it, and what the
// shipped files must do there. The test runs each cell; its --table mode
// prints the same cells as the README's compatibility table.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "model/firmware/system_versions.h"

namespace matrix {

enum class Outcome {
  kWorks,        // the menu opens; saves and loads bring the moment back
  kRefused,      // the modules stay out of the way
  kCannotExist,  // no such console: the cell says why and runs nothing
};

struct Cell {
  model::firmware::SystemVersion version;
  model::firmware::ConsoleModel model;
  model::firmware::CustomFirmware firmware;
  Outcome outcome;
  std::string reason;  // for kRefused and kCannotExist
};

// Every cell, versions in order, then firmwares, then models; a firmware with
// no build for a version makes no cell.
std::vector<Cell> allCells();

// "PRO", or "5.xx CFW (assumed)" where no resolver source is public.
std::string firmwareLabel(const Cell& cell);

// "6_20_ME_PSP_Go", "5_00_5_xx_CFW_assumed_PSP_2000": a test name.
std::string cellName(const Cell& cell);

// What gtest shows of a cell: its name.
inline void PrintTo(const Cell& cell, std::ostream* out) { *out << cellName(cell); }

// The README's table: one row per version and firmware, one column per model.
std::string compatibilityTable(const std::vector<Cell>& cells);

}  // namespace matrix
