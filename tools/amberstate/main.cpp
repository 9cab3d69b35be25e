// amberstate: host tool for state files. See state_tool.h for the commands.
#include <iostream>

#include "tools/amberstate/state_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return amberstate::run(arguments, std::cout, std::cerr);
}
