/*
 * Expands FastLZ blocks and builds them. The decoder reads one instruction at a time and appends
 * either literal bytes or a copy of earlier output, giving up at the first instruction that
 * doesn't fit. The encoder collects unmatched bytes, writes them as literal runs ahead of each
 * match, and adds the level tag last, which relies on the block opening with a literal run.
 */
#include "tests/engine/suspend/fastlz_reference.h"

#include <array>
#include <stdexcept>

namespace fastlz_reference {

std::optional<Bytes> expand(const Bytes& block, std::size_t capacity) {
  if (block.empty()) {
    return std::nullopt;
  }
  const int level = block[0] >> 5;
  if (level > 1) {
    return std::nullopt;
  }
  Bytes out;
  std::size_t at = 0;
  auto next = [&](std::uint32_t& value) {
    if (at >= block.size()) {
      return false;
    }
    value = block[at++];
    return true;
  };
  bool first = true;
  while (at < block.size()) {
    std::uint32_t c = block[at++];
    // The top three bits of byte 0 hold the level, so they are masked off and the first
    // instruction is read as a literal run.
    if (first) {
      c &= 31;
      first = false;
    }
    const std::uint32_t kind = c >> 5;
    if (kind == 0) {
      const std::size_t run = (c & 31) + 1;
      if (block.size() - at < run || out.size() + run > capacity) {
        return std::nullopt;
      }
      out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                 block.begin() + static_cast<std::ptrdiff_t>(at + run));
      at += run;
      continue;
    }
    // Kinds 1 to 6 give lengths 3 to 8; kind 7 starts at 9 and adds extension bytes.
    std::size_t length = kind + 2;
    std::uint32_t e = 0;
    if (kind == 7) {
      if (level == 0) {
        if (!next(e)) {
          return std::nullopt;
        }
        length += e;
      } else {
        do {
          if (!next(e)) {
            return std::nullopt;
          }
          length += e;
          // Checked on each extension byte, so a long chain of 255s stops once it passes the
          // capacity.
          if (length > capacity) {
            return std::nullopt;
          }
        } while (e == 255);
      }
    }
    std::uint32_t low = 0;
    if (!next(low)) {
      return std::nullopt;
    }
    std::size_t distance = ((c & 31) << 8) + low + 1;
    // At level 2 an all-ones 13-bit distance is an escape to a 16-bit one counted from 8192; at
    // level 1 the same bits simply mean 8192.
    if (level == 1 && (c & 31) == 31 && low == 255) {
      std::uint32_t hi = 0;
      std::uint32_t lo = 0;
      if (!next(hi) || !next(lo)) {
        return std::nullopt;
      }
      distance = 8192 + (hi << 8) + lo;
    }
    if (distance > out.size() || out.size() + length > capacity) {
      return std::nullopt;
    }
    // Copies byte by byte because source and destination may overlap: distance 1 repeats the last
    // byte length times.
    for (std::size_t i = 0; i < length; ++i) {
      out.push_back(out[out.size() - distance]);
    }
  }
  return out;
}

void literals(Bytes& block, const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 32) {
    const std::size_t run = std::min<std::size_t>(32, bytes.size() - i);
    block.push_back(static_cast<std::uint8_t>(run - 1));
    block.insert(block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                 bytes.begin() + static_cast<std::ptrdiff_t>(i + run));
  }
}

void match(Bytes& block, std::size_t distance, std::size_t length) {
  if (distance < 1 || distance > 8192 || length < 3 || length > 264) {
    throw std::invalid_argument("no level-1 match of that shape");
  }
  const std::size_t d = distance - 1;
  // Distance 300 and length 5 give d = 299, so the bytes are 0x61 and 0x2b.
  if (length <= 8) {
    block.push_back(static_cast<std::uint8_t>(((length - 2) << 5) | (d >> 8)));
  } else {
    block.push_back(static_cast<std::uint8_t>((7 << 5) | (d >> 8)));
    block.push_back(static_cast<std::uint8_t>(length - 9));
  }
  block.push_back(static_cast<std::uint8_t>(d & 255));
}

void level2Match(Bytes& block, std::size_t distance, std::size_t length) {
  if (distance < 1 || distance > 73727 || length < 3) {
    throw std::invalid_argument("no level-2 match of that shape");
  }
  // 8192 itself must take the far form, since its near encoding would be the escape.
  const bool far = distance >= 8192;
  const std::size_t d = far ? 8191 : distance - 1;
  if (length <= 8) {
    block.push_back(static_cast<std::uint8_t>(((length - 2) << 5) | (d >> 8)));
  } else {
    block.push_back(static_cast<std::uint8_t>((7 << 5) | (d >> 8)));
    std::size_t rest = length - 9;
    // A remainder of exactly 255 still needs a closing byte: length 264 writes 255, then 0.
    while (rest >= 255) {
      block.push_back(255);
      rest -= 255;
    }
    block.push_back(static_cast<std::uint8_t>(rest));
  }
  block.push_back(static_cast<std::uint8_t>(d & 255));
  if (far) {
    const std::size_t f = distance - 8192;
    block.push_back(static_cast<std::uint8_t>(f >> 8));
    block.push_back(static_cast<std::uint8_t>(f & 255));
  }
}

Bytes tagged(Bytes block, int level) {
  if (!block.empty()) {
    block[0] = static_cast<std::uint8_t>(block[0] | (level == 2 ? 0x20 : 0));
  }
  return block;
}

Bytes compress(int level, const Bytes& source) {
  const std::size_t n = source.size();
  const std::size_t maxDistance = level == 1 ? 8191 : 73727;
  Bytes block;
  Bytes pending;
  auto flush = [&]() {
    literals(block, pending);
    pending.clear();
  };
  std::array<std::uint32_t, 8192> table{};
  auto hash = [&](std::size_t at) {
    const std::uint32_t v = source[at] | source[at + 1] << 8 | source[at + 2] << 16;
    // The 32-bit product keeps its top 13 bits, an index from 0 to 8191.
    return (v * 2654435761u) >> 19;
  };
  std::size_t ip = 0;
  for (; ip < n && ip < 2; ++ip) {
    pending.push_back(source[ip]);
  }
  while (n >= 17 && ip + 14 <= n) {
    const std::uint32_t slot = hash(ip);
    const std::size_t ref = table[slot];
    table[slot] = static_cast<std::uint32_t>(ip);
    const std::size_t distance = ip - ref;
    // Unused slots hold 0 and different triples can share a slot, so the bytes themselves are
    // compared.
    bool found = distance >= 1 && distance <= maxDistance && source[ref] == source[ip] &&
                 source[ref + 1] == source[ip + 1] && source[ref + 2] == source[ip + 2];
    std::size_t length = 3;
    if (found) {
      while (ip + length < n - 5 && source[ref + length] == source[ip + length]) {
        ++length;
      }
      // A far match takes at least four bytes, so lengths 3 and 4 would save nothing.
      if (distance >= 8192 && length < 5) {
        found = false;
      }
    }
    if (!found) {
      pending.push_back(source[ip++]);
      continue;
    }
    flush();
    if (level == 1) {
      std::size_t left = length;
      while (left > 262 && left - 262 >= 3) {
        match(block, distance, 262);
        left -= 262;
      }
      if (left > 262) {
        // A leftover of 1 or 2 bytes goes back to the search.
        match(block, distance, 262);
        // Shortened so that ip passes only the bytes written: 526 becomes two matches of 262, and
        // ip moves by 524.
        length -= left - 262;
      } else {
        match(block, distance, left);
      }
    } else {
      level2Match(block, distance, length);
    }
    ip += length;
    if (ip + 3 <= n) {
      table[hash(ip - 2)] = static_cast<std::uint32_t>(ip - 2);
      table[hash(ip - 1)] = static_cast<std::uint32_t>(ip - 1);
    }
  }
  // An empty source leaves the block empty, which expand rejects.
  pending.insert(pending.end(), source.begin() + static_cast<std::ptrdiff_t>(ip), source.end());
  flush();
  return tagged(block, level);
}

}  // namespace fastlz_reference
