// How a matrix cell's console is set up, for every test that boots one: the
// system version, firmware and model of the cell, the game on a disc or (on
// a PSP Go) installed on the internal memory, and a card of typical speed.
#pragma once
#include "model/config.h"
#include "platform/types.h"
#include "tests/console/matrix/matrix_cells.h"

namespace matrix {

// The title the cells' game carries: its slot files are named after it.
inline constexpr char kGameId[] = "ABCD12345";
// The Go's internal memory answers through its emulated memory card; the
// freeze waits for that card to be idle before it stops the game.
inline constexpr char kGoCardDevice[] = "mscmhcemu0:";
inline constexpr u32 kGoCardStatusCommand = 0x02025801;
inline constexpr u32 kGoCardIdle = 4;
// A downloaded game's application type (the engine leaves homebrew types alone).
inline constexpr s32 kGoGameType = 0x155;

// The cell's console: what a test adds (the stick's folder, the game module,
// faults) it sets on the result.
model::ConsoleConfig cellConsoleConfig(const Cell& cell);

}  // namespace matrix
