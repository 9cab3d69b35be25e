// amberstate's command line: which command takes which arguments, --help,
// and the one line for anything else.
#include <exception>
#include <ostream>

#include "tools/amberstate/commands.h"
#include "tools/amberstate/state_tool.h"

namespace amberstate {
namespace {

// One row per command. The two limits count the arguments after the command's name, and the
// arguments text serves both the help and the usage error.
struct CommandLine {
  const char* name;
  std::size_t fewest;
  std::size_t most;
  Command run;
  const char* arguments;
  const char* what;
};

// Dispatch, argument check and help all read this table, so a new command needs only a row here.
// An optional argument in brackets has to agree with the limits: pack takes 3 or 4.
const CommandLine kCommands[] = {
    {"info", 1, 1, commandInfo, "FILE", "what a state file holds, and whether it would load"},
    {"verify", 1, 2, commandVerify, "FILE [CONTINUATION]",
     "whether it would load (exit 0) or why not (exit 1); CONTINUATION holds it to one console"},
    {"extract", 2, 2, commandExtract, "FILE DIR", "its memory as DIR/main.bin and DIR/upper.bin"},
    {"pack", 3, 4, commandPack, "MAIN UPPER OUT [TEMPLATE]",
     "a state file from two dumps; the saved moment comes from TEMPLATE, the state file they came from"},
    {"list", 1, 1, commandList, "DIR",
     "every game and slot in a SAVESTATE folder: button, date, size, whether it would load, where it was made"},
    {"sheet", 2, 2, commandSheet, "DIR OUT.png", "the screenshots of a SAVESTATE folder as one picture"},
    {"backup", 3, 3, commandBackup, "DIR GAME ARCHIVE",
     "a game's slots (GAME: its id such as ULUS10041, or globalstate) into one file"},
    {"restore", 2, 2, commandRestore, "ARCHIVE DIR", "puts a backup's slots back into a SAVESTATE folder"},
    {"compress", 2, 2, commandCompress, "IN OUT", "one raw FastLZ level-1 block"},
    {"expand", 3, 3, commandExpand, "IN OUT SIZE", "one raw block back to SIZE bytes"},
};

void printHelp(std::ostream& out) {
  out << "amberstate: looks into, checks, unpacks and keeps PSP save states (Ambervale's state files)\n\n"
         "usage: amberstate COMMAND ARGUMENTS\n\n";
  for (const CommandLine& c : kCommands) {
    const std::string line = std::string("  ") + c.name + " " + c.arguments;
    // Descriptions start in column 34: "  info FILE" has 11 characters and gets 23 spaces. A
    // longer line still gets one space. The two options below are padded by hand to the same
    // column.
    out << line << std::string(line.size() < 34 ? 34 - line.size() : 1, ' ') << c.what << "\n";
  }
  out << "  --help                          this text\n"
         "  --version                       the version\n\n"
         "A refusal is one line on the error stream and exit code 1.\n";
}

}  // namespace

// The result is the exit code. Help is looked for first, and whatever follows it is ignored.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return fail(err, "no command given (amberstate --help lists them)");
  const std::string& name = arguments[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(out);
    return 0;
  }
  for (const CommandLine& c : kCommands) {
    if (name != c.name) continue;
    const Arguments rest(arguments.begin() + 1, arguments.end());
    // Commands index their arguments without checking, as commandBackup does up to arguments[2],
    // so the count must be settled before the call.
    if (rest.size() < c.fewest || rest.size() > c.most) {
      return fail(err, std::string("usage: amberstate ") + c.name + " " + c.arguments);
    }
    try {
      // An exception from a command, such as running out of memory or a filesystem error, becomes
      // an ordinary one-line refusal instead of ending the process.
      return c.run(rest, out, err);
    } catch (const std::exception& e) {
      return fail(err, std::string("failed: ") + e.what());
    }
  }
  // Reached only when no row has this name, since a matching row returns on every path.
  return fail(err, "unknown command '" + name + "' (amberstate --help lists them)");
}

}  // namespace amberstate
