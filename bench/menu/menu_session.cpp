/*
 * Boots a model console with the menu and engine modules and two saved states on its memory stick,
 * then measures scripted button presses on it. The constructor prepares everything and starts
 * counting only once both modules are loaded. Each act() then runs the console frame by frame and
 * gathers its costs from the CPU's instruction counter, the memory profile and the log of I/O
 * calls. The console keeps its state between actions, so each one starts from the screen the
 * previous one left.
 */
#include "bench/menu/menu_session.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "model/config.h"
#include "model/devices/controller.h"
#include "model/cpu/cpu.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "platform/records.h"

namespace menu_bench {
namespace {

namespace fs = std::filesystem;

constexpr char kMenuFile[] = "velmora_glint_mod";
constexpr char kEngineFile[] = "ambervale_umdid";
constexpr char kMenuPath[] = "ms0:/seplugins/velmora_glint_mod.prx";
constexpr char kDiscId[] = "ABCD-12345";
constexpr char kGameId[] = "ABCD12345";
// A press lasts this many frames, as a player's does.
constexpr u32 kPressFrames = 3;
// The screenshot the menu saves: 480 x 272, 24 bits, bottom row first.
constexpr u32 kShotWidth = 480;
constexpr u32 kShotHeight = 272;
constexpr u32 kShotHeaderBytes = 54;

std::string deliverable(const std::string& name, const char* suffix) {
  return std::string(DELIVERABLES_DIR) + "/" + name + "/" + name + suffix;
}

std::vector<u8> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + " (build the host preset first)");
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// Writes the value least significant byte first, as BMP headers need, whatever the host's byte
// order. The caller makes sure four bytes fit at `at`.
void put32(std::vector<u8>& bytes, usize at, u32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

// A screenshot of a busy scene: nearly every pixel differs from its neighbours.
std::vector<u8> screenshot(u32 seed) {
  // 391,680 bytes. A row is 1,440 bytes, already a multiple of four, so the rows need none of the
  // padding BMP otherwise asks for.
  const u32 pixelBytes = kShotWidth * kShotHeight * 3;
  std::vector<u8> file(kShotHeaderBytes + pixelBytes, 0);
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<u32>(file.size()));
  put32(file, 10, kShotHeaderBytes);
  put32(file, 14, 40);
  put32(file, 18, kShotWidth);
  put32(file, 22, kShotHeight);
  file[26] = 1;
  file[28] = 24;
  put32(file, 34, pixelBytes);
  // The product wraps at 32 bits and bits 13 to 20 of the sum become the byte, which moves on by
  // 187 or 188 (modulo 256) at each step: with seed 0 the first bytes are 0, 187, 119.
  for (u32 i = 0; i < pixelBytes; ++i) file[kShotHeaderBytes + i] = static_cast<u8>((i * 2654435761u + seed) >> 13);
  return file;
}

void writeFile(const fs::path& path, const std::vector<u8>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

MenuSession::MenuSession(s32 blurLevel) {
  model::ConsoleConfig config;
  // The minus one leaves out the terminating null, so the file holds just the ten characters of
  // the disc id.
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(kDiscId, kDiscId + sizeof(kDiscId) - 1);
  console_ = std::make_unique<model::Console>(config);
  const fs::path root = console_->io().memoryStickRoot();
  const fs::path plugins = root / "seplugins";
  const fs::path states = root / "PSP" / "SAVESTATE";
  fs::create_directories(plugins);
  fs::create_directories(states);
  model::Console* console = console_.get();
  for (const char* name : {kMenuFile, kEngineFile}) {
    const fs::path file = plugins / (std::string(name) + ".prx");
    fs::copy_file(deliverable(name, ".prx"), file);
    console_->modules().registerModuleFile(file.filename().string(),
                                           [console, file] { return model::placePrx(*console, readBytes(file)); });
  }
  // Must be on the stick before the menu is started below, as must the modules and the saved
  // states.
  const std::string settings = "SwapButtons = True\r\nUsePSPDir = True\r\nBOKASHI = " + std::to_string(blurLevel) + "\r\n";
  writeFile(plugins / "velmora_glint_mod.ini", std::vector<u8>(settings.begin(), settings.end()));
  // Slots 1 and 2 hold a state and its screenshot; slot 3 is empty.
  for (const char letter : {'u', 'd'}) {
    const std::string base = std::string(kGameId) + "_" + letter;
    writeFile(states / (base + ".bin"), std::vector<u8>(1'500'000, static_cast<u8>(letter)));
    writeFile(states / (base + ".bmp"), screenshot(static_cast<u32>(letter)));
  }

  // Only the menu's path is given here. The engine must be loaded as well by the time of the
  // lookup below, or the constructor throws.
  console_->modules().startPlugin(kMenuPath);
  console_->startGame();
  console_->runFor(500'000);
  for (const auto& [name, module] : {std::pair{kMenuFile, "PspVelmoraGlintMod"}, std::pair{kEngineFile, "Ambervale"}}) {
    const platform::ModuleRecord* record = console_->modules().find(module);
    if (record == nullptr) throw std::runtime_error(std::string("the module ") + module + " did not load");
    // The text address is known only after loading, so the symbols are added here. The ELF file
    // has to match the PRX that was copied, or blocks would be credited to the wrong functions.
    symbols_.add(deliverable(name, ".elf"), record->textAddress, name == std::string(kMenuFile) ? "menu" : "engine");
  }
  // Turned on after the start-up run, which keeps the cost of booting out of the first action.
  console_->cpu().countInstructions(true);
  console_->cpu().setMemoryObserver(&profile_);
  // Frames run from just before one vertical blank to just before the next.
  console_->runFor(model::Display::nextVblankAfter(console_->now()) - 1 - console_->now());
}

MenuSession::~MenuSession() {
  // The CPU was given a pointer to profile_, so it is taken back before the console is destroyed.
  console_->cpu().setMemoryObserver(nullptr);
  console_.reset();
}

// Searches the log that act() clears at its start, so a close during an earlier action does not
// count.
bool MenuSession::screenshotClosed(char letter) const {
  const std::string name = std::string(kGameId) + "_" + letter + ".bmp";
  for (const model::IoCallRecord& call : console_->io().calls()) {
    if (call.call == model::IoCall::Close && call.path.find(name) != std::string::npos) return true;
  }
  return false;
}

// Without `done`, exactly maxFrames frames run. With it, the test comes after each frame, so the
// frame that meets it is still counted, and reaching maxFrames ends the action without an error.
ActionCost MenuSession::act(const std::string& name, u32 buttons, u32 maxFrames, const std::function<bool()>& done) {
  ActionCost cost;
  cost.name = name;
  profile_.clear();
  console_->io().clearCalls();
  // The host copies and the instruction counter are running totals, so the action's share is a
  // difference; the profile and the call log are cleared instead.
  const model::HostCopies copiesBefore = model::hostCopies();
  const u64 start = console_->cpu().instructionCount();
  if (buttons != 0) {
    console_->controller().press(buttons, console_->now() + 1, kPressFrames * model::kVblankPeriodUs);
  }
  for (u32 frame = 0; frame < maxFrames; ++frame) {
    const u64 before = console_->cpu().instructionCount();
    console_->runFor(model::kVblankPeriodUs);
    const u64 spent = console_->cpu().instructionCount() - before;
    // Keeps the largest single frame: frames of 2, 5 and 3 million instructions give 5 million
    // here and 10 million for the action.
    if (spent > cost.busiestFrame) cost.busiestFrame = spent;
    ++cost.frames;
    if (done && done()) break;
  }
  cost.instructions = console_->cpu().instructionCount() - start;
  cost.loads = profile_.loads;
  cost.stores = profile_.stores;
  cost.hostCopies = model::hostCopies().calls - copiesBefore.calls;
  cost.hostCopyBytes = model::hostCopies().bytes - copiesBefore.bytes;
  for (const model::IoCallRecord& call : console_->io().calls()) {
    const bool transfer = call.call == model::IoCall::Read || call.call == model::IoCall::Write;
    // Only positive results are byte counts; a negative one would become a huge number in the
    // unsigned cast. The prefix test leaves out files on other devices.
    if (transfer && call.result > 0 && call.path.rfind("ms0:", 0) == 0) cost.stickBytes += static_cast<u64>(call.result);
    if (call.call == model::IoCall::Mkdir) ++cost.folderMakes;
  }
  // Has to be worked out before the next act() clears the profile.
  cost.functions = instructionsByFunction(profile_, symbols_);
  return cost;
}

}  // namespace menu_bench
