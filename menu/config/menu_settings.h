// The menu's eighteen settings: their keys, kinds and defaults, the default
// settings file, and the confirm and back buttons that follow SwapButtons.
#pragma once
#include "menu/config/menu_settings_record.h"
#include "menu/config/settings_table.h"
#include "menu/core/menu_state.h"
#include "platform/types.h"

namespace velmora {

inline constexpr char kSettingsFileName[] = "velmora_glint_mod.ini";
inline constexpr u32 kMenuSettingCount = 18;

// Written when the settings file cannot be opened: CR LF line ends, an empty
// line after StatePlugin, no line end after the last line. StatePlugin is
// quoted, as the reader takes text only between double quotes, so a player who
// changes the name there gets the engine named.
inline constexpr char DefaultSettingsText[] =
    "StartKey = L_TRI + R_TRI\r\n"
    "SwapButtons = True\r\n"
    "UsePSPDir = True\r\n"
    "UseShortcutCtrl = True\r\n"
    "UseDelayThread = True\r\n"
    "UndoLoad = False\r\n"
    "StatePlugin = \"ambervale_umdid.prx\"\r\n"
    "\r\n"
    "ForegroundColor = 0xffffff\r\n"
    "BackgroundColor = 0x000000\r\n"
    "ForegroundInfoColor = 0xC8C8C8\r\n"
    "LocalGlobalSaveColor = 0xff\r\n"
    "LocalGlobalLoadColor = 0xff";

inline constexpr char kDefaultStatePlugin[] = "ambervale_umdid.prx";

inline MenuSettings& menuSettings() { return menuState().config.settings; }

// Fills a table (room for kMenuSettingCount entries) with the eighteen
// settings, in file order, each aimed at its field of `settings`.
void buildMenuSettingsTable(SettingsTable& table, MenuSettings& settings);

// Reads the settings file at `path` (writing the default file first when it
// cannot be opened) into the menu's record, and the mode order from the same
// folder.
void processMenuSettings(const char* path);

// processMenuSettings, then the confirm and back buttons from SwapButtons.
void loadMenuSettings(const char* path);

// The button that confirms and the one that goes back on the menu screens:
// CROSS and CIRCLE when SwapButtons is true, the reverse when false, CIRCLE
// and CROSS before the first load.
u32 selectButton();
u32 backButton();

// A StatePlugin value names a file in the menu's folder: not empty, no folder
// separator or device colon, not "." or "..".
bool isPlainFileName(const char* name);

}  // namespace velmora
