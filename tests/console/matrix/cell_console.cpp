#include "tests/console/matrix/cell_console.h"

#include <string>
#include <vector>

#include "model/firmware/system_versions.h"

namespace matrix {

model::ConsoleConfig cellConsoleConfig(const Cell& cell) {
  model::ConsoleConfig config;
  config.systemVersion = cell.version.devkit;
  config.customFirmware = cell.firmware;
  config.modelNumber = cell.model.number;
  config.bridgeModelNumber = cell.model.number;
  if (model::firmware::hasInternalMemory(cell.model.number)) {
    // A game installed on the internal memory: no disc, boot source 0x50.
    const std::string eboot = "ef0:/PSP/GAME/" + std::string(kGameId) + "/EBOOT.PBP";
    config.bootFrom = model::firmware::kBootFromInternalMemory;
    config.bridgeBootSource = model::firmware::kBootFromInternalMemory;
    config.initFileName = eboot;
    config.titlePath = eboot;
    config.titleApplicationType = kGoGameType;
  } else {
    const std::string id = "ABCD-12345";
    config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  }
  // The cells play on a card of typical speed: the stick's calls take their time.
  config.card = model::CardKind::kTypical;
  return config;
}

}  // namespace matrix
