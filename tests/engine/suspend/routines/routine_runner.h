// A console model whose emulated CPU runs the real routine images at their
// window, with the memory they capture filled by the caller, a record for
// savedArgument in video memory (outside both captured ranges, so its write-
// back is seen apart from the blocks) and a continuation that captures the
// registers and memory the restored context goes on with. Used by the tests
// and by the routines' benchmark.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/suspend/block_codec.h"
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/image_header.h"
#include "engine/suspend/suspend_images.h"
#include "model/config.h"
#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/address.h"
#include "platform/host_cpu.h"

namespace routines_test {

using platform::host::CpuRegisters;

// The caller's stack pointer: in video memory, clear of the routine window
// and stack, so that what the replayed `sw ra, 4(sp)` stores after a restore
// lies outside the ranges the test compares.
inline constexpr u32 kCallerStack = 0x04180000;
// savedArgument: a record in video memory, clear of the routine window and stack.
inline constexpr u32 kRecordAddress = 0x04100000;
// savedReturn: any code address; the continuation sees it in ra.
inline constexpr u32 kSavedReturn = 0x88012344;

// What the memory-filling helpers write: the memory the model leaves to
// modules and games (volatile memory, the user partition, partition 11). The
// model's own kernel data stays as it is; it is captured and restored too.
struct FilledRange {
  u32 address;
  u32 length;
};
inline constexpr FilledRange kFilledRanges[] = {
    {model::layout::kVolatileMemory, model::layout::kVolatileMemorySize},
    {model::layout::kUserPartition, model::layout::kUserPartitionSize},
    {model::layout::kExtraVshellPartition, model::layout::kExtraVshellPartitionSize},
};

struct Continuation {
  bool reached = false;
  CpuRegisters registers{};
  u32 wordAtSpPlus4 = 0;
};

class RoutineRunner {
 public:
  RoutineRunner() {
    continuation_ = Continuation{};
    header().savedArgument = kRecordAddress;
    header().savedReturn = kSavedReturn;
    header().savedContinuation = continuationAddress();
    for (u32 i = 0; i < ambervale::suspend::kSavedRecordWords; ++i) {
      recordWords()[i] = 0x0badf00d + i * 0x01010101;
    }
    recordAtSave_ = recordNow();
  }


  model::Console& console() { return console_; }
  u8* bytes(u32 address, u32 length) { return console_.memory().bytes(address, length); }

  ambervale::suspend::ImageHeader& header() {
    return *reinterpret_cast<ambervale::suspend::ImageHeader*>(
        bytes(ambervale::suspend::kSnapshotAreaAddress, sizeof(ambervale::suspend::ImageHeader)));
  }
  const u8* imageBytes() { return bytes(ambervale::suspend::kSnapshotAreaAddress, ambervale::suspend::kImageLimit); }
  u32* recordWords() {
    return reinterpret_cast<u32*>(bytes(kRecordAddress, ambervale::suspend::kSavedRecordBytes));
  }
  std::vector<u8> recordNow() {
    const u8* at = bytes(kRecordAddress, ambervale::suspend::kSavedRecordBytes);
    return {at, at + ambervale::suspend::kSavedRecordBytes};
  }
  const std::vector<u8>& recordAtSave() const { return recordAtSave_; }
  void changeRecord() {
    for (u32 i = 0; i < ambervale::suspend::kSavedRecordWords; ++i) {
      recordWords()[i] = ~recordWords()[i];
    }
  }

  std::vector<u8> captured(u32 address, u32 length) {
    const u8* at = bytes(address, length);
    return {at, at + length};
  }

  // Very compressible, but different on every page and for every seed: a
  // 16-byte stripe of live words at a seed-dependent place in each 4 KiB page,
  // zeros elsewhere.
  void fillCompressible(u32 seed) {
    for (const FilledRange& range : kFilledRanges) {
      u8* at = bytes(range.address, range.length);
      std::memset(at, 0, range.length);
      for (u32 page = 0; page < range.length; page += 0x1000) {
        u32* stripe = reinterpret_cast<u32*>(at + page + ((seed * 0x130) & 0xff0));
        for (u32 w = 0; w < 4; ++w) {
          stripe[w] = (range.address + page) ^ (seed * 0x9e3779b9u) ^ w;
        }
      }
    }
  }

  // Fills with bytes from `source`, repeated over every filled range.
  void fillWith(const std::vector<u8>& source) {
    u32 from = 0;
    for (const FilledRange& range : kFilledRanges) {
      u8* at = bytes(range.address, range.length);
      for (u32 done = 0; done < range.length;) {
        const u32 piece = std::min<u32>(range.length - done, static_cast<u32>(source.size()) - from);
        std::memcpy(at + done, source.data() + from, piece);
        done += piece;
        from = (from + piece) % static_cast<u32>(source.size());
      }
    }
  }

  // The registers of a call from the engine: sp and ra of the caller, and
  // callee-saved registers of its own.
  static u32 calleeSavedValue(int reg) { return 0x5a5a0000u | static_cast<u32>(reg); }
  static CpuRegisters callRegisters() {
    CpuRegisters r{};
    for (int reg = platform::host::kS0; reg <= 23; ++reg) r.gpr[reg] = calleeSavedValue(reg);
    r.gpr[30] = calleeSavedValue(30);
    r.gpr[platform::host::kSp] = kCallerStack;
    r.gpr[platform::host::kRa] = model::layout::kReturnSentinel;
    return r;
  }

  // As RunSnapshotRoutine and RunRestoreRoutine place a routine: the window
  // cleared, the image at its start, the CPU told the words changed.
  void placeRoutine(const u8* image, u32 length) {
    u8* window = bytes(ambervale::suspend::kRoutineWindow, ambervale::suspend::kRoutineWindowSize);
    std::memset(window, 0, ambervale::suspend::kRoutineWindowSize);
    std::memcpy(window, image, length);
    console_.cpu().invalidateInstructionCache();
  }
  // The engine's routines unless another image (a benchmark's reference) is given.
  void runSnapshot(CpuRegisters& registers, const u8* image = ambervale::suspend::kSnapshotRoutineImage,
                   u32 length = ambervale::suspend::kSnapshotRoutineLength) {
    placeRoutine(image, length);
    registers.pc = ambervale::suspend::kRoutineWindow;
    console_.cpu().run(registers);
  }
  void runRestore(CpuRegisters& registers, const u8* image = ambervale::suspend::kRestoreRoutineImage,
                  u32 length = ambervale::suspend::kRestoreRoutineLength) {
    placeRoutine(image, length);
    registers.pc = ambervale::suspend::kRoutineWindow;
    console_.cpu().run(registers);
  }

  // Expands a block of the image natively into exactly `expected` bytes;
  // empty when the block does not fill them to the byte.
  std::vector<u8> expand(u32 offset, u32 length, u32 expected) {
    std::vector<u8> out(expected);
    const int written = ambervale::codec::fastlz_decompress(imageBytes() + offset, static_cast<int>(length),
                                                            out.data(), static_cast<int>(expected));
    if (written != static_cast<int>(expected)) {
      out.clear();
    }
    return out;
  }

  static CodeAddress continuationAddress() {
    return platform::host::codeAddressOfRegisterFunction<&captureContinuation>();
  }
  static const Continuation& continuation() { return continuation_; }

 private:
  // Where the restored context goes on: keeps what it was handed and ends the
  // run.
  static void captureContinuation(CpuRegisters& registers) {
    continuation_.reached = true;
    continuation_.registers = registers;
    continuation_.wordAtSpPlus4 =
        *platform::toPointer<u32>(registers.gpr[platform::host::kSp] + 4);
    registers.pc = model::layout::kReturnSentinel;
  }

  static inline Continuation continuation_;
  model::Console console_;
  std::vector<u8> recordAtSave_;
};

}  // namespace routines_test
