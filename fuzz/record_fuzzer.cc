// record_fuzzer: libFuzzer target over the finding path alone, in memory.
//
// image_fuzzer writes each input to a file and runs every command, some
// eighty inputs a second; this one opens the input's bytes where they lie
// and runs what the commands find with: the reader, the directory in both
// modes, DIR's listing, CHECK's analysis of every file, and the JSON
// renderer over the records. Nothing is written, so it runs thousands of
// inputs a second. Beyond what the sanitizers catch, it checks that the
// JSON line parses back to the object it was made from, with every string
// valid UTF-8, and agrees with the records: the same files with the same
// names, sizes and blocks, and warnings one for one. Every problem CHECK
// finds lies within its file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "commands/disc_check.h"
#include "commands/handler_common.h"
#include "commands/json_renderer.h"
#include "commands/json_text.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace {

using korlix::DirFile;
using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "record_fuzzer: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

// Hands every record to the JSON renderer and keeps the listing's files
// and the count of warnings to compare with what it made.
class Tee final : public korlix::RecordSink {
 public:
  korlix::JsonRenderer json;
  std::vector<DirFile> files;
  std::size_t warnings = 0;

  void take(const korlix::OpenedImage& record) override { json.take(record); }
  void take(const korlix::ImageAnnounced& record) override { json.take(record); }
  void take(const korlix::CreatedImage& record) override { json.take(record); }
  void take(const korlix::ReaderWarning& record) override {
    ++warnings;
    json.take(record);
  }
  void take(const korlix::PieceWarning& record) override {
    ++warnings;
    json.take(record);
  }
  void take(const korlix::ErrorReport& record) override { json.take(record); }
  void take(const korlix::RunEnd& record) override { json.take(record); }
  void take(const DirFile& record) override {
    files.push_back(record);
    json.take(record);
  }
  void take(const korlix::DirSummary& record) override { json.take(record); }
  void take(const korlix::MapBegin& record) override { json.take(record); }
  void take(const korlix::MapRow& record) override { json.take(record); }
  void take(const korlix::MapEnd& record) override { json.take(record); }
  void take(const korlix::CompDifference& record) override { json.take(record); }
  void take(const korlix::CompSectionEnd& record) override { json.take(record); }
  void take(const korlix::DirectorySectorFinding& record) override { json.take(record); }
  void take(const korlix::OrphanExtents& record) override { json.take(record); }
  void take(const korlix::CheckedFile& record) override { json.take(record); }
  void take(const korlix::CheckSummary& record) override { json.take(record); }
  void take(const korlix::ExtractStart& record) override { json.take(record); }
  void take(const korlix::EntryProblem& record) override { json.take(record); }
  void take(const korlix::ExtractEnd& record) override { json.take(record); }
  void take(const korlix::ExtractSummary& record) override { json.take(record); }
  void take(const korlix::ArchiveImage& record) override { json.take(record); }
  void take(const korlix::ArchiveImageEnd& record) override { json.take(record); }
  void take(const korlix::ArchiveSummary& record) override { json.take(record); }
  void take(const korlix::CopyLoss& record) override { json.take(record); }
  void take(const korlix::PutSkipped& record) override { json.take(record); }
  void take(const korlix::FilePut& record) override { json.take(record); }
  void take(const korlix::PutSummary& record) override { json.take(record); }
};

// Every problem of every file lies within the file's bytes, and the table
// of sound sectors changes none of them.
void check_problems(korlix::Directory* dir, korlix::DiscImage* image) {
  const korlix::DiscCheck check = korlix::disc_check_prepare(dir, image);
  korlix::DiscCheck with_table = korlix::disc_check_prepare(dir, image);
  korlix::disc_check_find_sound_sectors(with_table);
  for (korlix::FileNumber file{0}; file < korlix::FileNumber{korlix::dir_file_count(dir)}; ++file) {
    const std::int32_t bytes = korlix::dir_file_bytes(dir, korlix::dir_nth_file(dir, file));
    const std::vector<korlix::FileProblem> problems = korlix::file_problems(check, file);
    require(korlix::file_problems(with_table, file) == problems,
            "the table of sound sectors changed a file's problems");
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

void check_json(const Tee& tee) {
  const std::string line = tee.json.line();
  require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1, "not one line");
  const Json parsed = Json::parse(line);  // throws, and so aborts, on invalid UTF-8
  require(parsed == tee.json.object(), "the line does not parse back to its object");
  require(parsed.at("warnings").size() == tee.warnings, "warnings lost or added");
  // No listing when the image or its directory could not be read.
  const Json files = parsed.contains("files") ? parsed.at("files") : Json::array();
  require(files.size() == tee.files.size(), "files lost or added");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DirFile& record = tee.files[i];
    require(files[i].at("name_hex") == korlix::hex_of(record.name), "a name's bytes differ");
    require(files[i].at("size") == record.bytes, "a size differs");
    require(files[i].at("records") == record.records, "a record count differs");
    require(files[i].at("blocks").get<std::vector<std::int32_t>>() == record.blocks, "blocks differ");
    const std::string name = files[i].at("name");
    require(name.size() <= 8 &&
                name.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUV"
                                       "WXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") == std::string::npos,
            "a name field holds more than printable ASCII");
  }
}

// One listing of the image in one mode, rendered and checked.
void list_and_render(const std::uint8_t* data, std::size_t size, bool deleted_mode) {
  Tee tee;
  const korlix::SinkScope installed(tee);
  korlix::reset_run_status();
  std::string word0 = deleted_mode ? "DELDIR" : "DIR";
  std::string word1 = "fuzz.dsk";
  korlix::ArgVector args;
  args.count = 2;
  args.words = {word0.data(), word1.data(), nullptr};
  tee.json.begin_command(word0.c_str(), &args);
  korlix::DiscImagePtr image(korlix::image_open_buffer(data, static_cast<std::int32_t>(size)));
  if (image != nullptr) {
    korlix::DirectoryPtr dir(korlix::dir_load(image.get(), deleted_mode));
    if (dir != nullptr) {
      korlix::list_matching_files(dir.get(), korlix::search_pattern(nullptr));
      if (!deleted_mode) check_problems(dir.get(), image.get());
    }
  }
  korlix::sink_put(korlix::RunEnd{korlix::run_failed() ? 2 : 0});
  korlix::reset_run_status();
  check_json(tee);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  list_and_render(data, size, false);
  list_and_render(data, size, true);
  return 0;
}
