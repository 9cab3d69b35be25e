// A booted console whose clock reads 21 December 02:36:24, a state folder on
// its memory stick and the menu's GameId, with helpers that write and read
// files through the console's own calls (so their times are the clock's).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "menu/core/menu_state.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "tests/menu/ui/listed_state_file.h"

namespace slots_test {

inline constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
inline constexpr char kGameId[] = "ABCD12345";

inline model::ConsoleConfig configAt(u16 month, u16 day, u16 hour, u16 minute, u16 second) {
  model::ConsoleConfig config;
  config.bootTick = model::tickFromDateTime({2024, month, day, hour, minute, second, 0});
  return config;
}

class SlotsTest : public ::testing::Test {
 protected:
  explicit SlotsTest(model::ConsoleConfig config = configAt(12, 21, 2, 36, 24)) : console(std::move(config)) {
    setStateDir(kStateDir);
    setGameId(kGameId);
    sceIoMkdir(kStateDir, 0777);
  }

  static void setStateDir(const std::string& dir) {
    char* out = velmora::menuState().core.stateDir;
    std::memset(out, 0, velmora::kMenuPathBytes);
    std::memcpy(out, dir.data(), std::min<usize>(dir.size(), velmora::kMenuPathBytes - 1));
  }
  static void setGameId(const std::string& id) {
    char* out = velmora::menuState().core.gameId;
    std::memset(out, 0, velmora::kGameIdBytes);
    std::memcpy(out, id.data(), std::min<usize>(id.size(), velmora::kGameIdBytes - 1));
  }
  static std::string stateFile(u32 length, char fill = 's') { return menu_test::listedStateFile(length, fill); }
  // A file in the state folder, by name ("ABCD12345_u.bin").
  static std::string inStateDir(const std::string& name) { return std::string(kStateDir) + "/" + name; }

  void write(const std::string& name, const std::string& content) {
    const SceUID fd = sceIoOpen(inStateDir(name).c_str(), 0x0602, 0777);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(sceIoWrite(fd, content.data(), static_cast<SceSize>(content.size())),
              static_cast<s32>(content.size()));
    sceIoClose(fd);
  }
  // The file's contents, or "<missing>".
  std::string read(const std::string& name) {
    const SceUID fd = sceIoOpen(inStateDir(name).c_str(), platform::kIoReadOnly, 0);
    if (fd < 0) return "<missing>";
    std::string content(1 << 16, '\0');
    const s32 n = sceIoRead(fd, content.data(), static_cast<SceSize>(content.size()));
    sceIoClose(fd);
    content.resize(n > 0 ? static_cast<usize>(n) : 0);
    return content;
  }

  velmora::SlotState& slots() { return velmora::menuState().ui.slots; }

  model::Console console;
};

}  // namespace slots_test
