// A console whose memory stick holds the menu's folder, with helpers to put
// files there and read them back from the host side.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/console.h"
#include "model/io/io.h"

namespace configtest {

namespace fs = std::filesystem;

inline constexpr char kPluginDir[] = "ms0:/seplugins/";
inline constexpr char kSettingsPath[] = "ms0:/seplugins/velmora_glint_mod.ini";

class ConfigFiles : public ::testing::Test {
 protected:
  fs::path hostPath(const std::string& name) {
    return console.io().memoryStickRoot() / "seplugins" / name;
  }
  void writeHost(const std::string& name, const std::string& content) {
    fs::create_directories(hostPath(name).parent_path());
    std::ofstream(hostPath(name), std::ios::binary) << content;
  }
  std::string readHost(const std::string& name) {
    std::string content(fs::file_size(hostPath(name)), '\0');
    std::ifstream(hostPath(name), std::ios::binary).read(content.data(),
                                                           static_cast<std::streamsize>(content.size()));
    return content;
  }
  bool existsOnHost(const std::string& name) { return fs::exists(hostPath(name)); }

  model::Console console;
};

}  // namespace configtest
