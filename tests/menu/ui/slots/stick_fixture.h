// A memory stick that outlives the consoles booted on it, for the tables of
// power cuts and wrong answers at every I/O call of a save (the menu's picture
// and the engine's state), an exchange and a delete: the slots as the stick
// holds them, recovery the menu's way or the engine's, and a save of slot 1
// with a small fake image (the engine's write path looks at the header's
// rules, not at what the blocks expand to).
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>
#include "engine/engine_state.h"
#include "stick/folder_recovery.h"
#include "engine/state_files.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/screenshot.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace slots_test::cuts {

namespace fs = std::filesystem;
using namespace velmora;


inline constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
inline constexpr char kGameId[] = "ABCD12345";
inline constexpr char kMissing[] = "<missing>";
// Every name a save or an exchange passes through.
inline constexpr const char* kPassingNames[] = {".new", ".old", ".bmn", ".bmo", ".bmv"};
inline constexpr const char* kSpareNames[] = {"statestmp_0.bin", "statestmp_0.bmp", "statestmp_0.txt"};

enum class Recovery { kMenu, kEngine };

inline const char* recoveryName(Recovery way) { return way == Recovery::kMenu ? "menu" : "engine"; }

// One slot as the stick holds it: state and picture contents, or kMissing.
struct SlotFiles {
  std::string state;
  std::string picture;
  bool operator==(const SlotFiles&) const = default;
};

// A slot without a state shows no picture, whatever lies under its name (the
// menu removes such a picture before it lists the set).
inline SlotFiles asShown(SlotFiles files) {
  if (files.state == kMissing) files.picture = kMissing;
  return files;
}

inline std::ostream& operator<<(std::ostream& out, const SlotFiles& files) {
  auto shortly = [](const std::string& s) { return s.size() > 24 ? s.substr(0, 8) + "...(" + std::to_string(s.size()) + ")" : s; };
  return out << "{" << shortly(files.state) << ", " << shortly(files.picture) << "}";
}

// A stick that outlives the consoles booted on it.
class PowerCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string label = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : label) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // One per process: the same test may run in another build at the same time.
    stick_ = fs::path(::testing::TempDir()) / ("power_cuts_" + label + "_" + std::to_string(::getpid()));
    fs::remove_all(stick_);
  }
  void TearDown() override {
    console_.reset();
    fs::remove_all(stick_);
  }

  // A fresh stick with these slots (letter -> files), a console on it.
  void freshStick(const std::vector<std::pair<char, SlotFiles>>& slots) {
    console_.reset();
    fs::remove_all(stick_);
    resetStick(slots);
    boot();
  }
  // Boots a console on the stick as it is (the power came back).
  void boot() {
    console_.reset();
    model::ConsoleConfig config;
    config.memoryStick = stick_;
    console_ = std::make_unique<model::Console>(config);
    CoreState& core = menuState().core;
    std::memset(core.stateDir, 0, sizeof core.stateDir);
    std::strcpy(core.stateDir, kStateDir);
    std::memset(core.gameId, 0, sizeof core.gameId);
    std::strcpy(core.gameId, kGameId);
  }
  model::Io& io() { return console_->io(); }

  static std::string name(char letter, const char* extension) {
    return std::string(kGameId) + "_" + letter + "." + extension;
  }
  static std::string consolePath(char letter, const char* extension) {
    return std::string(kStateDir) + "/" + name(letter, extension);
  }
  fs::path hostFolder() const { return stick_ / "PSP" / "SAVESTATE"; }
  void writeHost(const std::string& file, const std::string& content) {
    std::ofstream(hostFolder() / file, std::ios::binary) << content;
  }
  std::string readHost(const std::string& file) const {
    std::error_code error;
    const auto size = fs::file_size(hostFolder() / file, error);
    if (error) return kMissing;
    std::string content(size, '\0');
    std::ifstream(hostFolder() / file, std::ios::binary).read(content.data(), static_cast<std::streamsize>(size));
    return content;
  }
  SlotFiles slot(char letter) const { return {readHost(name(letter, "bin")), readHost(name(letter, "bmp"))}; }

  // After the reboot: recovery the menu's way or the engine's.
  void recover(Recovery way) {
    if (way == Recovery::kMenu) {
      listSlots(0);
    } else {
      ambervale::slotfiles::recoverStateFolder(kStateDir, "");
    }
  }
  // Nothing is left under a passing or spare name.
  void expectNoLeftovers() const {
    for (const auto& entry : fs::directory_iterator(hostFolder())) {
      const std::string file = entry.path().filename().string();
      for (const char* passing : kPassingNames) EXPECT_EQ(file.find(passing), std::string::npos) << file;
      for (const char* spare : kSpareNames) EXPECT_NE(file, spare);
    }
  }

  // Runs `operation` with the power cut after call 0, 1, 2, ... until one run
  // completes without the cut; after each cut boots again, recovers and lets
  // `check` look. Returns the number of cut points tried.
  template <typename Operation, typename Check>
  u32 everyCutPoint(const std::vector<std::pair<char, SlotFiles>>& slots, Recovery way, Operation operation,
                    Check check) {
    return everyCutPointAfter(slots, way, [] {}, operation, check, true);
  }
  // The same, `prepare` run on each fresh stick before the power is armed.
  // One console serves every cut point (a new cut stands for the reboot: the
  // calls before it are what counts), so that long tables stay cheap.
  template <typename Prepare, typename Operation, typename Check>
  u32 everyCutPointAfter(const std::vector<std::pair<char, SlotFiles>>& slots, Recovery way, Prepare prepare,
                         Operation operation, Check check, bool bootEachTime = false) {
    constexpr u32 kNoCut = 0xffffffffu;
    for (u32 cut = 0;; ++cut) {
      SCOPED_TRACE(testing::Message() << "power cut after call " << cut << ", recovered by the " << recoveryName(way));
      if (bootEachTime || console_ == nullptr) {
        freshStick(slots);
      } else {
        io().cutPowerAfter(kNoCut);
        resetStick(slots);
      }
      prepare();
      io().cutPowerAfter(cut);
      operation();
      const bool wasCut = io().powerCut();
      if (bootEachTime) {
        boot();
      } else {
        io().cutPowerAfter(kNoCut);
      }
      recover(way);
      check(wasCut);
      expectNoLeftovers();
      if (!wasCut) return cut;
      if (cut > 200) {
        ADD_FAILURE() << "the operation never ended";
        return cut;
      }
    }
  }

  // The same, and the recovery after each cut is itself cut after each of its
  // calls, before a last one runs whole. One console serves every pair (a
  // new cut stands for the reboot: the calls before it are what counts).
  // Returns the pairs of cut points tried.
  template <typename Operation, typename Check>
  u32 everyCutPointOfOperationAndRecovery(const std::vector<std::pair<char, SlotFiles>>& slots, Operation operation,
                                          Check check) {
    constexpr u32 kNoCut = 0xffffffffu;
    u32 pairs = 0;
    for (u32 cut = 0;; ++cut) {
      bool operationCut = false;
      for (u32 recoveryCut = 0;; ++recoveryCut, ++pairs) {
        SCOPED_TRACE(testing::Message() << "operation cut after call " << cut << ", its recovery after call "
                                        << recoveryCut);
        if (console_ == nullptr) {
          freshStick(slots);
        } else {
          resetStick(slots);
        }
        io().cutPowerAfter(cut);
        operation();
        operationCut = io().powerCut();
        io().cutPowerAfter(recoveryCut);
        recover(Recovery::kMenu);
        const bool recoveryCutShort = io().powerCut();
        io().cutPowerAfter(kNoCut);
        recover(Recovery::kMenu);
        check();
        expectNoLeftovers();
        if (!recoveryCutShort || recoveryCut > 200) break;
      }
      if (!operationCut || cut > 200) return pairs;
    }
  }
  // What the state folder holds now: every name with its contents.
  std::string folderSignature() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(hostFolder())) {
      const std::string file = entry.path().filename().string();
      entries.push_back(file + "=" + (entry.is_directory() ? std::string("<folder>") : readHost(file)));
    }
    std::sort(entries.begin(), entries.end());
    std::string joined;
    for (const std::string& e : entries) joined += e + "\n";
    return joined;
  }

  // An exchange of slot 1 ('u') with slot 2 ('d') left half done: its rename
  // `failing` fails and so does the undo's first, as when the stick is
  // pulled. The journal stays.
  void halfDoneExchange(u32 failing) {
    io().injectFault(model::IoFault::failing(model::IoCall::Rename, "SAVESTATE", -1, failing));
    io().injectFault(model::IoFault::failing(model::IoCall::Rename, "SAVESTATE", -1, failing + 1));
    menuState().ui.slots.slotCursor = 1;
    swapSlots(0, 0);
    io().clearFaults();
    ASSERT_NE(readHost("statestmp_0.txt"), kMissing) << "the exchange is left half done";
  }

  // The stick's state folder holds these slots and nothing else.
  void resetStick(const std::vector<std::pair<char, SlotFiles>>& slots) {
    fs::remove_all(hostFolder());
    fs::create_directories(hostFolder());
    for (const auto& [letter, files] : slots) {
      if (files.state != kMissing) writeHost(name(letter, "bin"), files.state);
      if (files.picture != kMissing) writeHost(name(letter, "bmp"), files.picture);
    }
  }

  fs::path stick_;
  std::unique_ptr<model::Console> console_;
};

// ---- Save ----------------------------------------------------------------

inline constexpr char kOldState[] = "old state of slot u";
inline constexpr char kOldPicture[] = "old picture of slot u";
inline constexpr u32 kFakeBlockBytes = 0x40;

// A small image in the snapshot area whose blocks are filled with `tag`.
inline void putFakeImage(u8 tag) {
  auto* header = platform::toPointer<ambervale::StateImage>(ambervale::kSnapshotArea);
  std::memset(header, 0, sizeof *header);
  header->magicA = ambervale::suspend::kMagicA;
  header->magicB = ambervale::suspend::kMagicB;
  header->marker = 3;
  header->block1Offset = ambervale::suspend::kBlock1Offset;
  header->block1Length = kFakeBlockBytes;
  header->block2Offset = ambervale::suspend::block2OffsetFor(kFakeBlockBytes);
  header->block2Length = kFakeBlockBytes;
  u8* image = platform::toPointer<u8>(ambervale::kSnapshotArea);
  std::memset(image + header->block1Offset, tag, header->block2Offset + kFakeBlockBytes - header->block1Offset);
}

inline bool isNewState(const std::string& state) {
  return state.size() == ambervale::suspend::block2OffsetFor(kFakeBlockBytes) + kFakeBlockBytes &&
         state[ambervale::suspend::kBlock1Offset] == 'N';
}
inline bool isNewPicture(const std::string& picture) { return picture.size() == bmp::kShotFileBytes; }

struct SaveCase {
  const char* what;
  SlotFiles before;
  bool newPicture;  // the menu's screenshot could be taken
};

inline void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.what; }

// The menu's picture (.bmn) and then the engine's write, as a save does them;
// the engine's outcome.
inline s32 saveSlot(char letter, bool withPicture) {
  const std::string statePath = std::string(kStateDir) + "/" + kGameId + "_" + letter + ".bin";
  if (withPicture) {
    std::vector<u8> block(bmp::kShotFileBytes);
    const std::string picture = statePath.substr(0, statePath.size() - 3) + "bmn";
    writeScreenshotBmp(platform::kVideoMemory, block.data(), 3, picture.c_str());
  }
  putFakeImage('N');
  ambervale::EngineState& engine = ambervale::engineState();
  std::snprintf(engine.statePath, sizeof engine.statePath, "%s", statePath.c_str());
  return ambervale::writeImageToStateFile();
}
inline s32 saveSlotU(bool withPicture) { return saveSlot('u', withPicture); }

// The slot holds what it held, or the new state with the new picture (none
// when the menu could take none).
inline void expectOldOrNew(const SlotFiles& now, const SlotFiles& before, bool newPicture) {
  if (isNewState(now.state)) {
    if (newPicture) {
      EXPECT_TRUE(isNewPicture(now.picture) || now.picture == kMissing) << now;
    } else {
      EXPECT_EQ(now.picture, kMissing) << now;
    }
  } else {
    EXPECT_EQ(now, before);
  }
}

}  // namespace slots_test::cuts
