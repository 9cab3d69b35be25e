#include "tools/amberstate/output_files.h"

#include <fcntl.h>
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

}  // namespace

std::string writeOutputs(const std::vector<Output>& outputs) {
  for (const Output& output : outputs) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(output.path, error))) {
      return output.path + ": is a folder, not a file";
    }
  }
  std::vector<std::string> temporaries;
  for (const Output& output : outputs) {
    std::string temporary;
    if (std::string problem = writeTemporary(output.path, *output.bytes, temporary); !problem.empty()) {
      for (const std::string& written : temporaries) ::unlink(written.c_str());
      return problem;
    }
    temporaries.push_back(temporary);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (::rename(temporaries[i].c_str(), outputs[i].path.c_str()) != 0) {
      const std::string problem = outputs[i].path + ": cannot write: " + std::strerror(errno);
      for (std::size_t j = 0; j < i; ++j) ::unlink(outputs[j].path.c_str());
      for (std::size_t j = i; j < outputs.size(); ++j) ::unlink(temporaries[j].c_str());
      return problem;
    }
  }
  return {};
}

}  // namespace amberstate
