// The firmware matrix: every system version a player may run, on every
// console model, with each style of custom-firmware NID resolver, and what the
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
  model::firmware::ResolverStyle style;
  Outcome outcome;
  std::string reason;  // for kRefused and kCannotExist
};

// Every cell, versions in order, then models, then styles; a style that no
// custom firmware offers on a version makes no cell.
std::vector<Cell> allCells();

// "6_61_PSP_Go_table_per_version": a test name.
std::string cellName(const Cell& cell);

// What gtest shows of a cell: its name.
inline void PrintTo(const Cell& cell, std::ostream* out) { *out << cellName(cell); }

// The README's table: one row per version and style, one column per model.
std::string compatibilityTable(const std::vector<Cell>& cells);

}  // namespace matrix
