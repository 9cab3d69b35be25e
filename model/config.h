// What a test or the demo sets up before the console model boots.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/io/card_speeds.h"
#include "model/firmware/system_versions.h"
#include "model/tenants/tenants_config.h"
#include "platform/types.h"

namespace model {

struct ConsoleConfig {
  // sceKernelGetModel: 0 is the first model (no upper memory, no partition 8).
  s32 modelNumber = 1;
  // sceKernelDevkitVersion, e.g. 0x06060010 for 6.60 (model/firmware/).
  s32 systemVersion = 0x06060010;
  // The custom firmware, whose resolver translates a PRX module's classic
  // NIDs (on 5.xx always the 5.xx one: firmware::runningFirmware).
  firmware::CustomFirmware customFirmware = firmware::CustomFirmware::kPro;
  // Imports (library, classic NID) this firmware leaves unlinked in PRX
  // modules, as a resolver without their row would.
  std::vector<std::pair<std::string, u32>> unlinkedImports;
  // Kernel functions (library, classic NID) this console exports under no
  // NID at all, as a firmware without them: neither an import nor the
  // custom firmware's find-function service reaches them.
  std::vector<std::pair<std::string, u32>> absentFunctions;
  // sceKernelApplicationType: 0x200 while a game runs.
  s32 applicationType = 0x200;
  // The custom firmware's view of the running title (KUBridge): type and path.
  s32 titleApplicationType = 0x120;
  std::string titlePath = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
  // sceKernelBootFrom: 0x20 disc, 0x40 memory stick.
  s32 bootFrom = 0x20;
  // sceKernelInitFileName; empty gives null.
  std::string initFileName = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
  // The custom firmware's disc image path; empty gives null.
  std::string discImagePath;
  // KUBridge numbers that select the memory-card wait of the menu's freeze.
  s32 bridgeModelNumber = 1;
  s32 bridgeBootSource = 0x20;

  // ms0: is this host folder. Empty: the model makes a fresh temporary folder.
  std::filesystem::path memoryStick;
  // How fast the memory stick is (model/io/card_speeds.h), and how long after a
  // wake-up it is not ready for any call. Without a card speed the stick's
  // calls take no console time: the focused tests keep their timing, while
  // the matrix, the demo and the benches choose a card.
  std::optional<CardKind> card;
  u64 cardNotReadyAfterWakeUs = 0;
  // disc0: files by path inside the disc ("UMD_DATA.BIN", "PSP_GAME/PARAM.SFO").
  std::map<std::string, std::vector<u8>> discFiles;
  // umd0: sector 16, the ISO 9660 primary volume descriptor (2048 bytes);
  // empty gives a disc without one.
  std::vector<u8> volumeDescriptor;
  // Whether the disc driver answers devctl 0x01E28035 with the descriptor's address.
  bool discDriverKnowsDescriptor = true;

  // Battery as scePower reports it.
  s32 batteryLifeMinutes = 213;
  s32 batteryPercent = 76;
  s32 batteryCharging = 0;

  // Real-time clock at boot, in microseconds since 0001-01-01 (the console's tick).
  u64 bootTick = 63'900'000'000'000'000ULL;

  // The game's frame buffers: pixel format 0 = 5650, 1 = 5551, 2 = 4444,
  // 3 = 8888; it flips between two of them.
  s32 gamePixelFormat = 3;
  // The game startGame() starts: a user-mode PRX file (the game in machine
  // code, console/game), loaded into the user partition and started with the
  // pixel format as its argument. Empty: the host toy game.
  std::vector<u8> gameModule;

  // How the power service's code looks to the engine's scan: as on the
  // console, with its marker word but no function entry before it, or with no
  // marker at all.
  enum class PowerServiceCode { kUsual, kMarkerWithoutEntry, kNoMarker };
  PowerServiceCode powerServiceCode = PowerServiceCode::kUsual;

  // The ISO cache, extra RAM, plug-in blocks, UMD cache and network modules
  // (model/tenants/). The running title's type above tells homebrew apart.
  TenantsConfig tenants;
};

}  // namespace model
