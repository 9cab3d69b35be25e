/*
 * Turns the outcome of a refused request into two lines of text, cause and change. The engine's
 * warning table decides whether the outcome has lines at all. For a state made elsewhere, the
 * origin recorded in the slot's file header is compared with the running one, and the first
 * difference is described; if any step of that fails, the table's general lines are used.
 */
#include "menu/core/refusal_lines.h"

#include "stick/running_origin.h"
#include "stick/state_image.h"
#include "stick/state_warnings.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

// Cuts a longer text to kLineBytes - 1 characters, so the line is always terminated.
void copyLine(const char* from, char* to) {
  u32 i = 0;
  for (; from[i] != '\0' && i + 1 < ambervale::origin::kLineBytes; ++i) to[i] = from[i];
  to[i] = '\0';
}

// What differs between the slot's state and this console, as two lines.
bool describeOrigin(s32 global, s8 slotLetter, RefusalLines* lines) {
  char path[kMenuPathBytes];
  if (buildSlotPath(global, path, static_cast<char>(slotLetter)) < 0) return false;
  ambervale::StateImage header{};
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd <= 0) return false;
  const s32 got = sceIoRead(fd, &header, sizeof header);
  sceIoClose(fd);
  namespace origin = ambervale::origin;
  origin::OriginFacts recorded{};
  // A file shorter than the header counts as unreadable, so no half-filled record is compared.
  if (got != static_cast<s32>(sizeof header) || !origin::readRecord(header.origin, &recorded)) return false;
  origin::OriginFacts running{};
  origin::gatherRunningOrigin(menuState().core.gameId, &running);
  const origin::Difference difference = origin::firstDifference(recorded, running);
  if (difference == origin::Difference::kNone) return false;
  origin::describeDifference(difference, recorded, running, lines->cause, lines->change, sizeof lines->cause);
  return true;
}

}  // namespace

bool refusalLines(s32 outcome, s32 global, s8 slotLetter, RefusalLines* lines) {
  const ambervale::StateWarning warning = ambervale::stateWarning(outcome);
  if (warning.cause == nullptr) return false;
  // describeOrigin writes the lines only when it succeeds, so a failure leaves nothing half done
  // before the general ones are copied.
  if (outcome == ambervale::kOutcomeMadeElsewhere && describeOrigin(global, slotLetter, lines)) return true;
  copyLine(warning.cause, lines->cause);
  copyLine(warning.change, lines->change);
  return true;
}

}  // namespace velmora
