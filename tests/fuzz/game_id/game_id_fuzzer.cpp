// Any bytes, as UMD_DATA.BIN, a volume descriptor's identifier or a boot
// path, give a name that a FAT folder can hold, that stays in its folder and
// that is never empty; and every character the source could give safely is
// kept where the rule puts it. The first input byte picks the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stick/game_id_rule.h"

namespace {

namespace rule = ambervale::game_id;

void check(bool holds) {
  if (!holds) std::abort();
}

// The characters the source offers, in the places the rule keeps them,
// taken independently of the rule's own code.
std::string offered(uint8_t source, const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\0'));
  switch (source % 3) {
    case 0:
      text = text.substr(0, rule::kUmdDataIdLength);
      if (text.size() > rule::kUmdDataDashIndex && text[rule::kUmdDataDashIndex] == '-') {
        text.erase(rule::kUmdDataDashIndex, 1);
      }
      return text;
    case 1: {
      std::string kept;
      for (char c : text.substr(0, rule::kGameIdMaxLength)) {
        if (c != '-') kept += c;
      }
      return kept;
    }
    default: {
      const size_t last = text.rfind('/');
      if (last == std::string::npos || last == 0) return "";
      const size_t before = text.rfind('/', last - 1);
      if (before == std::string::npos) return "";
      return text.substr(before + 1, std::min<size_t>(last - before - 1, rule::kBootFolderMaxLength));
    }
  }
}

bool safeByHand(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x7f && std::strchr("*?\"<>|/\\:", c) == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t source = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // Fenced, so that a write past the identifier's bytes is seen.
  char fenced[rule::kGameIdBytes + 16];
  std::memset(fenced, 0x5a, sizeof fenced);
  char* id = fenced;
  switch (source % 3) {
    case 0:
      rule::takeUmdDataId(bytes.data(), static_cast<s32>(bytes.size()), id);
      break;
    case 1: {
      char descriptorBytes[rule::kGameIdMaxLength] = {};
      std::memcpy(descriptorBytes, bytes.data(), std::min(bytes.size(), sizeof descriptorBytes));
      rule::takeDescriptorId(descriptorBytes, id);
      break;
    }
    default:
      rule::takeBootFolder(bytes.c_str(), id);
      break;
  }
  rule::makeSafe(id);
  for (size_t i = rule::kGameIdBytes; i < sizeof fenced; ++i) check(fenced[i] == 0x5a);

  const std::string name = id;
  check(!name.empty() && name.size() <= rule::kGameIdMaxLength);
  check(name.find("..") == std::string::npos);
  for (char c : name) check(safeByHand(c));
  const std::string want = offered(source, bytes);
  if (want.empty()) {
    check(name == rule::kDefaultGameId);
    return 0;
  }
  check(name.size() == want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const bool nextToDot = want[i] == '.' && ((i > 0 && want[i - 1] == '.') || (i + 1 < want.size() && want[i + 1] == '.'));
    check(name[i] == (safeByHand(want[i]) && !nextToDot ? want[i] : '_'));
  }
  return 0;
}
