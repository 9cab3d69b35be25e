// Any 24 words as a state's origin record, against any running console: the
// record is read only when it carries its marker, the difference named is the
// first one a plain field-by-field comparison finds, and the two lines stay
// inside their buffers, terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stick/origin_record.h"

namespace {

using namespace ambervale::origin;

void require(bool condition) {
  if (!condition) std::abort();
}

bool terminatedWithin(const char* text, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) {
    if (text[i] == '\0') return true;
  }
  return false;
}

// The first difference, from the fields themselves, in the order the player
// is told of them.
Difference plainDifference(const OriginFacts& recorded, const OriginFacts& running) {
  if (recorded.systemVersion != running.systemVersion) return Difference::kSystemVersion;
  if (recorded.model != running.model) return Difference::kModel;
  if (std::strncmp(recorded.gameId, running.gameId, kGameIdBytes) != 0) return Difference::kGame;
  for (u32 p = 0; p < kPartitionCount; ++p) {
    if (recorded.partitions[p].start != running.partitions[p].start ||
        recorded.partitions[p].size != running.partitions[p].size) {
      return static_cast<Difference>(static_cast<u32>(Difference::kPartition2) + p);
    }
  }
  return Difference::kNone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u32 words[kRecordWords] = {};
  std::memcpy(words, data, size < sizeof words ? size : sizeof words);
  OriginFacts running{};
  if (size > sizeof words) {
    const size_t rest = size - sizeof words;
    std::memcpy(&running, data + sizeof words, rest < sizeof running ? rest : sizeof running);
  }
  running.gameId[kGameIdBytes - 1] = '\0';
  const u32 bytes = size > 0 ? 1 + data[size - 1] % kLineBytes : kLineBytes;

  OriginFacts recorded{};
  const bool present = readRecord(words, &recorded);
  require(present == (words[0] == kMarker && words[1] >= kVersion));
  if (!present) return 0;
  require(terminatedWithin(recorded.gameId, kGameIdBytes));

  const Difference difference = firstDifference(recorded, running);
  require(difference == plainDifference(recorded, running));
  require((difference == Difference::kNone) == (firstDifference(running, recorded) == Difference::kNone));
  char made[kLineBytes];
  char here[kLineBytes];
  std::memset(made, 'x', sizeof made);
  std::memset(here, 'x', sizeof here);
  describeDifference(difference, recorded, running, made, here, bytes);
  require(terminatedWithin(made, bytes) && terminatedWithin(here, bytes));
  for (u32 i = bytes; i < kLineBytes; ++i) require(made[i] == 'x' && here[i] == 'x');
  if (difference == Difference::kNone) require(made[0] == '\0' && here[0] == '\0');
  if (difference != Difference::kNone && bytes == kLineBytes) require(made[0] != '\0' && here[0] != '\0');

  // What is read back is written again word for word (unused words zero).
  u32 again[kRecordWords];
  writeRecord(again, recorded);
  OriginFacts back{};
  require(readRecord(again, &back) && firstDifference(back, recorded) == Difference::kNone);
  return 0;
}
