// amberstate backup DIR GAME ARCHIVE and restore ARCHIVE DIR: a game's slots
// (its states, their pictures, their previous generations) into one file and
// back. A restore puts back every file or none, and never overwrites a slot
// file that differs from the one in the backup.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ostream>

#include "tools/amberstate/commands.h"
#include "tools/amberstate/output_files.h"
#include "tools/amberstate/slot_archive.h"
#include "tools/amberstate/state_folder.h"

namespace amberstate {
namespace {

namespace fs = std::filesystem;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives whole seconds, or 0 when the file's status cannot be read.
std::int64_t modifiedOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_mtime) : 0;
}

// An empty path stands for a file the slot does not have, such as a missing picture, and counts as
// success. The returned text is empty unless reading failed, and in that case nothing is added to
// the list.
std::string addFile(const fs::path& path, std::vector<ArchivedFile>& files) {
  if (path.empty()) return {};
  ArchivedFile file;
  file.name = path.filename().string();
  file.modified = modifiedOf(path);
  if (std::string error = readWholeFile(path.string(), kArchiveLongestFile, "a backup", file.bytes); !error.empty()) {
    return error;
  }
  files.push_back(std::move(file));
  return {};
}

}  // namespace

int commandBackup(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const fs::path folder = arguments[0];
  const std::string& game = arguments[1];
  const std::string& archivePath = arguments[2];
  if (!isSetName(game)) {
    return fail(err, "GAME must be a game's id such as ULUS10041, or globalstate, not '" + game + "'");
  }
  StateFolder found;
  if (std::string problem = readStateFolder(folder, found); !problem.empty()) return fail(err, problem);
  // Upper and lower case are treated alike, so "ulus10041" finds ULUS10041. The success message
  // then uses the name as the folder has it.
  const auto set = std::find_if(found.sets.begin(), found.sets.end(),
                                [&](const SetOfSlots& s) { return lower(s.name) == lower(game); });
  if (set == found.sets.end()) return fail(err, folder.string() + ": no slots of " + game);
  std::vector<ArchivedFile> files;
  int slots = 0;
  for (const SlotOfSet& slot : set->slots) {
    for (const SlotFiles* generation : {&slot.current, &slot.previous}) {
      for (const fs::path* path : {&generation->state, &generation->picture}) {
        if (std::string error = addFile(*path, files); !error.empty()) return fail(err, error);
      }
    }
    // Only a current state makes a slot count, so the number of files can be well above twice the
    // number of slots.
    if (!slot.current.state.empty()) ++slots;
  }
  // The set's beforeLoad pair belongs to no single slot: it goes into the archive but is not
  // counted as one.
  for (const fs::path* path : {&set->beforeLoad.state, &set->beforeLoad.picture}) {
    if (std::string error = addFile(*path, files); !error.empty()) return fail(err, error);
  }
  // The archive is put together in memory once every file has been read, so an unreadable file
  // ends the command before any output is written.
  const Bytes archive = writeArchive(files);
  if (std::string problem = writeOutputs({{archivePath, &archive}}); !problem.empty()) return fail(err, problem);
  out << "wrote " << archivePath << ": " << countOf(files.size(), "file") << " of " << set->name << " ("
      << countOf(static_cast<std::uint64_t>(slots), "slot") << "), " << withThousands(archive.size()) << " bytes\n";
  return 0;
}

int commandRestore(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& archivePath = arguments[0];
  const fs::path folder = arguments[1];
  Bytes archive;
  // The longest archive: every file at its longest, with its own framing.
  constexpr std::uint64_t kLongestArchive = kArchiveMostFiles * (kArchiveLongestFile + 64) + 64;
  if (std::string error = readWholeFile(archivePath, kLongestArchive, "a backup", archive); !error.empty()) {
    return fail(err, error);
  }
  std::vector<ArchivedFile> files;
  // The whole archive is parsed before the folder is looked at, so a damaged one is refused
  // whatever the folder holds.
  if (std::string problem = readArchive(archive, files); !problem.empty()) return fail(err, archivePath + ": " + problem);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return fail(err, folder.string() + (fs::exists(folder, error) ? ": is a file, not a folder" : ": no such folder"));
  }
  // A slot file already there is kept unless it is the very same.
  std::vector<Output> outputs;
  int same = 0;
  for (const ArchivedFile& file : files) {
    const fs::path target = folder / file.name;
    // symlink_status does not follow links, so a link that points nowhere also counts as something
    // already there, and is refused below because it cannot be read.
    if (fs::exists(fs::symlink_status(target, error))) {
      Bytes there;
      std::uint64_t length = 0;
      if (readFile(target.string(), file.bytes.size(), there, length).empty() && length == file.bytes.size() &&
          there == file.bytes) {
        ++same;
        continue;
      }
      // Outputs are only collected in this loop, so returning here leaves the folder as it was,
      // even when earlier files had passed.
      return fail(err, target.string() + ": is there already and differs from the backup's; move it away first "
                                         "(a restore never overwrites a slot)");
    }
    // The output points into the files vector, which must therefore stay unchanged until the dates
    // are set below.
    outputs.push_back({target.string(), &file.bytes});
  }
  if (std::string problem = writeOutputs(outputs); !problem.empty()) return fail(err, problem);
  // Outputs is files without the skipped ones, in the same order, so one pass pairs them by the
  // address of their bytes. With A, B and C where B was already there, outputs holds A and C: B
  // matches nothing and is passed over, then C meets the second output. The dates come after the
  // writing, which would otherwise set them to now.
  for (std::size_t i = 0, o = 0; i < files.size() && o < outputs.size(); ++i) {
    if (outputs[o].bytes != &files[i].bytes) continue;
    const struct timespec times[2] = {{static_cast<time_t>(files[i].modified), 0},
                                      {static_cast<time_t>(files[i].modified), 0}};
    ::utimensat(AT_FDCWD, outputs[o].path.c_str(), times, 0);
    ++o;
  }
  out << "restored " << countOf(outputs.size(), "file") << " into " << folder.string();
  if (same > 0) out << " (" << same << " already there, the same)";
  out << "\n";
  return 0;
}

}  // namespace amberstate
