// The engine beside the upper memory's tenants: what each tenant holds before
// a request, whether the engine's claim stayed clear of it, and state files
// made at run time for loads that are to be refused before any suspend.
#pragma once
#include <string>
#include <vector>

#include "stick/origin_record.h"
#include "engine_fixture.h"
#include "model/kernel/partitions.h"
#include "platform/records.h"

namespace engine_test {

inline constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
inline constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;
inline constexpr char kStagingBlock[] = "AmbervaleStage";

class TenantsScenario : public EngineScenario {
 protected:
  // Boots with the tenants and watches every call of the hooked power function.
  void bootWith(const model::ConsoleConfig& config);

  // Every tenant block's bytes now.
  std::vector<std::vector<u8>> tenantBytes();
  // The blocks whose bytes differ from `before`, by name.
  std::string changedTenants(const std::vector<std::vector<u8>>& before);

  // Reads a spread of the disc image through the ISO cache (filling it) and
  // says whether every byte came back right.
  bool isoReadsCorrect();

  // The engine's claim while the console was suspended, if any.
  std::vector<model::BlockInfo> claimsSeen() const { return claims_; }
  bool claimOverlapsATenant() const;
  bool claimHeldNow();

  // A state file of made-up memory with the given origin record (none when
  // null): good enough for every check before the suspend, never to be
  // restored.
  void writeMadeUpState(const std::string& consolePath, const ambervale::origin::OriginFacts* origin);
  void writeHostFile(const std::string& consolePath, const std::vector<u8>& bytes);
  // The running console's origin, as the engine records it.
  ambervale::origin::OriginFacts runningOrigin();

  bool logHasWarning(s32 outcome);
  bool logHas(const std::string& text);

  std::vector<model::BlockInfo> claims_;
  u32 powerCalls_ = 0;
};

}  // namespace engine_test
