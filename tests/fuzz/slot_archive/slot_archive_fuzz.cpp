// Fuzzes the reader of amberstate's backup archives. Oracle: an archive it
// accepts holds only slot files of one set, each name once, within the
// limits, and writing those files again gives the very same bytes (the
// format has one way to say each thing); one it refuses gives no files. The
// input is taken as it is and, with its last four bytes put right, as an
// archive whose overall CRC matches, so that the fuzzer gets past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stick/state_checksum.h"
#include "tools/amberstate/slot_archive.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

void check(const amberstate::Bytes& archive) {
  std::vector<amberstate::ArchivedFile> files;
  const std::string problem = amberstate::readArchive(archive, files);
  if (!problem.empty()) {
    require(files.empty());
    return;
  }
  require(!files.empty() && files.size() <= amberstate::kArchiveMostFiles);
  std::string firstSet;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string set;
    require(amberstate::isSlotFileName(files[i].name, &set));
    require(files[i].name.find('/') == std::string::npos && files[i].name.find('\\') == std::string::npos);
    if (i == 0) firstSet = lower(set);
    require(lower(set) == firstSet);
    require(files[i].bytes.size() <= amberstate::kArchiveLongestFile);
    for (std::size_t j = 0; j < i; ++j) require(lower(files[j].name) != lower(files[i].name));
  }
  require(amberstate::writeArchive(files) == archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  amberstate::Bytes archive(data, data + size);
  check(archive);
  if (size >= 4) {
    const std::uint32_t crc = ambervale::crc32(0, archive.data(), static_cast<std::uint32_t>(size - 4));
    std::memcpy(archive.data() + size - 4, &crc, 4);
    check(archive);
  }
  return 0;
}
