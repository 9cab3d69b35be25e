// A console model whose memory stick holds shipped PRX files, loaded by the
// model's PRX loader and run on its emulated CPU, with the moments of the last
// snapshot and restore as the power service's hooked call sees them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/kernel/console_modules.h"
#include "model/io/io.h"
#include "model/memory/memory_moment.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "model/game/toy_game.h"
#include "tests/console/deliverables/deliverables_fixture.h"

namespace shipped {

inline std::vector<u8> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

class ShippedModulesOnTheModel : public ::testing::Test {
 protected:
  struct Moment {
    model::MemoryMoment memory;
    u32 frame = 0;
    bool taken = false;
  };

  // A console with the disc "ABCD-12345" whose memory stick's plug-in folder
  // holds the named shipped modules (file names such as "ambervale_umdid.prx").
  void bootWith(std::initializer_list<const char*> files) {
    model::ConsoleConfig config;
    const std::string id = "ABCD-12345";
    config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
    console_ = std::make_unique<model::Console>(config);
    const auto plugins = console_->io().memoryStickRoot() / "seplugins";
    std::filesystem::create_directories(plugins / "SAVESTATE");
    model::Console* console = console_.get();
    for (const char* name : files) {
      const std::string fileName = name;
      const auto file = plugins / fileName;
      std::filesystem::copy_file(deliverables::modulePath(fileName.substr(0, fileName.size() - 4), ".prx"), file);
      console_->modules().registerModuleFile(
          fileName, [console, file] { return model::placePrx(*console, readBytes(file)); });
    }
    model::powerFunctionObserver() = [this] {
      Moment& m = restoring_ ? restored_ : saved_;
      if (restoring_) {
        restoreDifference_ = saved_.memory.firstDifference(*console_);
      } else {
        m.memory.capture(*console_);
      }
      m.frame = console_->game().frameCounter();
      m.taken = true;
    };
  }

  void TearDown() override {
    model::powerFunctionObserver() = nullptr;
    console_.reset();
  }

  std::vector<u8> fileOnStick(const std::string& consolePath) {
    const auto path = console_->io().hostPathOf(consolePath);
    return path ? readBytes(*path) : std::vector<u8>();
  }

  std::unique_ptr<model::Console> console_;
  Moment saved_;
  Moment restored_;
  bool restoring_ = false;
  u32 restoreDifference_ = 0xffffffff;
};

}  // namespace shipped
