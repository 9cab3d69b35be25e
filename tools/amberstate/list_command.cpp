// amberstate list DIR: every game and slot of a SAVESTATE folder, with what a
// player wants to know of each state: its button, date, size, whether it
// would load and where it was made, and the previous generation beside it.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>

#include "stick/origin_record.h"
#include "tools/amberstate/commands.h"
#include "tools/amberstate/state_folder.h"
#include "tools/amberstate/state_tool.h"

namespace amberstate {
namespace {

namespace fs = std::filesystem;

// The modification time in the host's local time zone. The text takes 19 characters, well within
// the buffer.
std::string dateOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "(no date)";
  std::tm local{};
  localtime_r(&status.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Returns nothing for a file that is not a state or is shorter than its header, so the caller can
// leave the origin out. A header without a readable record gets its own wording instead.
std::string originOf(const Bytes& file) {
  if (!looksLikeState(file) || file.size() < sizeof(ambervale::StateImage)) return {};
  // Copied out rather than cast in place, since the file's bytes promise no alignment for the
  // structure.
  ambervale::StateImage header{};
  std::memcpy(&header, file.data(), sizeof header);
  ambervale::origin::OriginFacts facts{};
  if (!ambervale::origin::readRecord(header.origin, &facts)) return "made before origin records";
  char version[8];
  ambervale::origin::formatSystemVersion(facts.systemVersion, version);
  // The generation is the model plus one: model 1 is printed as "2g".
  return "made on a PSP model " + std::to_string(facts.model) + " (" + std::to_string(facts.model + 1) +
         "g), system " + version + ", game " + facts.gameId;
}

// One state file: date, size, whether it would load, where it was made.
std::string describeState(const fs::path& path) {
  // `length` is the file's full length even when `file` holds only the first kLongestWholeFile
  // bytes, so the checks below can tell an overlong file from a whole one.
  Bytes file;
  std::uint64_t length = 0;
  if (std::string error = readFile(path.string(), kLongestWholeFile, file, length); !error.empty()) {
    return error;
  }
  // The first check that fails gives the status: wholeness, then length, then the contents. Only a
  // state that passes all three is said to load.
  std::string status;
  const std::string wholeness = wholenessProblem(file, length);
  if (!wholeness.empty()) {
    status = "broken: " + wholeness;
  } else if (!ambervale::fitsOneLoad(length)) {
    status = "would not load: " + describeProblem(ambervale::ImageProblem::kTooLongToLoad, file, length);
  } else if (const std::string verdict = verifyImage(file); !verdict.empty()) {
    status = "would not load: " + verdict;
  } else {
    status = "loads";
  }
  std::string line = dateOf(path) + "  " + withThousands(length) + " bytes  " + status;
  // Added for broken states too, as long as their header can still be read.
  if (const std::string origin = originOf(file); !origin.empty()) line += "; " + origin;
  return line;
}

// Always leaves at least one space, so a label as wide as the column does not touch the text after
// it.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Expects at least one of the two paths to be set, which every caller checks first; with neither,
// it would report a picture with no name.
void listFiles(const SlotFiles& files, const std::string& label, std::ostream& out) {
  out << "  " << padded(label, 22);
  if (files.state.empty()) {
    out << "only a picture, no state (" << files.picture.filename().string() << ")\n";
    return;
  }
  out << describeState(files.state) << (files.picture.empty() ? "; no picture" : "") << "\n";
}

}  // namespace

// Broken states are part of the listing, not errors: the exit code is 1 only when the folder
// cannot be read.
int commandList(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const fs::path folder = arguments[0];
  StateFolder found;
  if (std::string problem = readStateFolder(folder, found); !problem.empty()) return fail(err, problem);
  if (found.sets.empty()) {
    out << folder.string() << ": no states\n";
  }
  // Current and previous are tested apart, so a slot can read "empty" and still have a previous
  // generation on the line below.
  for (const SetOfSlots& set : found.sets) {
    const bool global = set.name == kGlobalSet;
    out << set.name << (global ? " (the global set: SELECT as well)" : "") << "\n";
    for (const SlotOfSet& slot : set.slots) {
      const std::string label = "slot " + std::to_string(slot.number) + "  " + kSlotButtons[slot.number - 1];
      if (!slot.current.state.empty() || !slot.current.picture.empty()) {
        listFiles(slot.current, label, out);
      } else {
        out << "  " << padded(label, 22) << "empty\n";
      }
      if (!slot.previous.state.empty() || !slot.previous.picture.empty()) {
        listFiles(slot.previous, "  previous", out);
      }
    }
    if (!set.beforeLoad.state.empty() || !set.beforeLoad.picture.empty()) {
      listFiles(set.beforeLoad, "before the last load", out);
    }
  }
  // Reached even when there are no sets, so a folder without states still names what else it
  // holds.
  if (!found.others.empty()) {
    out << "also in the folder:";
    for (const std::string& other : found.others) out << " " << other;
    out << "\n";
  }
  return 0;
}

}  // namespace amberstate
