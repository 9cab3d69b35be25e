// The game identifier as the menu names the game's own slots with it: the
// system's one rule (stick/game_id_rule.h) with the disc reader of the
// default engine build, so that the menu lists exactly the engine's files.
#include "stick/game_id_rule.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"

namespace velmora {

void readGameId(char* destination) {
  // The boot source and file as the start entry kept them.
  const platform::InitValues& init = menuState().core.init;
  ambervale::game_id::deriveGameId(init.bootFrom, init.fileName, &ambervale::game_id::readUmdData, destination);
}

}  // namespace velmora
