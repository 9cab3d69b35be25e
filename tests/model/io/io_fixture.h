// A console with a fresh memory stick, a small disc and helpers to look at the
// host folder behind the memory stick.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace iotest {

namespace fs = std::filesystem;

// Builds a sample disc and a gtest fixture that owns one console, for tests that call the sceIo
// functions and then look at the result from the host. The console helpers go through those calls
// and so through the model's name lookup and errors, while the host helpers open the files under
// the memory stick's folder directly. gtest constructs the fixture anew for each test, so no files
// or descriptors pass from one test to the next.
inline std::vector<u8> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A volume descriptor whose identifier field (bytes 883 to 892) reads ABCD-12345.
inline std::vector<u8> sampleDescriptor() {
  std::vector<u8> descriptor(model::kDiscSectorBytes, 0);
  descriptor[0] = 1;
  const std::string id = "ABCD-12345";
  std::copy(id.begin(), id.end(), descriptor.begin() + 883);
  descriptor.back() = 0x5A;
  return descriptor;
}

inline model::ConsoleConfig sampleConfig() {
  model::ConsoleConfig config;
  config.discFiles["UMD_DATA.BIN"] = bytesOf("ABCD-12345|0001|G");
  config.discFiles["PSP_GAME/PARAM.SFO"] = bytesOf("PSF");
  config.discFiles["PSP_GAME/SYSDIR/EBOOT.BIN"] = bytesOf("eboot");
  config.volumeDescriptor = sampleDescriptor();
  return config;
}

class IoTest : public ::testing::Test {
 public:
  // A derived fixture can pass its own config, which has to be complete before the console is
  // built from it.
  explicit IoTest(model::ConsoleConfig config = sampleConfig()) : console(std::move(config)) {}

  fs::path root() { return io().memoryStickRoot(); }
  model::Io& io() { return console.io(); }

  void writeHost(const std::string& relative, const std::string& content) {
    fs::create_directories((root() / relative).parent_path());
    std::ofstream(root() / relative, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file; use fs::exists
  // where the difference matters.
  std::string readHost(const std::string& relative) {
    std::string content;
    if (FILE* in = std::fopen((root() / relative).c_str(), "rb")) {
      char chunk[4096];
      for (usize n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) content.append(chunk, n);
      std::fclose(in);
    }
    return content;
  }
  // Writes a whole file through the console's calls; returns the write's result.
  s32 writeConsole(const char* path, const std::string& content, s32 flags = 0x0602) {
    const SceUID fd = sceIoOpen(path, flags, 0777);
    // A failed open returns its error code in place of a byte count, so one comparison covers both
    // outcomes.
    if (fd <= 0) return fd;
    const s32 written = sceIoWrite(fd, content.data(), static_cast<SceSize>(content.size()));
    sceIoClose(fd);
    return written;
  }
  // Makes one read of at most 4096 bytes, so longer files come back cut. A failed open gives its
  // code in angle brackets, and a failed read gives an empty string.
  std::string readConsole(const char* path) {
    const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
    if (fd <= 0) return "<" + std::to_string(fd) + ">";
    std::string content(4096, '\0');
    const s32 n = sceIoRead(fd, content.data(), static_cast<SceSize>(content.size()));
    sceIoClose(fd);
    content.resize(n > 0 ? static_cast<usize>(n) : 0);
    return content;
  }

  model::Console console;
};

}  // namespace iotest
