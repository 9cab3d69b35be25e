/*
 * Claims the upper memory a state image is staged in and gives it back. prepareStaging surveys
 * that memory, claims room and lets planStaging judge the result; a load enters through
 * prepareLoadStaging, which checks the header's structure before that and its origin after. What
 * was decided stays in engineState().staging, where later steps find the room and the refusal set
 * aside for an oversized image. A request that got 0 may hold a claim, so it has to end with
 * releaseStaging.
 */
#include "engine/staging.h"

#include "engine/engine_state.h"
#include "stick/origin_record.h"
#include "stick/state_checksum.h"
#include "stick/state_warnings.h"
#include "engine/upper_memory_survey.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/optional_imports.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

constexpr SceUID kStagingPartition = 9;

bool isStagingBlock(SceUID block) {
  platform::MemoryBlockInfo info{};
  info.size = sizeof info;
  if (platform::queryMemoryBlockInfo(block, &info) < 0) return false;
  // A name that fills the whole field would otherwise send strcmp past its end.
  info.name[platform::kBlockInfoNameBytes - 1] = '\0';
  return strcmp(info.name, kStagingBlockName) == 0;
}

void printRefusal(s32 outcome) {
  const StateWarning warning = stateWarning(outcome);
  reportRefusal(outcome, warning.cause, warning.change);
}

// Where the state was made against this console. 0, or the refusal with its
// own two lines saying what differs.
s32 judgeOrigin(const StateImage& header) {
  // A record the header's checksum does not vouch for says nothing: the
  // file's own checks refuse it as damaged.
  const ChecksumRecord checksum = checksumRecordOf(header);
  if (checksum == ChecksumRecord::kBroken ||
      (checksum == ChecksumRecord::kPresent && header.checksum[kChecksumHeaderWord] != headerCrc(header))) {
    return 0;
  }
  origin::OriginFacts recorded{};
  if (!origin::readRecord(header.origin, &recorded)) return 0;  // made before records existed
  origin::OriginFacts running{};
  runningOrigin(&running);
  const origin::Difference difference = origin::firstDifference(recorded, running);
  if (difference == origin::Difference::kNone) return 0;
  char made[origin::kLineBytes];
  char here[origin::kLineBytes];
  // One size is passed for both buffers, so the two must stay equally long.
  origin::describeDifference(difference, recorded, running, made, here, sizeof made);
  reportRefusal(kOutcomeMadeElsewhere, made, here);
  return kOutcomeMadeElsewhere;
}

}  // namespace

// Keeps the number but not the lines, which may be stack buffers, as judgeOrigin's are.
void reportRefusal(s32 outcome, const char* cause, const char* change) {
  engineState().staging.lastRefusal = outcome;
  kernelPrintf("Ambervale: %s, %s\n", cause, change);
}

s32 prepareStaging(StagingOperation operation, u32 fileLength) {
  StagingState& staging = engineState().staging;
  // Cleared first, so a refused request leaves a room of 0 and no earlier request's values.
  staging.room = 0;
  staging.outcomeIfTooLarge = 0;
  staging.lastRefusal = 0;
  // A claim left by a request that never reached its suspend is this one's.
  releaseStaging();

  UpperMemorySurvey survey{};
  surveyTenants(&survey);
  const SceUID claim = claimRoom(&survey);
  const StagingPlan plan = planStaging(survey, operation, fileLength);
  if (plan.outcome < 0) {
    // The claim is not in staging.claim yet, so it is freed here by its local id.
    if (claim > 0) sceKernelFreePartitionMemory(claim);
    printRefusal(plan.outcome);
    return plan.outcome;
  }
  staging.room = plan.room;
  staging.outcomeIfTooLarge = plan.outcomeIfTooLarge;
  staging.claim = claim;
  return 0;
}

s32 prepareLoadStaging(const StateImage& header, u32 fileLength) {
  if (checkImageHeader(header, fileLength) != ImageProblem::kNone) return kOutcomeDamagedStateFile;
  const s32 staged = prepareStaging(StagingOperation::kLoad, fileLength);
  if (staged < 0) return staged;
  const s32 origin = judgeOrigin(header);
  // The origin is judged with the claim already held; a refusal must not leave it behind.
  if (origin < 0) releaseStaging();
  return origin;
}

// Has to run before the checksum is stamped, since that covers the record too.
void stampOriginRecord(StateImage* header) {
  origin::OriginFacts facts{};
  runningOrigin(&facts);
  origin::writeRecord(header->origin, facts);
}

void releaseStaging() {
  StagingState& staging = engineState().staging;
  const SceUID kept = staging.claim;
  staging.claim = 0;
  if (platform::findOptional(platform::optional::sceKernelQueryMemoryInfo) == 0) {
    // Kept in main memory, the id is the save's own after a restore too.
    if (kept > 0) sceKernelFreePartitionMemory(kept);
    return;
  }
  SceUID partition = 0;
  SceUID block = 0;
  if (platform::queryMemoryInfo(kSnapshotArea, &partition, &block) < 0) return;
  // Partition, id and name must all match, or a block of another owner at this address would be
  // freed.
  if (partition == kStagingPartition && block > 0 && isStagingBlock(block)) sceKernelFreePartitionMemory(block);
}

// With outcomeIfTooLarge at 0 nothing is printed and lastRefusal stays as it was.
s32 reportImageTooLarge() {
  const s32 outcome = engineState().staging.outcomeIfTooLarge;
  if (outcome < 0) printRefusal(outcome);
  return outcome;
}

}  // namespace ambervale
