// amberstate's backup of a game's slots: one file holding the slots' state
// files and pictures, with their names and dates, that `restore` puts back.
// Every number is little-endian:
//
//   offset  size  what
//   0       8     "AVSLOTS1"
//   8       4     the number of files, 1 to kArchiveMostFiles
//   12            the files, one after another, each:
//                   1  n, the name's length (1 to kArchiveLongestName)
//                   n  the file's name in the SAVESTATE folder: a slot's
//                      "<set>_<letter>.bin" or ".bmp", every file of one set
//                   8  its modification time, seconds since 1970 (UTC)
//                   4  L, its length (at most kArchiveLongestFile)
//                   4  the CRC-32 of its L bytes
//                   L  its bytes
//   end-4   4     the CRC-32 of everything before it
//
// An archive that breaks any of this (a name that is no slot's, two files of
// one name, a length past the end, a CRC that does not match, bytes left
// over) is refused whole: nothing of it is restored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/amberstate/verdicts.h"

namespace amberstate {

inline constexpr char kArchiveMagic[] = "AVSLOTS1";
inline constexpr std::size_t kArchiveMagicBytes = 8;
// Nine slots, each with its previous generation, and the moment before the
// last load, each a state and a picture.
inline constexpr std::uint32_t kArchiveMostFiles = 2 * (2 * 9 + 1);
inline constexpr std::size_t kArchiveLongestName = 32;
// A state file no longer than a whole image can be; a picture far shorter.
inline constexpr std::uint64_t kArchiveLongestFile = kLongestWholeFile;

struct ArchivedFile {
  std::string name;
  std::int64_t modified;  // seconds since 1970
  Bytes bytes;
};

// The archive of the files (their names already checked).
Bytes writeArchive(const std::vector<ArchivedFile>& files);

// The files of an archive; empty, with the one line why, when it is not a
// whole, sound archive.
std::string readArchive(const Bytes& archive, std::vector<ArchivedFile>& files);

// Whether `name` is a slot file's name: "<set>_<letter>.bin" or ".bmp";
// `set` gets the set's name.
bool isSlotFileName(const std::string& name, std::string* set = nullptr);

}  // namespace amberstate
