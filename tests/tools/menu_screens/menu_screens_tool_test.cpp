// menu-screens: one picture per screen and pixel format, and a clear refusal
// of a folder it cannot make.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives the program's own exit code, or -1 when it did not exit normally, for example after a
// signal. No expected code is -1, so a crash fails the comparison.
int exitCodeOf(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clears leftovers before and after each test but does not create the folder, so the first test
// also proves that the tool makes it.
class MenuScreensToolTest : public ::testing::Test {
 protected:
  MenuScreensToolTest() {
    dir = fs::temp_directory_path() / ("menu-screens-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  ~MenuScreensToolTest() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(MenuScreensToolTest, WritesEveryScreenInEveryFormat) {
  ASSERT_EQ(exitCodeOf(std::string(MENU_SCREENS_BINARY) + " '" + dir.string() + "'"), 0);
  for (const char* screen : {"mode-screen", "mode-screen-low-battery-swapped", "slot-screen-local-save",
                             "slot-screen-global-load-empty-slot"}) {
    for (const char* format : {"5650", "5551", "4444", "8888"}) {
      for (const char* zoom : {"", "-x2"}) {
        const fs::path file = dir / (std::string(screen) + "-" + format + zoom + ".png");
        std::ifstream in(file, std::ios::binary);
        // Stays zero when the file is missing or short, so the comparison below fails cleanly. The
        // letters start at index 1 because a PNG signature begins with the byte 0x89.
        char signature[8] = {};
        in.read(signature, sizeof signature);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << file;
      }
    }
  }
}

TEST_F(MenuScreensToolTest, RefusesAFolderItCannotMakeAndAMissingArgument) {
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "not a folder";
  const std::string output = (dir / "out.txt").string();
  // A path below a regular file cannot become a folder. That failure exits with 1, while a missing
  // argument exits with 2.
  EXPECT_EQ(exitCodeOf(std::string(MENU_SCREENS_BINARY) + " '" + (dir / "file" / "sub").string() + "' 2>'" +
                       output + "'"),
            1);
  std::ifstream in(output);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("menu-screens: cannot create the folder ", 0), 0u) << line;
  EXPECT_EQ(exitCodeOf(std::string(MENU_SCREENS_BINARY) + " 2>/dev/null"), 2);
}

}  // namespace
