// The record that holds the menu's eighteen settings, in the order the
// settings file names them. Every field is named after its key.
#pragma once
#include "platform/types.h"

namespace velmora {

// The engine module's file name: 127 characters and a terminator.
inline constexpr u32 kStatePluginBytes = 128;

struct MenuSettings {
  u32 startKey;              // "StartKey": buttons held together open the menu
  u8 swapButtons;            // "SwapButtons": 1 when CROSS confirms
  u32 startKey2;             // "StartKey2": a second opening combination, 0 none
  u32 nid1;                  // "NID1": display function redirected in the impose driver
  u32 nid2;                  // "NID2": controller function redirected in the impose driver
  s32 bokashi;               // "BOKASHI": thumbnail blur level
  u8 usePSPDir;              // "UsePSPDir": state folder on the device's /PSP
  u8 useShortcutCtrl;        // "UseShortcutCtrl": quick save and load allowed
  u8 useDelayThread;         // "UseDelayThread": 0 also holds the user threads
  u32 foregroundColor;       // "ForegroundColor": 0xAABBGGRR
  u32 backgroundColor;       // "BackgroundColor"
  u32 foregroundInfoColor;   // "ForegroundInfoColor"
  u32 localGlobalSaveColor;  // "LocalGlobalSaveColor"
  u32 localGlobalLoadColor;  // "LocalGlobalLoadColor"
  u32 resetKey;              // "ResetKey"
  u32 shutdownKey;           // "ShutdownKey"
  char statePlugin[kStatePluginBytes];  // "StatePlugin": file name in the menu's folder
  u8 undoLoad;               // "UndoLoad": each load first saves the moment before it
};

}  // namespace velmora
