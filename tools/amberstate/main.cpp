// amberstate: host tool for state files. See state_tool.h for the commands.
#include <iostream>

#include "release_version.h"
#include "tools/amberstate/state_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::cout << "amberstate " << AMBERVALE_VERSION_TEXT << "\n";
    return 0;
  }
  return amberstate::run(arguments, std::cout, std::cerr);
}
