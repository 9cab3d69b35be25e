#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/config/config_paths.h"

namespace {

using velmora::kConfigPathBytes;

struct FencedPath {
  u8 before[16];
  char path[kConfigPathBytes];
  u8 after[16];
};

class JoinPath : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&fenced_, 0xA5, sizeof(fenced_)); }
  void TearDown() override {
    for (u8 byte : fenced_.before) EXPECT_EQ(byte, 0xA5);
    for (u8 byte : fenced_.after) EXPECT_EQ(byte, 0xA5);
  }
  FencedPath fenced_;
};

TEST_F(JoinPath, AppendsTheNameToTheDirectory) {
  EXPECT_EQ(velmora::joinPath(fenced_.path, "velmora_glint_order.bin", "ms0:/seplugins/"), 0);
  EXPECT_STREQ(fenced_.path, "ms0:/seplugins/velmora_glint_order.bin");
  EXPECT_EQ(velmora::joinPath(fenced_.path, "", ""), 0);
  EXPECT_STREQ(fenced_.path, "");
}

// The longest path that fits is 255 characters; one more is refused whole,
// never cut into the name of some other file.
TEST_F(JoinPath, APathThatDoesNotFitIsRefused) {
  const std::string name = "velmora_glint_order.bin";
  const std::string fits = "ms0:/" + std::string(255 - 5 - name.size() - 1, 'd') + "/";
  ASSERT_EQ(fits.size() + name.size(), 255u);
  EXPECT_EQ(velmora::joinPath(fenced_.path, name.c_str(), fits.c_str()), 0);
  EXPECT_EQ(std::string(fenced_.path), fits + name);

  const std::string tooLong = "d" + fits;
  EXPECT_EQ(velmora::joinPath(fenced_.path, name.c_str(), tooLong.c_str()), -1);
  EXPECT_STREQ(fenced_.path, "");
  const std::string huge(1000, 'd');
  EXPECT_EQ(velmora::joinPath(fenced_.path, name.c_str(), huge.c_str()), -1);
  EXPECT_EQ(velmora::joinPath(fenced_.path, huge.c_str(), "ms0:/"), -1);
  EXPECT_STREQ(fenced_.path, "");
  EXPECT_EQ(velmora::joinPath(fenced_.path, nullptr, "ms0:/"), -1);
}

TEST_F(JoinPath, FolderOfAPathKeepsItsLastSlash) {
  EXPECT_EQ(velmora::folderOf(fenced_.path, kConfigPathBytes, "ms0:/seplugins/a.ini"), 0);
  EXPECT_STREQ(fenced_.path, "ms0:/seplugins/");
  EXPECT_EQ(velmora::folderOf(fenced_.path, kConfigPathBytes, "a.ini"), 0);
  EXPECT_STREQ(fenced_.path, "");
  const std::string tooLong = std::string(300, 'd') + "/a.ini";
  EXPECT_EQ(velmora::folderOf(fenced_.path, kConfigPathBytes, tooLong.c_str()), -1);
  EXPECT_STREQ(fenced_.path, "");
}

}  // namespace
