// What the engine can see of the upper memory's users through the kernel.
#pragma once
#include "stick/origin_record.h"
#include "engine/staging_plan.h"

namespace ambervale {

// Fills everything but the room.
void surveyTenants(UpperMemorySurvey* survey);

// Claims the largest room from the snapshot area up as one fixed-address
// block, and says who holds the byte after it. The claim's id, or a negative
// result with survey->room 0 when nothing could be claimed.
SceUID claimRoom(UpperMemorySurvey* survey);

// The running console as an origin record describes it.
void runningOrigin(origin::OriginFacts* facts);

}  // namespace ambervale
