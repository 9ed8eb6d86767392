// record_fuzzer: libFuzzer target over the finding path alone, in memory.
//
// image_fuzzer writes each input to a file and runs every command, some
// eighty inputs a second; this one opens the input's bytes where they lie
// and runs what the commands find with: the reader, the directory, DIR's
// listing, CHECK's analysis of every file, and the JSON renderer over the
// records. Nothing is written, so it runs thousands of
// inputs a second. Beyond what the sanitizers catch, it checks that the
// JSON line parses back to the object it was made from, with every string
// valid UTF-8, and agrees with the records: the same files with the same
// names, sizes and blocks, and warnings one for one. Every problem CHECK
// finds lies within its file's bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "check/disc_check.h"
#include "commands/handler_common.h"
#include "render/json_renderer.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace {

using korlix::DirFile;
using korlix::Json;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "record_fuzzer: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

// What the listing gave of a file, to compare with the JSON; its blocks
// lie in the Tee's one list of blocks, from `first_block`.
struct ListedFile {
  korlix::RecordName name{};
  std::int32_t bytes = 0;
  std::int32_t records = 0;
  std::size_t first_block = 0;
  std::size_t block_count = 0;
};

// The listing's files and the count of warnings, to compare with the JSON.
// One Listing serves every input, cleared with its room kept, so that
// keeping the records allocates nothing once a few inputs have run.
struct Listing {
  std::vector<ListedFile> files;
  std::vector<std::int32_t> blocks;
  std::size_t warnings = 0;

  void clear() {
    files.clear();
    blocks.clear();
    warnings = 0;
  }

  std::span<const std::int32_t> blocks_of(const ListedFile& file) const {
    return std::span<const std::int32_t>(blocks).subspan(file.first_block, file.block_count);
  }
};

// Hands every record to the JSON renderer and keeps the listing. The
// renderer is the input's own: its object goes within the input, as
// libFuzzer's count of allocations against releases expects.
class Tee final : public korlix::RecordSink {
 public:
  korlix::JsonRenderer json;
  Listing& listing;

  explicit Tee(Listing& kept) : listing(kept) { listing.clear(); }

  template <typename Record>
  void render(const Record& record) {
    json.take(record);
  }

  void take(const korlix::OpenedImage& record) override { render(record); }
  void take(const korlix::ImageAnnounced& record) override { render(record); }
  void take(const korlix::CreatedImage& record) override { render(record); }
  void take(const korlix::ReaderWarning& record) override {
    ++listing.warnings;
    render(record);
  }
  void take(const korlix::PieceWarning& record) override {
    ++listing.warnings;
    render(record);
  }
  void take(const korlix::ErrorReport& record) override { render(record); }
  void take(const korlix::RunEnd& record) override { render(record); }
  void take(const DirFile& record) override {
    listing.files.push_back(
        {record.name, record.bytes, record.records, listing.blocks.size(), record.blocks.size()});
    listing.blocks.insert(listing.blocks.end(), record.blocks.begin(), record.blocks.end());
    render(record);
  }
  void take(const korlix::DirSummary& record) override { render(record); }
  void take(const korlix::MapBegin& record) override { render(record); }
  void take(const korlix::MapRow& record) override { render(record); }
  void take(const korlix::MapEnd& record) override { render(record); }
  void take(const korlix::CompDifference& record) override { render(record); }
  void take(const korlix::CompSectionEnd& record) override { render(record); }
  void take(const korlix::DirectorySectorFinding& record) override { render(record); }
  void take(const korlix::OrphanExtents& record) override { render(record); }
  void take(const korlix::CheckedFile& record) override { render(record); }
  void take(const korlix::CheckSummary& record) override { render(record); }
  void take(const korlix::ExtractStart& record) override { render(record); }
  void take(const korlix::EntryProblem& record) override { render(record); }
  void take(const korlix::ExtractEnd& record) override { render(record); }
  void take(const korlix::ExtractSummary& record) override { render(record); }
  void take(const korlix::ArchiveImage& record) override { render(record); }
  void take(const korlix::ArchiveImageEnd& record) override { render(record); }
  void take(const korlix::ArchiveSummary& record) override { render(record); }
  void take(const korlix::CopyLoss& record) override { render(record); }
  void take(const korlix::PutSkipped& record) override { render(record); }
  void take(const korlix::PutOverwritten& record) override { render(record); }
  void take(const korlix::FilePut& record) override { render(record); }
  void take(const korlix::PutSummary& record) override { render(record); }
  void take(const korlix::ImageMade& record) override { render(record); }
  void take(const korlix::MergeRead& record) override { render(record); }
  void take(const korlix::MergeDuplicate& record) override { render(record); }
  void take(const korlix::MergedSector& record) override { render(record); }
  void take(const korlix::MergeSummary& record) override { render(record); }
  void take(const korlix::MergedFile& record) override { render(record); }
  void take(const korlix::ReadDirectoryOnly& record) override { render(record); }
  void take(const korlix::ReadAgain& record) override { render(record); }
  // DRAW's records.
  void take(const korlix::DrawImage& record) override { render(record); }
  void take(const korlix::DrawnImage& record) override { render(record); }
  void take(const korlix::DrawSummary& record) override { render(record); }
};

// Every problem of every file lies within the file's bytes. `check` has
// CHECK's table of sound sectors, as CHECK makes it; when `against_lookups`,
// each file's problems are also found again with no table, every piece
// looked up, and must be the same: the table lets a sound piece go without
// a lookup and changes nothing else.
void check_problems(const korlix::DiscCheck& check, bool against_lookups) {
  const korlix::Directory* dir = check.dir;
  // Kept from input to input with their room, as CHECK keeps its own.
  static korlix::DiscCheck looked_up;
  static std::vector<korlix::FileProblem> problems;
  static std::vector<korlix::FileProblem> problems_looked_up;
  if (against_lookups) korlix::disc_check_prepare_into(looked_up, dir, check.image);
  for (korlix::FileNumber file{0}; file < korlix::FileNumber{korlix::dir_file_count(dir)}; ++file) {
    const std::int32_t bytes = korlix::dir_file_bytes(dir, korlix::dir_nth_file(dir, file));
    korlix::file_problems_into(check, file, problems);
    if (against_lookups) {
      korlix::file_problems_into(looked_up, file, problems_looked_up);
      require(problems_looked_up == problems, "the table of sound sectors changed a file's problems");
    }
    require(std::is_sorted(problems.begin(), problems.end(),
                           [](const korlix::FileProblem& a, const korlix::FileProblem& b) {
                             return a.first_byte < b.first_byte;
                           }),
            "a file's problems are not in the order of their bytes");
    for (const korlix::FileProblem& problem : problems) {
      // An extent's problem is told at one byte, where the extent starts
      // or where the chain ends; the others span the bytes they affect.
      const bool at_one_byte = problem.kind == korlix::FileProblemKind::OverfullExtent ||
                               problem.kind == korlix::FileProblemKind::MissingExtent;
      if (at_one_byte) {
        require(problem.first_byte >= 0 && problem.first_byte <= bytes,
                "an extent's problem lies past its file");
      } else {
        require(
            problem.first_byte >= 0 && problem.first_byte <= problem.last_byte && problem.last_byte < bytes,
            "a problem's bytes lie outside its file");
      }
    }
  }
}

// What GET would write of each listed file, walked as it copies (a sector
// at a time through the file's block list, up to its size) without reading
// a sector or writing a byte: the bytes add up to the listed size, from the
// listed blocks in their order.
void check_get(const korlix::DiscCheck& check, const Listing& listing) {
  require(listing.files.size() == static_cast<std::size_t>(korlix::dir_file_count(check.dir)),
          "the listing and the directory count different files");
  for (std::size_t file = 0; file < listing.files.size(); ++file) {
    const korlix::FileBlocks list = korlix::table_file_blocks(check.lists, static_cast<korlix::FileNumber>(file));
    const ListedFile& listed = listing.files[file];
    const std::span<const std::int32_t> listed_blocks = listing.blocks_of(listed);
    // A file without records has no list in the table.
    if (list.total_bytes == 0 && list.blocks.empty()) {
      require(listed.bytes == 0 && listed_blocks.empty(), "a file with bytes has no block list");
      continue;
    }
    require(list.total_bytes == listed.bytes, "GET would copy another size");
    std::int32_t offset = 0;
    std::size_t slot = 0;
    while (offset < list.total_bytes) {
      slot = static_cast<std::size_t>(offset / korlix::BLOCK_BYTES);
      require(slot < list.blocks.size() && slot < listed_blocks.size() &&
                  list.blocks[slot] == listed_blocks[slot],
              "GET would copy from another block");
      offset += std::min(korlix::SECTOR_BYTES, list.total_bytes - offset);
    }
    require(offset == listed.bytes, "GET would copy fewer bytes than the size");
  }
}

// Whether `hex` is the name's bytes in hex, two lower-case digits each.
bool same_hex(std::string_view hex, const korlix::RecordName& name) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  if (hex.size() != name.size() * 2) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (hex[2 * i] != DIGITS[name[i] >> 4] || hex[2 * i + 1] != DIGITS[name[i] & 0x0F]) return false;
  }
  return true;
}

// The keys of a file's object, in the order the renderer gives them.
enum FileKey : std::size_t { NAME, EXT, NAME_HEX, USER, READ_ONLY, SYSTEM, EXTENTS, RECORDS, SIZE, BLOCKS, FILE_KEYS };
constexpr std::array<std::string_view, FILE_KEYS> FILE_KEY_NAMES = {
    "name", "ext", "name_hex", "user", "read_only", "system", "extents", "records", "size", "blocks"};

// The value of key `key` of a file's object, which holds its keys in
// their order: one comparison of the key at its place, where looking it up
// would compare it with each key before it (every comparison of bytes is
// one more libFuzzer records).
const Json& file_value(const Json& file, FileKey key) {
  const Json::object_t& keys = file.get_ref<const Json::object_t&>();
  require(keys.size() == FILE_KEYS, "a file's keys differ");
  const auto& [name, value] = *(keys.begin() + static_cast<std::ptrdiff_t>(key));
  require(std::string_view(name) == FILE_KEY_NAMES[key], "a file's keys differ");
  return value;
}

// The object agrees with the records it was made from.
void check_object(const Tee& tee) {
  const Json& object = tee.json.object();
  const Listing& listing = tee.listing;
  require(object.at("warnings").size() == listing.warnings, "warnings lost or added");
  // No listing when the image or its directory could not be read.
  static const Json no_files = Json::array();
  const auto listed = object.find("files");
  const Json& files = listed != object.end() ? *listed : no_files;
  require(files.size() == listing.files.size(), "files lost or added");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ListedFile& record = listing.files[i];
    const Json& file = files[i];
    require(same_hex(file_value(file, NAME_HEX).get_ref<const korlix::JsonString&>(), record.name),
            "a name's bytes differ");
    require(file_value(file, SIZE) == record.bytes, "a size differs");
    require(file_value(file, RECORDS) == record.records, "a record count differs");
    const Json& blocks = file_value(file, BLOCKS);
    const std::span<const std::int32_t> listed_blocks = listing.blocks_of(record);
    require(blocks.size() == listed_blocks.size() &&
                std::equal(listed_blocks.begin(), listed_blocks.end(), blocks.begin()),
            "blocks differ");
    const korlix::JsonString& name = file_value(file, NAME).get_ref<const korlix::JsonString&>();
    require(name.size() <= 8 &&
                name.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUV"
                                       "WXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") == std::string::npos,
            "a name field holds more than printable ASCII");
  }
}

// The line is one line and parses back to the object it was made from.
void check_line(const Tee& tee) {
  const std::string line = tee.json.line();
  require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1, "not one line");
  const Json parsed = Json::parse(line);  // throws, and so aborts, on invalid UTF-8
  require(parsed == tee.json.object(), "the line does not parse back to its object");
}

// Some checks cost more than all the rest of an input under the
// sanitizers, and say little more of one input than of the next once the
// object agrees with the records: dumping the line and parsing it back
// (every string in the object was made valid UTF-8 on the way in),
// finding every file's problems again with every piece looked up, and the
// deleted files (the directory loaded again, in the other mode, and
// rendered). Those are made for the first input of a run, which is the
// one a finding is replayed as, and for one input in every LINE_SAMPLE
// after it.
constexpr std::uint32_t LINE_SAMPLE = 32;
std::uint32_t inputs_run = 0;

// One listing of the image in one mode, rendered and checked; with
// `sampled` the costly checks above as well. The live files are also
// checked as CHECK and GET see them.
// `image` is opened over the input unless the other mode's run has opened
// it: opening says nothing unless it fails, and the directory is loaded
// from the first cylinder again, so both runs hand the records they would
// hand over an image of their own. A failed open is made again, so that
// each run has its report.
void list_and_render(const std::uint8_t* data, std::size_t size, korlix::DiscImagePtr& image, bool deleted_mode,
                     bool sampled) {
  static Listing listing;
  Tee tee(listing);
  const korlix::SinkScope installed(tee);
  korlix::reset_run_status();
  std::string word0 = deleted_mode ? "DELDIR" : "DIR";
  std::string word1 = "fuzz.dsk";
  korlix::ArgVector args;
  args.count = 2;
  args.words = {word0.data(), word1.data(), nullptr};
  tee.json.begin_command(word0.c_str(), korlix::ReportedImages::FirstWord, &args);
  if (image == nullptr) image.reset(korlix::image_open_buffer(data, static_cast<std::int32_t>(size)));
  if (image != nullptr) {
    korlix::DirectoryPtr dir(korlix::dir_load(image.get(), deleted_mode));
    if (dir != nullptr) {
      korlix::list_matching_files(dir.get(), korlix::search_pattern(nullptr));
      if (!deleted_mode) {
        static korlix::DiscCheck check;  // its arrays keep their room, as CHECK's do
        korlix::disc_check_prepare_into(check, dir.get(), image.get());
        korlix::disc_check_find_sound_sectors(check);
        check_problems(check, sampled);
        check_get(check, listing);
      }
    }
  }
  korlix::sink_put(korlix::RunEnd{korlix::run_failed() ? 2 : 0});
  korlix::reset_run_status();
  check_object(tee);
  if (sampled) check_line(tee);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const bool sampled = inputs_run % LINE_SAMPLE == 0;
  korlix::DiscImagePtr image;
  list_and_render(data, size, image, false, sampled);
  if (sampled) list_and_render(data, size, image, true, sampled);
  ++inputs_run;
  return 0;
}
