// The shipped menu on the console model's emulated CPU, at the console's
// speed by the counter: one instruction a cycle at 333 MHz (a lower bound;
// the kernel services the model serves on the host are not counted, and the
// memory stick's transfer time is not either: its bytes are given instead).
// For each BOKASHI level the scripted controller opens the menu, enters the
// slot screen (the first thumbnail loads), moves onto a saved slot whose
// thumbnail is not loaded yet and onto an empty one, lets frames pass with no
// change, and closes the menu; each action is counted from its press to its
// end (for a thumbnail, the frame that shows it).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/menu/menu_session.h"
#include "platform/records.h"

namespace {

using menu_bench::ActionCost;
using menu_bench::MenuSession;

constexpr double kInstructionsPerMs = 333'000.0;
// One frame of the display at 333 MHz.
constexpr double kFrameMs = 16.683;
constexpr u64 kFrameInstructions = static_cast<u64>(kFrameMs * kInstructionsPerMs);
constexpr s32 kLevels[] = {0, 1, 2, 3};
constexpr usize kTopFunctions = 3;

double ms(u64 instructions) { return static_cast<double>(instructions) / kInstructionsPerMs; }

std::vector<ActionCost> runLevel(s32 level) {
  MenuSession menu(level);
  std::vector<ActionCost> costs;
  costs.push_back(menu.act("open the menu (L+R)", platform::kButtonLTrigger | platform::kButtonRTrigger, 12));
  costs.push_back(menu.act("enter the slot screen, thumbnail in", platform::kButtonCross, 240,
                           [&] { return menu.screenshotClosed('u'); }));
  costs.push_back(menu.act("cursor onto a saved slot, thumbnail in", platform::kButtonDown, 240,
                           [&] { return menu.screenshotClosed('d'); }));
  costs.push_back(menu.act("cursor onto an empty slot", platform::kButtonDown, 6));
  costs.push_back(menu.act("slot-screen frames with no change", 0, 30));
  costs.push_back(menu.act("close (HOME)", platform::kButtonHome, 30));
  return costs;
}

void printLevel(s32 level, const std::vector<ActionCost>& costs) {
  std::printf("\nBOKASHI %d\n", level);
  std::printf("%-40s %12s %12s %8s %6s %10s %10s %14s %10s %5s\n", "action", "instructions", "busiest frame",
              "ms", "frames", "loads", "stores", "host copies", "stick B", "mkdir");
  for (const ActionCost& c : costs) {
    char copies[32];
    std::snprintf(copies, sizeof copies, "%llu/%llu B", static_cast<unsigned long long>(c.hostCopies),
                  static_cast<unsigned long long>(c.hostCopyBytes));
    std::printf("%-40s %12llu %12llu %8.3f %6llu %10llu %10llu %14s %10llu %5llu\n", c.name.c_str(),
                static_cast<unsigned long long>(c.instructions), static_cast<unsigned long long>(c.busiestFrame),
                ms(c.busiestFrame), static_cast<unsigned long long>(c.frames),
                static_cast<unsigned long long>(c.loads), static_cast<unsigned long long>(c.stores), copies,
                static_cast<unsigned long long>(c.stickBytes), static_cast<unsigned long long>(c.folderMakes));
  }
  std::printf("  where the instructions went (whole action):\n");
  for (const ActionCost& c : costs) {
    std::printf("    %-38s", c.name.c_str());
    for (usize i = 0; i < c.functions.size() && i < kTopFunctions; ++i) {
      std::printf("  %s %.1f%%", c.functions[i].first.c_str(),
                  c.instructions == 0 ? 0.0 : 100.0 * static_cast<double>(c.functions[i].second) / static_cast<double>(c.instructions));
    }
    std::printf("\n");
  }
}

}  // namespace

int main() {
  try {
    std::printf("The shipped menu on the emulated CPU: instructions at 333 MHz (one a cycle), a frame is %.3f ms = %llu\n",
                kFrameMs, static_cast<unsigned long long>(kFrameInstructions));
    std::vector<std::vector<ActionCost>> levels;
    for (s32 level : kLevels) {
      levels.push_back(runLevel(level));
      printLevel(level, levels.back());
    }
    std::printf("\nsummary\n");
    bool withinFrames = true;
    for (usize i = 0; i < levels.size(); ++i) {
      u64 busiest = 0;
      for (const ActionCost& c : levels[i]) {
        if (c.busiestFrame > busiest) busiest = c.busiestFrame;
        if (c.busiestFrame > kFrameInstructions) {
          withinFrames = false;
          std::printf("  BOKASHI %d: \"%s\" takes %.3f ms in one frame\n", kLevels[i], c.name.c_str(), ms(c.busiestFrame));
        }
      }
      // The blur's cost: the thumbnail of a move at this level beside level 0's.
      const ActionCost& move = levels[i][2];
      const ActionCost& plain = levels[0][2];
      const double blur = move.instructions > plain.instructions ? ms(move.instructions - plain.instructions) : 0.0;
      std::printf("  BOKASHI %d: busiest frame %.3f ms, thumbnail %.3f ms in all, of which the blur %.3f ms\n",
                  kLevels[i], ms(busiest), ms(move.instructions), blur);
    }
    std::printf("  every frame of every action within a frame (%.3f ms): %s\n", kFrameMs, withinFrames ? "yes" : "NO");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "menu_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
