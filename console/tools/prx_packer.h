// Turns a module linked at address 0 with its relocations kept (ld -q) into a
// PRX as the console's loader reads it: one segment holding the whole image,
// the module info found through the first program header, the loader's
// relocation sections, and every allocated section of the input.
#pragma once
#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"

namespace prx {

// Fails with a one-line reason for anything the loader could not load
// correctly: a relocation type it refuses, a gp-relative or GOT access, a
// missing module info, a section it would misplace.
Bytes packModule(const elf::File& linked);

}  // namespace prx
