// Every field of the menu's settings at its default, as a test expects them.
#pragma once
#include <gtest/gtest.h>

#include "menu/config/menu_settings.h"

namespace configtest {

inline void expectDefaults(const velmora::MenuSettings& s) {
  EXPECT_EQ(s.startKey, 0x300u);
  EXPECT_EQ(s.swapButtons, 1);
  EXPECT_EQ(s.startKey2, 0u);
  EXPECT_EQ(s.nid1, 0x3E17FE8Du);
  EXPECT_EQ(s.nid2, 0x3A622550u);
  EXPECT_EQ(s.bokashi, 0);
  EXPECT_EQ(s.usePSPDir, 1);
  EXPECT_EQ(s.useShortcutCtrl, 1);
  EXPECT_EQ(s.useDelayThread, 1);
  EXPECT_EQ(s.undoLoad, 0);
  EXPECT_EQ(s.foregroundColor, 0xFFFFFFu);
  EXPECT_EQ(s.backgroundColor, 0u);
  EXPECT_EQ(s.foregroundInfoColor, 0xC8C8C8u);
  EXPECT_EQ(s.localGlobalSaveColor, 0xFFu);
  EXPECT_EQ(s.localGlobalLoadColor, 0xFFu);
  EXPECT_EQ(s.resetKey, 0x9u);
  EXPECT_EQ(s.shutdownKey, 0x300000u);
  EXPECT_STREQ(s.statePlugin, "ambervale_umdid.prx");
}

}  // namespace configtest
