// What the routines' entry code calls, on the routine stack, in the console
// images. C linkage so the assembly can name them.
#pragma once

extern "C" {
// Builds the state image over the console's memory map.
void snapshotRoutineMain();
// Expands the state image over the console's memory map.
void restoreRoutineMain();
}
