// prx_pack: turns a module linked at 0 with ld -q into a PRX.
//
//   prx_pack INPUT.elf OUTPUT.prx
#include <cstdio>
#include <string>

#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"
#include "console/tools/prx_packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prx_pack INPUT.elf OUTPUT.prx\n");
    return 2;
  }
  try {
    const prx::elf::File linked(prx::readFile(argv[1]));
    prx::writeFile(argv[2], prx::packModule(linked));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "prx_pack: %s: %s\n", argv[1], error.what());
    return 1;
  }
}
