// All of the menu module's state, in one plain structure. Each subsystem keeps
// its part in a structure of its own header; this one gathers them.
#pragma once
#include "menu/config/config_state.h"
#include "menu/core/core_state.h"
#include "menu/shots/shots_state.h"
#include "menu/ui/screen_state.h"
#include "menu/ui/ui_state.h"
#include "platform/module_state.h"

namespace velmora {

// The module name the kernel knows the menu by.
inline constexpr char kMenuModuleName[] = "PspVelmoraGlintMod";

struct MenuState {
  ConfigState config;
  UiState ui;
  ShotsState shots;
  CoreState core;
  ScreenState screens;
};

inline MenuState& menuState() { return platform::moduleState<MenuState>(kMenuModuleName); }

}  // namespace velmora
