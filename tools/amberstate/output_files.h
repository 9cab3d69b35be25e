// Writing amberstate's outputs so that a failed write (a full disk, a folder
// or a link in the way) never leaves a partial file, nor writes through a link
// someone placed at the temporary name: each output goes to a temporary file
// beside its target, created exclusively and never through a symbolic link
// (O_EXCL | O_NOFOLLOW), and is renamed into place only when it is complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace amberstate {

struct Output {
  std::string path;
  const std::vector<std::uint8_t>* bytes;
};

// Writes every output or none: all temporary files are written whole first,
// then renamed into place, each file they replace moved aside first and
// removed only once all are in place; when a rename fails, the new outputs
// are removed and the earlier files renamed back. Empty on success, else the
// one line saying what failed.
std::string writeOutputs(const std::vector<Output>& outputs);

// The file-system calls that put outputs in place, so that a test can make
// any one of them fail.
struct FileCalls {
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
FileCalls& fileCalls();

}  // namespace amberstate
