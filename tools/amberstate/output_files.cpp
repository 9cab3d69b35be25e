#include "tools/amberstate/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace amberstate {
namespace {

namespace fs = std::filesystem;

// Names tried for a temporary file: "<target>.amberstate-partial", then with
// "-1", "-2", ... when something (perhaps a planted link) already sits there.
constexpr int kTemporaryNameTries = 100;

std::string temporaryName(const std::string& target, int attempt) {
  std::string name = target + ".amberstate-partial";
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

std::string writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? std::strerror(errno) : "no room left";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The whole of `bytes` in a fresh temporary file beside `target`; its name
// in `temporary`.
std::string writeTemporary(const std::string& target, const std::vector<std::uint8_t>& bytes,
                           std::string& temporary) {
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameTries && fd < 0; ++attempt) {
    temporary = temporaryName(target, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      return target + ": cannot write: " + std::strerror(errno);
    }
  }
  if (fd < 0) return target + ": cannot write: no free temporary name beside it";
  std::string problem = writeAll(fd, bytes);
  if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  if (!problem.empty()) {
    ::unlink(temporary.c_str());
    return target + ": cannot write: " + problem;
  }
  return {};
}

// A free name beside `target` for the file it replaces, kept until every
// output is in place.
std::string previousName(const std::string& target) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string name = target + ".amberstate-previous";
    if (attempt > 0) name += "-" + std::to_string(attempt);
    struct stat status;
    if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT) return name;
  }
  return {};
}

// Where one output stands while the set is put in place.
struct Placement {
  std::string temporary;
  std::string previous;  // the file it replaces, moved aside; empty when none
  bool placed = false;
};

// Puts every output back as it was: new ones removed, replaced ones renamed
// back. A previous file that cannot be renamed back stays under its
// previous name, never removed.
void undoPlacements(const std::vector<Output>& outputs, std::vector<Placement>& placements) {
  for (std::size_t i = placements.size(); i-- > 0;) {
    Placement& p = placements[i];
    if (p.placed) {
      if (fileCalls().rename(outputs[i].path.c_str(), p.temporary.c_str()) != 0) {
        fileCalls().unlink(outputs[i].path.c_str());
      }
    }
    fileCalls().unlink(p.temporary.c_str());
    if (!p.previous.empty()) fileCalls().rename(p.previous.c_str(), outputs[i].path.c_str());
  }
}

}  // namespace

FileCalls& fileCalls() {
  static FileCalls calls{::rename, ::unlink};
  return calls;
}

std::string writeOutputs(const std::vector<Output>& outputs) {
  for (const Output& output : outputs) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(output.path, error))) {
      return output.path + ": is a folder, not a file";
    }
  }
  std::vector<Placement> placements;
  for (const Output& output : outputs) {
    Placement placement;
    if (std::string problem = writeTemporary(output.path, *output.bytes, placement.temporary); !problem.empty()) {
      undoPlacements(outputs, placements);
      return problem;
    }
    placements.push_back(placement);
  }
  // An earlier output is moved aside, not overwritten, until all of the new
  // ones are in place: a failure halfway brings every earlier one back.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    Placement& p = placements[i];
    const char* target = outputs[i].path.c_str();
    struct stat status;
    std::string problem;
    if (::lstat(target, &status) == 0) {
      p.previous = previousName(outputs[i].path);
      if (p.previous.empty()) {
        problem = "no free name beside it to keep the earlier file under";
      } else if (fileCalls().rename(target, p.previous.c_str()) != 0) {
        problem = std::strerror(errno);
        p.previous.clear();
      }
    }
    if (problem.empty()) {
      if (fileCalls().rename(p.temporary.c_str(), target) == 0) {
        p.placed = true;
      } else {
        problem = std::strerror(errno);
      }
    }
    if (!problem.empty()) {
      undoPlacements(outputs, placements);
      return outputs[i].path + ": cannot write: " + problem;
    }
  }
  for (const Placement& p : placements) {
    if (!p.previous.empty()) fileCalls().unlink(p.previous.c_str());
  }
  return {};
}

}  // namespace amberstate
