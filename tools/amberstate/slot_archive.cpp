/*
 * Packs a set's slot files into one byte sequence and parses such a sequence back, entirely in
 * memory. writeArchive and readArchive must agree field by field, since the format has no tags to
 * resynchronise on. Reading checks the checksum over everything first, then walks the files with a
 * bounded Reader, and hands over its result only when all of them have passed.
 */
#include "tools/amberstate/slot_archive.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "stick/state_checksum.h"
#include "tools/amberstate/state_folder.h"

namespace amberstate {
namespace {

constexpr std::size_t kCrcBytes = 4;

// The cast to unsigned char matters: tolower is undefined for the negative values that bytes above
// 127 can have as plain char.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0;
  // The CRC takes at most 4 GiB at a time; files here are far shorter.
  crc = ambervale::crc32(crc, bytes, static_cast<std::uint32_t>(length));
  return crc;
}

// Writes the lowest `bytes` bytes, lowest first, and drops higher bits silently; the value must
// fit. 300 in 4 bytes becomes 2c 01 00 00.
void put(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads the archive front to back; every read is checked against its end.
class Reader {
 public:
  // Keeps a reference, so the archive must outlive the reader. `end` may lie before the real end,
  // which is how the closing CRC is kept out of reach.
  Reader(const Bytes& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  bool take(std::size_t count, const std::uint8_t*& at) {
    // position_ never passes end_, so the subtraction cannot wrap, whereas adding a huge count to
    // position_ could. A refused read moves nothing.
    if (count > end_ - position_) return false;
    at = bytes_.data() + position_;
    position_ += count;
    return true;
  }
  bool number(int count, std::uint64_t& value) {
    const std::uint8_t* at = nullptr;
    if (!take(static_cast<std::size_t>(count), at)) return false;
    value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    return true;
  }
  bool atEnd() const { return position_ == end_; }

 private:
  const Bytes& bytes_;
  std::size_t end_;
  std::size_t position_ = 0;
};

}  // namespace

// Case is ignored in the checks, but `set` gets the name as spelled, and only on success. The
// shortest name that fits has 7 characters: one for the set, the underscore, the slot's letter and
// the extension.
bool isSlotFileName(const std::string& name, std::string* set) {
  const std::string low = lower(name);
  if (low.size() < 7 || (low.compare(low.size() - 4, 4, ".bin") != 0 && low.compare(low.size() - 4, 4, ".bmp") != 0)) {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - 4);
  if (stem.size() < 3 || stem[stem.size() - 2] != '_') return false;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(stem.back())));
  // Digits are accepted beside the slot letters.
  const bool slotLetterOk = std::strchr(kSlotLetters, letter) != nullptr || (letter >= '0' && letter <= '9');
  const std::string setName = stem.substr(0, stem.size() - 2);
  // "statestmp" is refused as a set even though its files have the shape of a slot's.
  if (!slotLetterOk || !isSetName(setName) || lower(setName) == "statestmp") return false;
  if (set != nullptr) *set = setName;
  return true;
}

// Each file costs 17 bytes besides its name and contents: one file with a 9-byte name and 100
// bytes makes an archive of 142. The name's length gets a single byte, so names must already be
// within the limit.
Bytes writeArchive(const std::vector<ArchivedFile>& files) {
  Bytes out(kArchiveMagic, kArchiveMagic + kArchiveMagicBytes);
  put(out, files.size(), 4);
  for (const ArchivedFile& file : files) {
    put(out, file.name.size(), 1);
    out.insert(out.end(), file.name.begin(), file.name.end());
    put(out, static_cast<std::uint64_t>(file.modified), 8);
    put(out, file.bytes.size(), 4);
    put(out, crcOf(file.bytes.data(), file.bytes.size()), 4);
    out.insert(out.end(), file.bytes.begin(), file.bytes.end());
  }
  // Computed before its own bytes are appended, so it covers everything up to them.
  put(out, crcOf(out.data(), out.size()), 4);
  return out;
}

// `files` is emptied at once and filled only at the very end, so a refusal never leaves part of an
// archive in it.
std::string readArchive(const Bytes& archive, std::vector<ArchivedFile>& files) {
  files.clear();
  if (archive.size() < kArchiveMagicBytes || std::memcmp(archive.data(), kArchiveMagic, kArchiveMagicBytes) != 0) {
    const std::string like = lookalikeOf(Bytes(archive.begin(), archive.begin() + std::min<std::size_t>(archive.size(), 256)));
    return "not an amberstate backup" + (like.empty() ? std::string() : " (it " + std::string(like == "text" || like == "all zeros" ? "is " : "starts like ") + like + ")");
  }
  // At least 16 bytes from here on, which is why the reads of the magic and the count below need
  // no check of their own.
  if (archive.size() < kArchiveMagicBytes + 4 + kCrcBytes) return "cut short: no room for its files";
  const std::size_t end = archive.size() - kCrcBytes;
  std::uint32_t stored = 0;
  std::memcpy(&stored, archive.data() + end, kCrcBytes);
  if (crcOf(archive.data(), end) != stored) return "damaged: its checksum does not match (cut short or changed)";

  Reader reader(archive, end);
  const std::uint8_t* at = nullptr;
  reader.take(kArchiveMagicBytes, at);
  std::uint64_t count = 0;
  reader.number(4, count);
  // Bounded before the loop, so a wild count cannot drive it.
  if (count == 0 || count > kArchiveMostFiles) return "damaged: it says it holds " + std::to_string(count) + " files";
  std::string firstSet;
  std::vector<ArchivedFile> parsed;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string which = "file " + std::to_string(i + 1);
    std::uint64_t nameLength = 0;
    std::uint64_t modified = 0;
    std::uint64_t length = 0;
    std::uint64_t crc = 0;
    const std::uint8_t* name = nullptr;
    if (!reader.number(1, nameLength) || nameLength == 0 || nameLength > kArchiveLongestName ||
        !reader.take(static_cast<std::size_t>(nameLength), name)) {
      return "damaged: " + which + " has no name that fits";
    }
    ArchivedFile file;
    file.name.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLength));
    std::string set;
    if (!isSlotFileName(file.name, &set)) return "damaged: " + which + " is not a slot's file";
    // The first file settles the set; the others must match it whatever their case.
    if (firstSet.empty()) firstSet = lower(set);
    if (lower(set) != firstSet) return "damaged: " + which + " (" + file.name + ") is of another game";
    for (const ArchivedFile& earlier : parsed) {
      // Names that differ only in case count as the same, since they could land on one file when
      // restored.
      if (lower(earlier.name) == lower(file.name)) return "damaged: " + file.name + " is in it twice";
    }
    const std::uint8_t* bytes = nullptr;
    if (!reader.number(8, modified) || !reader.number(4, length) || !reader.number(4, crc) ||
        length > kArchiveLongestFile || !reader.take(static_cast<std::size_t>(length), bytes)) {
      return "damaged: " + file.name + " is cut short";
    }
    // Checked per file as well, so that the refusal can name the file.
    if (crcOf(bytes, static_cast<std::size_t>(length)) != crc) return "damaged: " + file.name + " does not match its checksum";
    file.modified = static_cast<std::int64_t>(modified);
    file.bytes.assign(bytes, bytes + length);
    parsed.push_back(std::move(file));
  }
  // Leftover bytes mean that the count and the contents disagree, even though the checksum
  // matched.
  if (!reader.atEnd()) return "damaged: bytes after its last file";
  files = std::move(parsed);
  return {};
}

}  // namespace amberstate
