// The demo's console: the model with the game in machine code (console/game),
// and our plug-ins installed
// on its memory stick as a player installs them (the files of dist/, which the
// model's PRX loader runs on its emulated CPU; or the host builds of the
// modules, for speed). The memory stick is a folder that stays behind. The
// demo also keeps what it needs to tell the story: the memory and the
// picture of the game at each save, what each load brought back, pictures.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/console.h"
#include "model/memory/memory_moment.h"

namespace demo {

struct DemoOptions {
  std::filesystem::path output;  // pictures, and the memory stick as ms0/
  // The folder holding the shipped files (dist/: velmora_glint_mod.prx,
  // ambervale_umdid.prx, ambervale.prx, velmora_glint_mod.ini, or each
  // module in a folder of its name); none: the host builds of the modules.
  std::optional<std::filesystem::path> modules;
};

// What the power service's hooked call saw: at a save the moment taken, at
// a load the moment brought back.
struct Moment {
  model::MemoryMoment memory;
  u32 frame = 0;
  std::vector<u8> picture;  // the game's picture of its state in memory
};

class DemoConsole {
 public:
  explicit DemoConsole(const DemoOptions& options);
  ~DemoConsole();

  model::Console& console() { return *console_; }
  const std::filesystem::path& stick() const { return stick_; }
  void hold(u32 buttons, u64 microseconds);
  void run(u64 microseconds) { console_->runFor(microseconds); }
  bool runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
    return console_->runUntil(done, maxMicroseconds);
  }
  // Runs vertical blank by vertical blank until `seen` holds for the frame
  // on the display; false when it never did within the time.
  bool runUntilShown(const std::function<bool()>& seen, u64 maxMicroseconds);

  // The next hooked call is the save of this slot, or the load of it.
  void expectSave(char slot);
  void expectLoad(char slot);
  u32 suspends() const { return suspends_; }
  const Moment& saved(char slot) { return saved_[slot]; }
  const Moment& restored() const { return restored_; }
  // Where the restored memory first differs from the slot's saved moment
  // (0: byte for byte the same).
  u32 restoreDifference() const { return restoreDifference_; }

  // The shown frame's pixel, in its own format.
  u32 shownPixel(u32 x, u32 y);
  std::vector<u8> readFile(const std::string& consolePath);
  void picture(const std::string& name, const std::string& caption);
  void picture(const std::string& name, const std::string& caption, const std::vector<u8>& pixels);
  void say(const std::string& line);

 private:
  void installShippedFiles(const std::filesystem::path& modules);
  void installHostModules();
  void onHookedCall();
  std::filesystem::path pictures_;
  std::filesystem::path stick_;
  std::unique_ptr<model::Console> console_;
  enum class Expect { kNothing, kSave, kLoad };
  Expect expect_ = Expect::kNothing;
  char expectedSlot_ = 0;
  std::map<char, Moment> saved_;
  Moment restored_;
  u32 restoreDifference_ = 0xffffffff;
  u32 suspends_ = 0;
};

}  // namespace demo
