// prx_check: reports a PRX's structure and verifies it; exits 1 on any problem.
//
//   prx_check [--quiet] [--report FILE] FILE.prx
//
// With --report the report goes to FILE, written only when the check passes,
// so that a build step depending on it runs again until the module is sound.
#include <cstdio>
#include <string>

#include "console/tools/byte_io.h"
#include "console/tools/prx_checker.h"

namespace {

int run(int argc, char** argv) {
  bool quiet = false;
  std::string report;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quiet") {
      quiet = true;
    } else if (argument == "--report" && i + 1 < argc) {
      report = argv[++i];
    } else if (path.empty() && argument[0] != '-') {
      path = argument;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: prx_check [--quiet] [--report FILE] FILE.prx\n");
    return 2;
  }
  const prx::PrxCheck check = prx::checkPrx(prx::readFile(path));
  std::string text;
  for (const std::string& line : check.report) {
    text += line + "\n";
  }
  for (const std::string& line : check.problems) {
    std::fprintf(stderr, "prx_check: %s: %s\n", path.c_str(), line.c_str());
  }
  if (!quiet && report.empty()) {
    std::fputs(text.c_str(), stdout);
  }
  if (!check.ok()) {
    return 1;
  }
  if (!report.empty()) {
    prx::writeFile(report, prx::Bytes(text.begin(), text.end()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "prx_check: %s\n", error.what());
    return 1;
  }
}
