// The memory room: the console's memory map and the fixed places where the
// model keeps its own records in it, the platform helpers that turn console
// addresses into host pointers, and a kept moment of memory to compare a
// restore with. Every other room stands on it.
//
// The console's memory map on the host: main memory (32 MiB at 0x88000000, user
// view 0x08000000), upper memory (0x8a000000-0x8bffffff), video memory (2 MiB at
// 0x04000000) and every segment alias of them reach the same bytes. The buffers
// are allocated once per process and never move, so host pointers into them stay
// valid from one console to the next; each boot zeroes them.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace model {

class Console;

class Memory {
 public:
  explicit Memory(Console& console);
  ~Memory();

  // The bytes at a console address, valid for `length` bytes; fails the run,
  // naming the address, when any of them lies outside the map.
  u8* bytes(ConsoleAddress address, u32 length = 1);
  // The cached kernel address of a pointer into simulated memory; fails the
  // run when the pointer is not inside it.
  ConsoleAddress addressOf(const void* pointer) const;
  bool contains(const void* pointer) const;

  u32 read32(ConsoleAddress address);
  void write32(ConsoleAddress address, u32 value);
  u16 read16(ConsoleAddress address);
  void write16(ConsoleAddress address, u16 value);
  u8 read8(ConsoleAddress address);
  void write8(ConsoleAddress address, u8 value);
  std::string readString(ConsoleAddress address, u32 maxLength = 4096);
  void writeString(ConsoleAddress address, const std::string& text);

  // The model's own kernel data: `size` bytes aligned to `alignment` in the
  // model area of kernel memory, zeroed, for the console's lifetime.
  ConsoleAddress reserve(u32 size, u32 alignment, const char* what);
  // What the model keeps at an address of its area ("module state", ...), for
  // reports; empty when nothing is reserved there.
  std::string describe(ConsoleAddress address) const;

  // Host buffers behind the map, for the emulated CPU to map directly.
  u8* mainAndUpper() { return mainAndUpper_; }  // 64 MiB from physical 0x08000000
  u8* video() { return video_; }                // 2 MiB from physical 0x04000000
  u8* scratchpad() { return scratchpad_; }      // 16 KiB from physical 0x00010000

  // The memory-card register: the value read next, and how many reads came.
  void setMemoryCardRegister(u32 value) { memoryCardRegister_ = value; }
  u32 readHardwareRegister(ConsoleAddress address);
  u32 memoryCardRegisterReads() const { return memoryCardRegisterReads_; }
  // The register's value without counting a read (the model's own look).
  u32 peekMemoryCardRegister() const { return memoryCardRegister_; }

 private:
  u8* mainAndUpper_;
  u8* video_;
  u8* scratchpad_;
  u32 reserveNext_;
  struct Reservation {
    ConsoleAddress start;
    u32 size;
    std::string what;
  };
  std::vector<Reservation> reservations_;
  // Bit 0x2000 set: the memory-card interface is idle, as it is between transfers.
  u32 memoryCardRegister_ = 0x2000;
  u32 memoryCardRegisterReads_ = 0;
};

}  // namespace model
