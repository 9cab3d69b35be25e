/*
 * Carries out the commands that inspect, verify, unpack and build state files, and those that
 * compress or expand a single block. Each command reads its inputs through readFile, which caps
 * the bytes held in memory but reports the full length, so an oversized file can be described
 * without loading it all. Problems travel as strings, empty meaning success, and fail turns one
 * into the error line and exit code 1. A file is judged in two stages: whether it is whole enough
 * to unpack, and then whether a load would accept it.
 */
#include "tools/amberstate/state_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "stick/origin_record.h"
#include "stick/state_checksum.h"
#include "stick/state_image_check.h"
#include "engine/suspend/block_codec.h"
#include "tools/amberstate/commands.h"
#include "tools/amberstate/output_files.h"
#include "tools/amberstate/verdicts.h"

namespace amberstate {
namespace {

namespace codec = ambervale::codec;
namespace fs = std::filesystem;
using ambervale::ImageProblem;
using ambervale::StateImage;

// Raw blocks the tool compresses or expands: the codec's own limit.
constexpr std::uint64_t kMaxRawBytes = static_cast<std::uint64_t>(codec::kMaxSourceLength);

// Always ten characters, "0x" and eight digits with leading zeros, so the columns line up and the
// buffer has room to spare.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Copies out what there is of a header. Fields past the end of a short file stay zero, so callers
// must check the length before relying on them.
StateImage headerOf(const Bytes& file) {
  StateImage header{};
  if (!file.empty()) {
    std::memcpy(&header, file.data(), std::min(file.size(), sizeof header));
  }
  return header;
}

std::string writeFile(const fs::path& path, const Bytes& bytes) { return writeOutputs({{path.string(), &bytes}}); }


// Parses a byte count: decimal or 0x-prefixed hexadecimal, 1 up to the limit.
bool parseSize(const std::string& text, std::uint64_t limit, std::uint64_t& size) {
  // A sign has to be refused by hand, because stoull accepts one and would wrap "-1" to a huge
  // unsigned value.
  if (text.empty() || text[0] == '-' || text[0] == '+') {
    return false;
  }
  const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::size_t used = 0;
  try {
    size = std::stoull(isHex ? text.substr(2) : text, &used, isHex ? 16 : 10);
  } catch (const std::exception&) {
    return false;
  }
  // The whole text must have been used up. For "0x10" stoull sees "10" and uses 2 characters,
  // which equals 4 - 2, giving 16; "12k" uses 2 of 3 and is refused. A bare "0x" is read as
  // decimal, uses only the "0" and is refused as well.
  return used == text.size() - (isHex ? 2 : 0) && size >= 1 && size <= limit;
}


// What a load would say of the file: empty when it would be accepted. When
// only the header was read (the file is longer than a load reads), only the
// header is judged.
std::string verdictOf(const Bytes& file, std::uint64_t fileLength) {
  if (fileLength > file.size()) {
    return describeProblem(ambervale::checkImageHeader(headerOf(file), 0xffffffffu), file, fileLength);
  }
  // The length is tested ahead of the full check so that the message can give both the file's
  // length and the limit.
  if (!ambervale::fitsOneLoad(fileLength)) return describeProblem(ImageProblem::kTooLongToLoad, file, fileLength);
  return verifyImage(file);
}

std::string checksumLine(const StateImage& h) {
  switch (ambervale::checksumRecordOf(h)) {
    case ambervale::ChecksumRecord::kAbsent: return "none (written before checksums)";
    case ambervale::ChecksumRecord::kBroken: return "damaged record";
    case ambervale::ChecksumRecord::kPresent: break;
  }
  return "header " + hex(h.checksum[ambervale::kChecksumHeaderWord]) + ", block 1 " +
         hex(h.checksum[ambervale::kChecksumBlock1Word]) + ", block 2 " +
         hex(h.checksum[ambervale::kChecksumBlock2Word]);
}

// Where the state was made, from its origin record.
std::string describeOrigin(const StateImage& h) {
  namespace origin = ambervale::origin;
  // A header without a readable record is no error here; it gives a single "none" line. The model
  // is stored from zero, so model 1 is shown as "1 (2g)".
  origin::OriginFacts facts{};
  if (!origin::readRecord(h.origin, &facts)) return "origin            none (written before origin records)\n";
  char version[8];
  origin::formatSystemVersion(facts.systemVersion, version);
  std::ostringstream text;
  text << "origin            model " << facts.model << " (" << facts.model + 1 << "g), system " << version << " ("
       << hex(static_cast<std::uint32_t>(facts.systemVersion)) << "), game " << facts.gameId << "\n";
  for (std::uint32_t p = 0; p < origin::kPartitionCount; ++p) {
    // The values start at column 18: "partition 2" has 11 characters and gets 7 spaces. A label
    // longer than 18 would wrap the unsigned subtraction.
    const std::string name = "partition " + std::to_string(origin::kRecordedPartitions[p]);
    text << name << std::string(18 - name.size(), ' ') << hex(facts.partitions[p].start) << ", "
         << hex(facts.partitions[p].size) << " bytes\n";
  }
  return text.str();
}

// Prints the header as it stands, without judging it, so it also serves for broken files. The
// longest label passed to field, "savedContinuation", has 17 characters and leaves one space; a
// new label must not exceed 18.
std::string describeFields(const StateImage& h) {
  std::ostringstream text;
  auto field = [&](const char* name, std::uint32_t value) {
    text << name << std::string(18 - std::strlen(name), ' ') << hex(value) << "\n";
  };
  field("magicA", h.magicA);
  field("magicB", h.magicB);
  field("marker", h.marker);
  field("block1Offset", h.block1Offset);
  text << "block1Length      " << hex(h.block1Length) << " (" << h.block1Length << " bytes)\n";
  field("block2Offset", h.block2Offset);
  text << "block2Length      " << hex(h.block2Length) << " (" << h.block2Length << " bytes)\n";
  field("savedArgument", h.savedArgument);
  field("savedReturn", h.savedReturn);
  field("savedContinuation", h.savedContinuation);
  field("savedStack", h.savedStack);
  text << "checksum          " << checksumLine(h) << "\n";
  text << describeOrigin(h);
  const double captured = static_cast<double>(ambervale::kBlock1SourceBytes + ambervale::kBlock2SourceBytes);
  char ratio[64];
  // The lengths are added in 64 bits, because a damaged header can hold two 32-bit values whose
  // sum would wrap. The "36 MiB" is fixed text, while the divisor comes from the block constants,
  // so the two must be changed together.
  std::snprintf(ratio, sizeof ratio, "%.3f of the 36 MiB captured",
                static_cast<double>(std::uint64_t{h.block1Length} + h.block2Length) / captured);
  text << "ratio             " << ratio << "\n";
  return text.str();
}

// Whole: it can be unpacked; the verdict says whether it would load.
std::string statusLine(const std::string& wholeness, const std::string& verdict) {
  // Wholeness outranks the verdict: a file that cannot be unpacked is reported as broken whatever
  // the verdict says.
  std::string status = "valid: it would load";
  if (!wholeness.empty()) {
    status = "broken, it can be neither loaded nor unpacked: " + wholeness;
  } else if (!verdict.empty()) {
    status = "whole, but it would not load: " + verdict;
  }
  return "status            " + status + "\n";
}

}  // namespace

// Reads at most `limit` bytes and sets `length` to the size of the whole file. A caller finds out
// that the file was longer by comparing `length` with bytes.size(); that alone is not an error.
// After a failure neither output should be used.
std::string readFile(const std::string& path, std::uint64_t limit, Bytes& bytes, std::uint64_t& length) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) {
    return path + ": is a folder, not a file";
  }
  // A missing path ends up here too, since its status is not that of a regular file; so do devices
  // and pipes.
  if (!fs::is_regular_file(status)) {
    return path + ": no such file";
  }
  length = fs::file_size(path, error);
  if (error) {
    return path + ": " + error.message();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return path + ": cannot open: " + std::strerror(errno);
  }
  bytes.resize(static_cast<std::size_t>(std::min(length, limit)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes than the size promised, as when the file shrinks while being read, count as an
  // error. An empty file passes, with zero bytes wanted and zero read.
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
    return path + ": read error";
  }
  return {};
}

// For callers that cannot work with a part of a file: the silent cut readFile makes at the limit
// becomes an error here.
std::string readWholeFile(const std::string& path, std::uint64_t limit, const char* what, Bytes& bytes) {
  std::uint64_t length = 0;
  std::string error = readFile(path, limit, bytes, length);
  if (error.empty() && length > limit) {
    error = path + ": " + std::to_string(length) + " bytes, too large for " + what;
  }
  return error;
}

int fail(std::ostream& err, const std::string& message) {
  err << "amberstate: " << message << "\n";
  return 1;
}

// The exit code follows wholeness and not the verdict: a whole file that would not load still
// gives 0, with the reason in its status line.
int commandInfo(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& path = arguments[0];
  Bytes file;
  std::uint64_t length = 0;
  if (std::string error = readFile(path, kLongestWholeFile, file, length); !error.empty()) {
    return fail(err, error);
  }
  // Nothing of a file that is no state is shown as if it were one.
  if (length < sizeof(StateImage) || !looksLikeState(file)) {
    return fail(err, path + ": " + wholenessProblem(file, length));
  }
  // When the file is broken, the load check is skipped and the same text stands for both, as
  // verdictOf would only judge a damaged file again.
  const std::string wholeness = wholenessProblem(file, length);
  const std::string verdict = wholeness.empty() ? verdictOf(file, length) : wholeness;
  out << "file              " << path << " (" << withThousands(length) << " bytes)\n"
      << statusLine(wholeness, verdict) << describeFields(headerOf(file));
  // The report is printed before the failure is returned, so a broken state still shows its header
  // fields.
  if (!wholeness.empty()) {
    return fail(err, path + ": " + wholeness);
  }
  return 0;
}

int commandVerify(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& path = arguments[0];
  const std::string* continuationText = arguments.size() > 1 ? &arguments[1] : nullptr;
  // Stays at the "any" value unless the argument is given. parseSize caps it at UINT32_MAX, so the
  // later cast to 32 bits loses nothing.
  std::uint64_t continuation = ambervale::kAnyContinuation;
  if (continuationText != nullptr &&
      (!parseSize(*continuationText, UINT32_MAX, continuation) || continuation % 4 != 0)) {
    return fail(err, "CONTINUATION must be a word-aligned address such as 0x88054328, not '" + *continuationText +
                         "'");
  }
  Bytes file;
  std::uint64_t length = 0;
  if (std::string error = readFile(path, ambervale::kLongestLoadableFile, file, length); !error.empty()) {
    return fail(err, error);
  }
  // The kind of file is settled before its length, so that an oversized picture is called a
  // picture and not a state too long to load.
  if (length < sizeof(StateImage) || !looksLikeState(file)) {
    return fail(err, path + ": " + wholenessProblem(file, length));
  }
  // readFile stopped at the longest loadable length, so a greater `length` means that the file
  // exceeds what a load takes and that only part of it is in memory.
  if (length > file.size()) {
    return fail(err, path + ": " + describeProblem(ImageProblem::kTooLongToLoad, file, length));
  }
  if (std::string problem = verifyImage(file, static_cast<std::uint32_t>(continuation)); !problem.empty()) {
    return fail(err, path + ": " + problem);
  }
  // verifyImage has already passed, yet a state without a checksum record can pass too; the
  // message keeps the two cases apart.
  const bool stamped = ambervale::checksumRecordOf(headerOf(file)) == ambervale::ChecksumRecord::kPresent;
  out << path << ": valid" << (stamped ? ", checksum matches" : ", no checksum (written before checksums)")
      << (continuationText != nullptr ? ", continuation matches" : "") << "\n";
  return 0;
}

int commandExtract(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& path = arguments[0];
  const std::string& directory = arguments[1];
  Bytes file;
  std::uint64_t length = 0;
  if (std::string error = readFile(path, kLongestWholeFile, file, length); !error.empty()) {
    return fail(err, error);
  }
  Dumps dumps;
  // Expansion comes before the folder is touched, so a broken state leaves no empty folder behind.
  if (std::string problem = expandImage(file, length, dumps); !problem.empty()) {
    return fail(err, path + ": " + problem);
  }
  std::error_code error;
  if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
    return fail(err, directory + ": is a file, not a folder");
  }
  fs::create_directories(directory, error);
  // The outcome is judged by the error code and by the folder being there, because
  // create_directories returns false when the folder already existed.
  if (error || !fs::is_directory(directory, error)) {
    return fail(err, directory + ": cannot create the folder");
  }
  // Both dumps or neither: one without the other is no image.
  if (std::string problem = writeOutputs({{(fs::path(directory) / "main.bin").string(), &dumps.main},
                                          {(fs::path(directory) / "upper.bin").string(), &dumps.upper}});
      !problem.empty()) {
    return fail(err, problem);
  }
  out << "wrote " << (fs::path(directory) / "main.bin").string() << " and "
      << (fs::path(directory) / "upper.bin").string() << "\n";
  // Unpacking needs only a whole file, so one that a load would refuse is still extracted, with a
  // note and exit code 0.
  if (const std::string verdict = verdictOf(file, length); !verdict.empty()) {
    out << "note: the state itself would not load on a console: " << verdict << "\n";
  }
  return 0;
}

int commandPack(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& mainPath = arguments[0];
  const std::string& upperPath = arguments[1];
  const std::string& outPath = arguments[2];
  const std::string* fromPath = arguments.size() > 3 ? &arguments[3] : nullptr;
  StateImage context{};
  if (fromPath != nullptr) {
    Bytes from;
    std::uint64_t length = 0;
    // Only the header of the template is wanted, so the limit is its size, however long the file
    // is.
    if (std::string error = readFile(*fromPath, sizeof(StateImage), from, length); !error.empty()) {
      return fail(err, error);
    }
    // Just the header is in `from`, which is enough for wholenessProblem here: with a short length
    // or wrong magic it returns before it looks at the blocks.
    if (!looksLikeState(from) || length < sizeof(StateImage)) {
      return fail(err, *fromPath + ": " + wholenessProblem(from, length) + ": no saved moment to take");
    }
    context = headerOf(from);
  }
  Dumps dumps;
  // The two arrays go together by index: entry 0 is main memory, entry 1 the upper memory.
  const std::pair<const std::string*, Bytes*> inputs[] = {{&mainPath, &dumps.main}, {&upperPath, &dumps.upper}};
  const std::uint32_t expected[] = {ambervale::kBlock1SourceBytes, ambervale::kBlock2SourceBytes};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t length = 0;
    if (std::string error = readFile(*inputs[i].first, expected[i], *inputs[i].second, length); !error.empty()) {
      return fail(err, error);
    }
    // One comparison catches both directions, since `length` is the true size even when the read
    // stopped at the expected one.
    if (length != expected[i]) {
      return fail(err, "wrong dump size: " + *inputs[i].first + " is " + std::to_string(length) +
                           " bytes, not " + std::to_string(expected[i]));
    }
  }
  Bytes file;
  if (std::string problem = packImage(dumps, file, fromPath != nullptr ? &context : nullptr); !problem.empty()) {
    return fail(err, problem);
  }
  if (std::string problem = writeFile(outPath, file); !problem.empty()) {
    return fail(err, problem);
  }
  out << "wrote " << outPath << " (" << withThousands(file.size()) << " bytes)\n";
  if (fromPath == nullptr) {
    out << "note: it will not load on a console: it holds no saved moment to go on from; give the state file the "
           "dumps came from as TEMPLATE (pack MAIN UPPER OUT TEMPLATE) to take it from there\n";
  } else if (const std::string verdict = verifyImage(file); !verdict.empty()) {
    out << "note: it will not load on a console: " << verdict << "\n";
  }
  return 0;
}

int commandCompress(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& inPath = arguments[0];
  const std::string& outPath = arguments[1];
  Bytes source;
  if (std::string error = readWholeFile(inPath, kMaxRawBytes, "one block", source); !error.empty()) {
    return fail(err, error);
  }
  if (source.empty()) {
    return fail(err, inPath + ": empty: a block holds at least one byte");
  }
  // The compressor is told no output capacity, so the buffer must have the codec's worst-case
  // size, which can exceed the source. It is cut to the real length before writing.
  Bytes block(static_cast<std::size_t>(codec::fastlz_bound(static_cast<int>(source.size()))));
  const int length = codec::fastlz_compress_level(1, source.data(), static_cast<int>(source.size()), block.data());
  if (length <= 0) {
    return fail(err, inPath + ": cannot be compressed");
  }
  block.resize(static_cast<std::size_t>(length));
  if (std::string problem = writeFile(outPath, block); !problem.empty()) {
    return fail(err, problem);
  }
  out << "wrote " << outPath << " (" << block.size() << " bytes from " << source.size() << ")\n";
  return 0;
}

int commandExpand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& inPath = arguments[0];
  const std::string& outPath = arguments[1];
  const std::string& sizeText = arguments[2];
  std::uint64_t size = 0;
  if (!parseSize(sizeText, kMaxRawBytes, size)) {
    return fail(err, "SIZE must be a byte count from 1 to " + std::to_string(kMaxRawBytes) + ", not '" +
                         sizeText + "'");
  }
  Bytes block;
  if (std::string error = readWholeFile(inPath, kMaxRawBytes, "one block", block); !error.empty()) {
    return fail(err, error);
  }
  // This check has to come before the expansion: the decompressor's result is not looked at, so it
  // is what ensures that the block fills exactly `size` bytes.
  if (!codec::fastlz_validate(block.data(), static_cast<int>(block.size()), static_cast<int>(size))) {
    return fail(err, inPath + ": not a block that expands to exactly " + std::to_string(size) + " bytes");
  }
  Bytes expanded(static_cast<std::size_t>(size));
  codec::fastlz_decompress(block.data(), static_cast<int>(block.size()), expanded.data(), static_cast<int>(size));
  if (std::string problem = writeFile(outPath, expanded); !problem.empty()) {
    return fail(err, problem);
  }
  out << "wrote " << outPath << " (" << expanded.size() << " bytes)\n";
  return 0;
}

std::string verifyImage(const Bytes& file, std::uint32_t continuation, const ambervale::ImageGeometry& geometry) {
  // The checker takes a 32-bit length. Without this test a file of 4,294,967,396 bytes would be
  // passed on as one of 100.
  if (file.size() > UINT32_MAX) {
    return ambervale::describeImageProblem(ImageProblem::kTooLongToLoad);
  }
  const ImageProblem problem =
      ambervale::checkStateImage(file.data(), static_cast<std::uint32_t>(file.size()), continuation, geometry);
  return problem == ImageProblem::kNone ? std::string() : describeProblem(problem, file, file.size());
}

std::string expandImage(const Bytes& file, std::uint64_t length, Dumps& dumps) {
  // Everything below relies on this: both blocks lie inside `file` and expand to exactly the sizes
  // assigned, so the decompressor's results need no check. The dumps are left alone when it fails.
  if (std::string problem = wholenessProblem(file, length); !problem.empty()) {
    return problem;
  }
  const StateImage header = headerOf(file);
  dumps.main.assign(ambervale::kBlock1SourceBytes, 0);
  dumps.upper.assign(ambervale::kBlock2SourceBytes, 0);
  codec::fastlz_decompress(file.data() + header.block1Offset, static_cast<int>(header.block1Length),
                           dumps.main.data(), static_cast<int>(dumps.main.size()));
  codec::fastlz_decompress(file.data() + header.block2Offset, static_cast<int>(header.block2Length),
                           dumps.upper.data(), static_cast<int>(dumps.upper.size()));
  return {};
}

std::string packImage(const Dumps& dumps, Bytes& file, const StateImage* context) {
  if (dumps.main.size() != ambervale::kBlock1SourceBytes) {
    return "wrong dump size: main memory is " + std::to_string(dumps.main.size()) + " bytes, not " +
           std::to_string(ambervale::kBlock1SourceBytes);
  }
  if (dumps.upper.size() != ambervale::kBlock2SourceBytes) {
    return "wrong dump size: upper memory is " + std::to_string(dumps.upper.size()) + " bytes, not " +
           std::to_string(ambervale::kBlock2SourceBytes);
  }
  // The snapshot area, zeroed; the blocks go where the snapshot puts them.
  Bytes area(ambervale::kSnapshotAreaBytes, 0);
  // Compresses straight into place, bounded by the room block 1 may take; a result of zero or less
  // means that it did not fit.
  const int block1Length =
      codec::fastlz_compress_bounded(dumps.main.data(), static_cast<int>(dumps.main.size()),
                                     area.data() + ambervale::suspend::kBlock1Offset,
                                     static_cast<int>(ambervale::block1Capacity()));
  if (block1Length <= 0) {
    return "the image would outgrow the snapshot area";
  }
  // Block 2 has no fixed place: its offset follows from the compressed length of block 1, so the
  // blocks must be packed in this order.
  const std::uint32_t block2Offset = ambervale::suspend::block2OffsetFor(static_cast<std::uint32_t>(block1Length));
  // The gap between the blocks is zero, as the snapshot leaves it: the
  // compressor may have left scratch bytes past its block.
  std::memset(area.data() + ambervale::suspend::kBlock1Offset + block1Length, 0,
              block2Offset - ambervale::suspend::kBlock1Offset - static_cast<std::uint32_t>(block1Length));
  // An offset at or past the end of the area is turned into length 0, so no pointer or capacity is
  // worked out beyond the buffer and the failure takes the same path as a block that does not fit.
  const int block2Length =
      block2Offset >= ambervale::kSnapshotAreaBytes
          ? 0
          : codec::fastlz_compress_bounded(dumps.upper.data(), static_cast<int>(dumps.upper.size()),
                                           area.data() + block2Offset,
                                           static_cast<int>(ambervale::block2CapacityFor(block2Offset)));
  if (block2Length <= 0) {
    return "the image would outgrow the snapshot area";
  }
  StateImage header{};
  if (context != nullptr) {
    header = *context;
    // The template's checksums belong to its own blocks and must not survive into this image.
    for (std::uint32_t& w : header.checksum) w = 0;
  }
  // Set after the template is copied, since its offsets and lengths describe other compressed
  // blocks.
  header.magicA = ambervale::suspend::kMagicA;
  header.magicB = ambervale::suspend::kMagicB;
  header.marker = ambervale::suspend::kMarkerSnapshot;
  header.block1Offset = ambervale::suspend::kBlock1Offset;
  header.block1Length = static_cast<std::uint32_t>(block1Length);
  header.block2Offset = block2Offset;
  header.block2Length = static_cast<std::uint32_t>(block2Length);
  std::memcpy(area.data(), &header, sizeof header);
  const std::uint64_t length = static_cast<std::uint64_t>(block2Offset) + static_cast<std::uint32_t>(block2Length);
  if (!ambervale::fitsOneLoad(length)) {
    return "the image would be " + std::to_string(length) + " bytes, longer than the " +
           std::to_string(ambervale::kLongestLoadableFile) + " bytes a load can take";
  }
  area.resize(static_cast<std::size_t>(length));
  // The checksum comes last. The function gets only the header, so the finished header and both
  // blocks must already lie behind it in one buffer; a later change to any of them would make the
  // stamp wrong.
  ambervale::stampChecksum(*reinterpret_cast<StateImage*>(area.data()));
  // `file` is assigned only on success; every earlier return leaves the caller's bytes as they
  // were.
  file = std::move(area);
  return {};
}

// Accepts broken images too: the fields are printed from whatever header bytes exist, and the
// status line after them tells how far to rely on them.
std::string describeImage(const Bytes& file, std::uint64_t fileLength) {
  const std::string wholeness = wholenessProblem(file, fileLength);
  return describeFields(headerOf(file)) +
         statusLine(wholeness, wholeness.empty() ? verdictOf(file, fileLength) : wholeness);
}

}  // namespace amberstate
