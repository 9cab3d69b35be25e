// The NIDs of platform/user_imports.def: each is the first four bytes of the
// SHA-1 of the function's name, read little-endian, as every classic NID is,
// and the same as its kernel twin's in platform/imports.def where it has one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Needs `bits` from 1 to 31, because 0 would shift right by 32, which is undefined for a 32-bit
// value. The callers pass 1, 5 and 30.
std::uint32_t rotate(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Pads the text to whole 64-byte blocks, folds each block into the five words of h in turn, then
// writes those words out as 20 bytes.
std::array<std::uint8_t, 20> sha1(const std::string& text) {
  std::vector<std::uint8_t> message(text.begin(), text.end());
  const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
  // The marker byte goes in even when the text already fills a block. Zeros then leave eight bytes
  // for the length: 21 characters take 1 + 34 bytes to reach 56, while 56 characters spill into a
  // second block.
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  // The length counts bits of the text alone, so it is taken before padding, and goes in high byte
  // first.
  for (int i = 7; i >= 0; --i) message.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  for (std::size_t block = 0; block < message.size(); block += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = (static_cast<std::uint32_t>(message[block + 4 * i]) << 24) |
             (static_cast<std::uint32_t>(message[block + 4 * i + 1]) << 16) |
             (static_cast<std::uint32_t>(message[block + 4 * i + 2]) << 8) | message[block + 4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f = 0, k = 0;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      // Uses the old values of all five variables, so it is computed before they shift. The shift
      // then runs from e down to a, so that each value is copied before it is overwritten.
      const std::uint32_t next = rotate(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotate(b, 30);
      b = a;
      a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<std::uint8_t, 20> digest{};
  // Each word gives its high byte first: i = 5 takes h[1] >> 16.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// Digest bytes 01 02 03 04 give 0x04030201.
std::uint32_t classicNid(const std::string& name) {
  const std::array<std::uint8_t, 20> d = sha1(name);
  return static_cast<std::uint32_t>(d[0]) | (static_cast<std::uint32_t>(d[1]) << 8) |
         (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

struct Entry {
  std::string library;
  std::string function;
  std::uint32_t nid;
};

std::vector<Entry> userImports() {
  std::vector<Entry> entries;
// Library lines expand to nothing. Import lines turn the function's name into text, so the hash
// covers its exact spelling in the list.
#define PLATFORM_USER_LIBRARY(library, word)
#define PLATFORM_USER_IMPORT(library, function, nid) entries.push_back({#library, #function, (nid)});
#include "platform/user_imports.def"
#undef PLATFORM_USER_LIBRARY
#undef PLATFORM_USER_IMPORT
  return entries;
}

std::vector<Entry> kernelImports() {
  std::vector<Entry> entries;
#define PLATFORM_LIBRARY(library, word)
#define PLATFORM_IMPORT(library, function, nid) entries.push_back({#library, #function, (nid)});
// Optional imports expand to nothing, so they are never compared as twins.
#define PLATFORM_OPTIONAL(library, function, nid, module, n500, n620, n635, n660)
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
  return entries;
}

TEST(UserImportNids, AreTheNamesHashesAndTheKernelTwins) {
  // A known pair proves the hash first; a failure here stops the test before the lists are judged
  // by it.
  ASSERT_EQ(classicNid("sceKernelCreateThread"), 0x446D8DE6u) << "the hash as the kernel's NIDs are made";
  const std::vector<Entry> kernel = kernelImports();
  const std::vector<Entry> user = userImports();
  ASSERT_FALSE(user.empty());
  for (const Entry& e : user) {
    EXPECT_EQ(e.nid, classicNid(e.function)) << e.library << " " << e.function;
    for (const Entry& twin : kernel) {
      // Matches by function name alone, so a twin may sit in a library of another name.
      if (twin.function == e.function) {
        EXPECT_EQ(e.nid, twin.nid) << e.function << " in " << twin.library;
      }
    }
  }
}

}  // namespace
