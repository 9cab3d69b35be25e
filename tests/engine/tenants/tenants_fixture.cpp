/*
 * Drives the modelled console for the tenant tests and gathers what they judge. bootWith plants an
 * observer that copies the staging block into claims_ at calls of the hooked power function,
 * because by the end of a request the block may already be given back. claimOverlapsATenant works
 * on those copies, while claimHeldNow looks at the partitions as they stand. tenantBytes and
 * changedTenants bracket a request: the first is taken before it, the second compares after it.
 * The helpers that read the console need bootWith first.
 */
#include "tenants_fixture.h"

#include <cstring>
#include <fstream>

#include "engine/engine_state.h"
#include "stick/state_image.h"
#include "stick/state_warnings.h"
#include "engine/suspend/block_codec.h"
#include "model/kernel/console_modules.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/tenants/tenants.h"

namespace engine_test {

void TenantsScenario::bootWith(const model::ConsoleConfig& config) {
  boot(config);
  // A block is copied once per power call that finds it, so the size of claims_ counts sightings:
  // one save with one such call gives 1. Nothing here empties claims_; a test that wants only the
  // next request's claims clears it first.
  model::powerFunctionObserver() = [this] {
    ++powerCalls_;
    for (const model::BlockInfo& b : console().partitions().blocks()) {
      if (b.name == kStagingBlock) claims_.push_back(b);
    }
  };
}

std::vector<std::vector<u8>> TenantsScenario::tenantBytes() {
  std::vector<std::vector<u8>> all;
  for (const model::BlockInfo& b : console().tenants().blocks()) {
    const u8* bytes = console().memory().bytes(b.address, b.size);
    // Copied out, since the console goes on writing to the memory behind the pointer.
    all.emplace_back(bytes, bytes + b.size);
  }
  return all;
}

// Blocks are matched by index, so their order must hold between the two snapshots. Each changed
// name is followed by a space, and an empty string means nothing changed.
std::string TenantsScenario::changedTenants(const std::vector<std::vector<u8>>& before) {
  std::string changed;
  const auto now = tenantBytes();
  const auto& blocks = console().tenants().blocks();
  for (usize i = 0; i < blocks.size(); ++i) {
    // The size test comes first and keeps before[i] in range; a block added since the snapshot
    // counts as changed.
    if (i >= before.size() || now[i] != before[i]) changed += blocks[i].name + " ";
  }
  return changed;
}

bool TenantsScenario::isoReadsCorrect() {
  model::IsoCache* cache = console().tenants().isoCache();
  // Without a cache there is nothing to get wrong, so cases with and without one share the same
  // assertions.
  if (cache == nullptr) return true;
  // Three spots read twice: the second read of each is served from a buffer.
  for (const u32 offset : {0x1000u, 0x00A40000u, 0x01230000u}) {
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<u8> got(0x3000);
      if (!cache->read(offset, got.data(), static_cast<u32>(got.size()))) return false;
      for (u32 i = 0; i < got.size(); ++i) {
        if (got[i] != model::IsoCache::discByte(offset + i)) return false;
      }
    }
  }
  return true;
}

// With no claim seen this is false too, so it does not prove that a claim was made.
bool TenantsScenario::claimOverlapsATenant() const {
  for (const model::BlockInfo& claim : claims_) {
    for (const model::BlockInfo& t : const_cast<TenantsScenario*>(this)->console().tenants().blocks()) {
      // Ranges are half open: a claim of 0x100000 bytes at 0x8A000000 does not overlap a tenant
      // starting at 0x8A100000.
      if (claim.address < t.address + t.size && t.address < claim.address + claim.size) return true;
    }
  }
  return false;
}

bool TenantsScenario::claimHeldNow() {
  for (const model::BlockInfo& b : console().partitions().blocks()) {
    if (b.name == kStagingBlock) return true;
  }
  return false;
}

void TenantsScenario::writeMadeUpState(const std::string& consolePath,
                                        const ambervale::origin::OriginFacts* origin) {
  using ambervale::StateImage;
  const std::vector<u8> block1(ambervale::kBlock1SourceBytes, 0);
  // Block 2 of noise: the file is then some 4 MiB long, more than a small
  // room takes.
  std::vector<u8> block2(ambervale::kBlock2SourceBytes);
  u32 noise = 0x2545f491;
  for (u8& byte : block2) {
    // The seed is fixed, so each run makes the same file. The top byte is used because the low
    // byte of such a generator repeats within 256 steps and would compress well.
    noise = noise * 1664525u + 1013904223u;
    byte = static_cast<u8>(noise >> 24);
  }
  // The compressor is not told the room it has, so both buffers take the maximum lengths.
  std::vector<u8> one(ambervale::kMaxBlock1Length);
  std::vector<u8> two(ambervale::kMaxBlock2Length);
  const int length1 = ambervale::codec::fastlz_compress_level(1, block1.data(), static_cast<int>(block1.size()), one.data());
  const int length2 = ambervale::codec::fastlz_compress_level(1, block2.data(), static_cast<int>(block2.size()), two.data());
  // Zeroed, so the checksum, and with a null origin the record too, stay empty.
  StateImage header{};
  header.magicA = ambervale::suspend::kMagicA;
  header.magicB = ambervale::suspend::kMagicB;
  header.marker = ambervale::suspend::kMarkerSnapshot;
  header.block1Offset = ambervale::suspend::kBlock1Offset;
  header.block1Length = static_cast<u32>(length1);
  // Depends on block1Length, which must be set before this.
  header.block2Offset = ambervale::suspend::block2OffsetFor(header.block1Length);
  header.block2Length = static_cast<u32>(length2);
  // Saved words as this engine's own would be: a record and a return address
  // in kernel memory, its own continuation.
  header.savedArgument = 0x88100000;
  header.savedReturn = 0x88100000;
  header.savedContinuation = ambervale::engineState().hookContinuation;
  header.savedStack = 0x88100300;
  if (origin != nullptr) ambervale::origin::writeRecord(header.origin, *origin);
  std::vector<u8> file(header.block2Offset + header.block2Length, 0);
  std::memcpy(file.data(), &header, sizeof header);
  std::memcpy(file.data() + header.block1Offset, one.data(), header.block1Length);
  std::memcpy(file.data() + header.block2Offset, two.data(), header.block2Length);
  writeHostFile(consolePath, file);
}

void TenantsScenario::writeHostFile(const std::string& consolePath, const std::vector<u8>& bytes) {
  // The file may not exist yet: its folder does.
  const usize slash = consolePath.rfind('/');
  const auto path = hostPath(consolePath.substr(0, slash)) / consolePath.substr(slash + 1);
  // The temporary stream closes at the end of the statement, so the file is complete when a load
  // follows.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ambervale::origin::OriginFacts TenantsScenario::runningOrigin() {
  ambervale::origin::OriginFacts f{};
  f.model = console().config().modelNumber;
  f.systemVersion = console().config().systemVersion;
  std::strcpy(f.gameId, kGameId);
  for (u32 p = 0; p < ambervale::origin::kPartitionCount; ++p) {
    const auto extent = console().partitions().extent(ambervale::origin::kRecordedPartitions[p]);
    // A partition the console lacks keeps address 0 and size 0 from the initialiser.
    if (extent) f.partitions[p] = {extent->first, extent->second};
  }
  return f;
}

bool TenantsScenario::logHasWarning(s32 outcome) {
  // The expected line is built from the engine's own warning table, so a reworded warning needs no
  // change here.
  const ambervale::StateWarning w = ambervale::stateWarning(outcome);
  return logHas(std::string("Ambervale: ") + w.cause + ", " + w.change + "\n");
}

// Searches the whole log since it was last cleared, so an earlier request's line matches as well.
bool TenantsScenario::logHas(const std::string& text) {
  return console().log().text().find(text) != std::string::npos;
}

}  // namespace engine_test
