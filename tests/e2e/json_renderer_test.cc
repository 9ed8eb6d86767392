// -json run as the user runs it: the korlix binary over discs built in
// code and the sample discs, its one line parsed back, and its facts
// compared with the records the same command hands up in process (what the
// text renderer prints). With $KORLIX_JSON_LOG set, every line is also
// appended to that file, so that a CI step can check each against the
// schema in docs/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace {

struct JsonRun {
  Json object;
  std::int32_t status = 0;
};

// Runs korlix -json with `words`: standard output must be one line that
// parses as one object, and nothing else.
JsonRun run_json(std::vector<std::string> words, const fs::path& cwd = {}) {
  words.insert(words.begin(), "-json");
  const RunResult result = run_korlix(words, cwd);
  EXPECT_EQ(result.errors, "");
  EXPECT_FALSE(result.output.empty());
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  if (const char* log = std::getenv("KORLIX_JSON_LOG")) std::ofstream(log, std::ios::app) << result.output;
  JsonRun run;
  run.object = Json::parse(result.output);
  run.status = result.status;
  EXPECT_EQ(run.object.at("format"), "korlix/1");
  EXPECT_EQ(run.object.at("status"), result.status);
  return run;
}

std::string hex_of_name(const RecordName& name) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : name) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// Every regular file of a folder, by name, with its bytes (none when the
// folder is missing).
std::map<std::string, std::vector<std::uint8_t>> folder_files(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    files[item.path().filename().string()] = read_bytes(item.path());
  }
  return files;
}

DiscFile file_of(std::string name, std::string extension, std::size_t length, std::uint8_t user = 0) {
  DiscFile file = disc_file(name, extension, numbered_bytes(length, static_cast<std::uint8_t>(length % 251)));
  file.user = user;
  return file;
}

// A disc of several users, attributes, extents and a deleted file.
void write_mixed_disc(const fs::path& path) {
  DiscBuilder disc;
  disc.add_file(file_of("ALPHA", "COM", 2048));
  DiscFile locked = file_of("SETUP", "DAT", 300);
  locked.read_only = true;
  disc.add_file(locked);
  disc.add_file(file_of("BIG", "BAS", 40000, 3));
  disc.add_file(file_of("EMPTY", "", 0));
  DiscFile gone = file_of("GONE", "TXT", 1000);
  gone.deleted = true;
  disc.add_file(gone);
  disc.write(path, ImageFormat::Dsk);
}

// The files of a listing as records and as JSON are the same, in order.
void expect_same_files(const std::vector<DirFile>& records, const Json& files) {
  ASSERT_EQ(files.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const DirFile& record = records[i];
    const Json& file = files[i];
    EXPECT_EQ(file.at("name_hex"), hex_of_name(record.name));
    EXPECT_EQ(file.at("user"), record.user);
    EXPECT_EQ(file.at("read_only"), record.read_only);
    EXPECT_EQ(file.at("system"), record.system);
    EXPECT_EQ(file.at("extents"), record.extents);
    EXPECT_EQ(file.at("records"), record.records);
    EXPECT_EQ(file.at("size"), record.bytes);
    EXPECT_EQ(file.at("blocks").get<std::vector<std::int32_t>>(), record.blocks);
  }
}

TEST(JsonRenderer, ListingsAndMapsAgreeWithTheRecords) {
  ScratchDir scratch;
  write_mixed_disc(scratch / "mixed.dsk");
  const std::vector<fs::path> images = {scratch / "mixed.dsk", fs::path(KORLIX_SAMPLE_DIR) / "sample.dsk",
                                        fs::path(KORLIX_SAMPLE_DIR) / "damaged.dsk"};
  for (const fs::path& image : images) {
    SCOPED_TRACE(image);
    const std::vector<std::pair<std::string, CommandHandler>> listings = {{"DIR", cmd_dir},
                                                                          {"DELDIR", cmd_deldir}};
    for (const auto& [word, handler] : listings) {
      SCOPED_TRACE(word);
      RecordLog log;
      const bool failed = run_in_process(handler, {word, image.string()});
      const JsonRun run = run_json({word, image.string()});
      EXPECT_EQ(run.status, failed ? 2 : 0);
      EXPECT_EQ(run.object.at("command"), word);
      EXPECT_EQ(run.object.at("image").at("path"), image.string());
      EXPECT_EQ(run.object.at("image").at("layout"), "dsk");
      EXPECT_EQ(run.object.at("image").at("tracks"), 40);
      EXPECT_EQ(run.object.at("image").at("sides"), 1);
      expect_same_files(log.all<DirFile>(), run.object.at("files"));
    }
    RecordLog log;
    run_in_process(cmd_map, {"MAP", image.string()});
    std::vector<Json> owners;
    for (const MapRow& row : log.all<MapRow>()) {
      for (std::int32_t cell = 0; cell < row.count; ++cell) {
        const std::int32_t owner = row.owners[static_cast<std::size_t>(cell)];
        owners.push_back(owner >= 0 ? Json(owner) : Json(nullptr));
      }
    }
    const JsonRun run = run_json({"MAP", image.string()});
    EXPECT_EQ(run.object.at("map").at("blocks"), log.all<MapBegin>().at(0).blocks);
    EXPECT_EQ(run.object.at("map").at("owners"), Json(owners));
  }
}

// CHECK gives each file's verdict and problems, and GET each file taken
// with its path, its problems, its pieces and whether it was written: the
// facts of the records of the same runs, and the same files written.
TEST(JsonRenderer, CheckAndGetGiveEachFileAsTheRecordsSay) {
  ScratchDir scratch;
  const fs::path damaged = fs::path(KORLIX_SAMPLE_DIR) / "damaged.dsk";
  RecordLog check_log;
  const bool check_failed = run_in_process(cmd_check, {"CHECK", damaged.string()});
  const JsonRun check = run_json({"CHECK", damaged.string()});
  EXPECT_EQ(check.status, check_failed ? 2 : 0);
  const std::vector<CheckedFile> checked = check_log.all<CheckedFile>();
  ASSERT_EQ(check.object.at("checked").size(), checked.size());
  std::int32_t damaged_files = 0;
  for (std::size_t n = 0; n < checked.size(); ++n) {
    const Json& file = check.object.at("checked")[n];
    EXPECT_EQ(file.at("name_hex"), hex_of_name(checked[n].name));
    EXPECT_EQ(file.at("size"), checked[n].bytes);
    EXPECT_EQ(file.at("verdict") == "damaged", checked[n].verdict == CheckVerdict::Damaged);
    ASSERT_EQ(file.at("problems").size(), checked[n].problems.size());
    for (std::size_t k = 0; k < checked[n].problems.size(); ++k) {
      EXPECT_EQ(file.at("problems")[k].at("first_byte"), checked[n].problems[k].first_byte);
      EXPECT_EQ(file.at("problems")[k].at("last_byte"), checked[n].problems[k].last_byte);
    }
    if (checked[n].verdict == CheckVerdict::Damaged) ++damaged_files;
  }
  EXPECT_EQ(check.object.at("check").at("damaged"), damaged_files);
  // SETUP.DAT and NOTE.TXT name the block they share, each the other file.
  const Json& setup = check.object.at("checked")[3];
  EXPECT_EQ(setup.at("name"), "SETUP");
  EXPECT_EQ(setup.at("problems")[0].at("kind"), "shared_block");
  EXPECT_EQ(setup.at("problems")[0].at("other").at("name"), "NOTE");

  RecordLog get_log;
  run_in_process(cmd_get, {"GET", damaged.string(), "*.*", "/dev/null"});
  const JsonRun get = run_json({"GET", damaged.string(), "*.*", "out/"}, scratch.path());
  EXPECT_EQ(get.status, 2);
  const std::vector<ExtractStart> starts = get_log.all<ExtractStart>();
  const std::vector<EntryProblem> problems = get_log.all<EntryProblem>();
  ASSERT_EQ(get.object.at("extracted").size(), starts.size());
  std::size_t entry_problems = 0;
  std::size_t pieces = 0;
  for (std::size_t n = 0; n < starts.size(); ++n) {
    const Json& file = get.object.at("extracted")[n];
    EXPECT_EQ(file.at("name_hex"), hex_of_name(starts[n].name));
    EXPECT_EQ(file.at("outcome"), "written");
    EXPECT_EQ(file.at("written"), true);
    std::string path = file.at("path");
    // The Windows build joins the folder and the name with '\'.
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_TRUE(fs::is_regular_file(scratch / path)) << path;
    entry_problems += file.at("problems").size();
    pieces += file.at("pieces").size();
  }
  EXPECT_EQ(entry_problems, problems.size());
  EXPECT_EQ(pieces, get_log.all<PieceWarning>().size());
  EXPECT_EQ(get.object.at("extracted_count"), get_log.all<ExtractSummary>().at(0).written);
}

// NEW, PUT and COPY give the new image, what PUT put and passed over, and
// what COPY could not carry over, as the records of the same runs say.
TEST(JsonRenderer, MakingDiscsGivesTheNewImageAndWhatWentIntoIt) {
  ScratchDir scratch;
  const fs::path sample = fs::path(KORLIX_SAMPLE_DIR) / "sample.dsk";
  const fs::path damaged = fs::path(KORLIX_SAMPLE_DIR) / "damaged.dsk";
  fs::create_directories(scratch / "in" / "sub");
  write_bytes(scratch / "in" / "hello.txt", std::vector<std::uint8_t>(300, 'h'));

  const JsonRun made = run_json({"NEW", "blank.dsk"}, scratch.path());
  EXPECT_EQ(made.status, 0);
  EXPECT_FALSE(made.object.contains("image"));
  EXPECT_EQ(made.object.at("created").at("path"), "blank.dsk");
  EXPECT_EQ(made.object.at("created").at("layout"), "dsk");

  RecordLog put_log;
  run_in_process(cmd_put, {"PUT", sample.string(), (scratch / "in").string(), (scratch / "first.dsk").string()});
  const JsonRun put = run_json({"PUT", sample.string(), "in", "second.dsk"}, scratch.path());
  EXPECT_EQ(put.status, 0);
  const std::vector<FilePut> files = put_log.all<FilePut>();
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(put.object.at("put").size(), 1u);
  EXPECT_EQ(put.object.at("put")[0].at("name"), "HELLO");
  EXPECT_EQ(put.object.at("put")[0].at("length"), 300);
  EXPECT_EQ(put.object.at("put")[0].at("blocks"), Json(files[0].blocks));
  EXPECT_EQ(put.object.at("put")[0].at("entries"), Json(files[0].entries));
  EXPECT_EQ(put.object.at("skipped").size(), 1u);
  EXPECT_EQ(put.object.at("put_count"), 1);

  RecordLog copy_log;
  raw_mode = 1;
  run_in_process(cmd_copy, {"COPY", damaged.string(), (scratch / "first.img").string()});
  raw_mode = 0;
  const JsonRun copy = run_json({"-raw", "COPY", damaged.string(), "second.img"}, scratch.path());
  EXPECT_EQ(copy.status, 2);
  EXPECT_EQ(copy.object.at("created").at("layout"), "raw");
  const std::vector<CopyLoss> losses = copy_log.all<CopyLoss>();
  ASSERT_EQ(copy.object.at("losses").size(), losses.size());
  for (std::size_t n = 0; n < losses.size(); ++n) {
    EXPECT_EQ(copy.object.at("losses")[n].at("track"), losses[n].where.track);
  }
}

TEST(JsonRenderer, ComparisonGivesEachSectionAndDifference) {
  const fs::path samples = KORLIX_SAMPLE_DIR;
  const std::string one = (samples / "sample.dsk").string();
  const std::string two = (samples / "sample2.dsk").string();
  RecordLog log;
  run_in_process(cmd_comp, {"COMP", one, two});
  const JsonRun run = run_json({"COMP", one, two});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.object.at("image2").at("path"), two);
  const Json& sections = run.object.at("comparison");
  const std::vector<CompSectionEnd> ends = log.all<CompSectionEnd>();
  ASSERT_EQ(sections.size(), ends.size());
  std::size_t differences = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sections[i].at("same"), ends[i].compared && ends[i].differences == 0);
    EXPECT_EQ(sections[i].at("compared"), ends[i].compared);
    EXPECT_EQ(sections[i].at("differences").size(), static_cast<std::size_t>(ends[i].differences));
    differences += sections[i].at("differences").size();
  }
  EXPECT_EQ(differences, log.all<CompDifference>().size());
  EXPECT_EQ(
      sections[2].at("differences")[0],
      Json::parse(
          R"({"finding":"only_in_image2","name":"NEWS","ext":"TXT","name_hex":"004e45575320202020545854"})"));
  EXPECT_EQ(
      sections[3].at("differences")[0],
      Json::parse(
          R"({"finding":"bytes","offset":0,"image1":{"track":2,"sector":4},"image2":{"track":2,"sector":4}})"));
}

// Every command prints its one line and the status it gives without
// -json; GET writes the same files. Help stays text.
TEST(JsonRenderer, EveryCommandPrintsOneObjectWithItsStatus) {
  const fs::path samples = KORLIX_SAMPLE_DIR;
  const std::vector<std::vector<std::string>> runs = {
      {"DIR", "sample.dsk"},
      {"DELDIR", "sample.dsk"},
      {"MAP", "damaged.dsk"},
      {"CHECK", "damaged.dsk"},
      {"CHECK", "sample.dsk", "*.COM"},
      {"CHECK", "sample.dsk", "*.XYZ"},
      {"GET", "sample.dsk", "*.*", "out"},
      {"DELGET", "damaged.dsk", "*.*", "out"},
      {"GET", "damaged.dsk", "*.*", "out"},
      {"COMPARE", "sample.dsk", "damaged.dsk"},
      {"DIR", "absent.dsk"},
      {"DIR"},
      {"DIR", "sample.dsk", "*.*", "extra"},
  };
  for (const std::vector<std::string>& words : runs) {
    SCOPED_TRACE(words[0] + " " + (words.size() > 1 ? words[1] : ""));
    ScratchDir text_folder;
    ScratchDir json_folder;
    for (const char* disc : {"sample.dsk", "damaged.dsk"}) {
      fs::copy_file(samples / disc, text_folder / disc);
      fs::copy_file(samples / disc, json_folder / disc);
    }
    const RunResult text = run_korlix(words, text_folder.path());
    const JsonRun run = run_json(words, json_folder.path());
    EXPECT_EQ(run.status, text.status);
    EXPECT_EQ(run.object.at("command"), words[0]);
    EXPECT_EQ(run.object.at("errors").empty(),
              text.output.find("*** KORLIX HALTED ***") == std::string::npos);
    EXPECT_EQ(folder_files(json_folder / "out"), folder_files(text_folder / "out"));
  }
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"-json", "-?"}, {"-json"}, {"-json", "DIR", "-?"}, {"-json", "NOSUCH"}}) {
    const RunResult result = run_korlix(words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.rfind("KORLIX: Einstein Disc Image Manipulator", 0), 0U);
  }
}

// Runs korlix -json over a folder: its lines, each parsed on its own.
std::vector<Json> run_json_lines(std::vector<std::string> words, const fs::path& cwd) {
  words.insert(words.begin(), "-json");
  const RunResult result = run_korlix(words, cwd);
  EXPECT_EQ(result.errors, "");
  if (const char* log = std::getenv("KORLIX_JSON_LOG")) std::ofstream(log, std::ios::app) << result.output;
  std::vector<Json> lines;
  std::istringstream text(result.output);
  for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(result.output.back(), '\n');
  if (!lines.empty()) {
    EXPECT_EQ(lines.back().at("status"), result.status);
  }
  return lines;
}

// Over an archive each image's line is the object of its run alone (run
// here with the path its line shows), printed in the archive's order, and
// the last line sums the archive up with the run's status.
TEST(JsonRenderer, ArchiveGivesEachImageAsAloneThenASummary) {
  ScratchDir scratch;
  const fs::path arc = scratch / "arc";
  fs::create_directories(arc / "sub");
  fs::create_directories(scratch / "none" / "empty");
  write_mixed_disc(arc / "mixed.dsk");
  DiscBuilder disc;
  disc.add_file(file_of("GAME", "COM", 5000));
  disc.add_file(file_of("NOTES", "TXT", 300));
  disc.write(arc / "sub" / "plain.img", ImageFormat::Raw);
  std::vector<std::uint8_t> damaged = disc.build(ImageFormat::Dsk);
  dsk_drop_sector(damaged, 3, 6);
  write_bytes(arc / "damaged.dsk", damaged);
  write_bytes(arc / "garbage.raw",
              std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'd', 'i', 's', 'c'});
  write_bytes(arc / "notes.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
  // The paths as the lines show them, with the platform's separator.
  const std::string slash = korlix_is_windows_build() ? "\\" : "/";
  const std::vector<std::string> order = {"arc" + slash + "damaged.dsk", "arc" + slash + "garbage.raw",
                                          "arc" + slash + "mixed.dsk",
                                          "arc" + slash + "sub" + slash + "plain.img"};
  const std::vector<std::vector<std::string>> runs = {
      {"DIR", "arc"},   {"DELDIR", "arc"},         {"MAP", "arc"},
      {"CHECK", "arc"}, {"CHECK", "arc", "*.COM"}, {"CHECK", "arc", "*.XYZ"},
  };
  for (const std::vector<std::string>& words : runs) {
    SCOPED_TRACE(words[0] + (words.size() > 2 ? " " + words[2] : ""));
    const std::vector<Json> lines = run_json_lines(words, scratch.path());
    ASSERT_EQ(lines.size(), order.size() + 1);
    std::int32_t with_errors = 0;
    bool some_matched = false;
    for (std::size_t n = 0; n < order.size(); ++n) {
      SCOPED_TRACE(order[n]);
      std::vector<std::string> alone = words;
      alone[1] = order[n];
      const JsonRun run = run_json(alone, scratch.path());
      EXPECT_EQ(lines[n], run.object);
      EXPECT_EQ(lines[n].at("image").at("path"), order[n]);
      // CHECK's specification matching nothing on an image does not count
      // it as an image with errors.
      const bool matched_nothing = words.size() > 2 && run.status == 2 && run.object.at("errors").empty() &&
                                   run.object.value("check", Json::object()).value("checked", -1) == 0;
      if (run.status == 2 && !matched_nothing) ++with_errors;
      if (run.status == 0) some_matched = true;
    }
    const RunResult text = run_korlix(words, scratch.path());
    const Json summary = {{"format", "korlix/1"},
                          {"command", words[0]},
                          {"archive", {{"path", "arc"}, {"images", 4}, {"with_errors", with_errors}}},
                          {"status", text.status}};
    EXPECT_EQ(lines.back(), summary);
    EXPECT_EQ(text.status, with_errors > 0 || !some_matched ? 2 : 0);
  }
  // The damaged disc and the file that is no disc fail their lines.
  EXPECT_EQ(run_json_lines({"CHECK", "arc"}, scratch.path())[0].at("status"), 2);
  EXPECT_EQ(run_json_lines({"DIR", "arc"}, scratch.path())[1].at("status"), 2);
  // A folder without an image gives its summary alone; CHECK checked nothing.
  for (const char* command : {"DIR", "CHECK"}) {
    const std::vector<Json> lines = run_json_lines({command, "none/"}, scratch.path());
    const std::int32_t status = std::string(command) == "CHECK" ? 2 : 0;
    const Json summary = {{"format", "korlix/1"},
                          {"command", command},
                          {"archive", {{"path", "none/"}, {"images", 0}, {"with_errors", 0}}},
                          {"status", status}};
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], summary);
  }
}

// A name from a disc may hold any byte, a path any byte but NUL: each
// string comes out valid and exact.
TEST(JsonRenderer, HostileNamesAndPathsGiveValidExactJson) {
  if (korlix_is_windows_build())
    GTEST_SKIP() << "a file name with quotes, a backslash and bytes that are not UTF-8 cannot be made on Windows";
  struct Case {
    std::string name;
    std::string extension;
    std::string shown_name;
    std::string shown_ext;
  };
  const std::vector<Case> cases = {
      {"\x01\x1F"
       "AB",
       "\x7F"
       "X",
       "??AB", "?X"},
      {"\xC1\xC2\xFF", "\xC3", "AB?", "C"},
      {"A\"B", "\\", "A\"B", "\\"},
      {"A B", "  ", "A B", ""},
      {"\x80\xA0", "E\xB2", "?", "E2"},
  };
  ScratchDir scratch;
  DiscBuilder disc;
  for (const Case& item : cases) disc.add_file(disc_file(item.name, item.extension, numbered_bytes(100, 1)));
  const std::string path = "bad\xFF\xC3 \"q\"\\.dsk";
  disc.write(scratch / path, ImageFormat::Dsk);
  const JsonRun run = run_json({"DIR", path}, scratch.path());
  const Json& files = run.object.at("files");
  ASSERT_EQ(files.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(files[i].at("name"), cases[i].shown_name);
    EXPECT_EQ(files[i].at("ext"), cases[i].shown_ext);
  }
  EXPECT_EQ(files[1].at("name_hex"), "00c1c2ff2020202020c32020");
  EXPECT_EQ(run.object.at("image").at("path"), "bad\xEF\xBF\xBD\xEF\xBF\xBD \"q\"\\.dsk");
  EXPECT_EQ(run.object.at("image").at("path_hex"), "626164ffc3202271225c2e64736b");
  // A path that cannot be opened is in the report's message as well.
  const JsonRun absent = run_json({"DIR", "x\xFE.dsk"}, scratch.path());
  EXPECT_EQ(
      absent.object.at("errors"),
      Json::parse(R"([{"class":"File","message":"Cannot open disc image 'x\ufffd.dsk'",)"
                  R"("message_hex":"43616e6e6f74206f70656e206469736320696d616765202778fe2e64736b27"}])"));
}

// GET and DELGET under -json refuse a destination that would take file
// data into the console or a pipe, before the image is opened.
TEST(JsonRenderer, GetRefusesADestinationThatIsNeitherFileNorFolder) {
  ScratchDir scratch;
  fs::copy_file(fs::path(KORLIX_SAMPLE_DIR) / "sample.dsk", scratch / "sample.dsk");
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", scratch / "to_null");
  fs::create_directory(scratch / "folder");
  fs::create_directory_symlink("folder", scratch / "to_folder");
  for (const std::string command : {"GET", "DELGET"}) {
    for (const std::string destination : {"fifo", "/dev/null", "to_null"}) {
      SCOPED_TRACE(command + " " + destination);
      for (const std::string image : {"sample.dsk", "absent.dsk"}) {
        const JsonRun run = run_json({command, image, "*.*", destination}, scratch.path());
        EXPECT_EQ(run.status, 2);
        const std::string message = "Destination '" + destination +
                                    "' is neither a regular file nor a folder; -json cannot write to it";
        EXPECT_EQ(run.object.at("errors"), Json::array({{{"class", "Syntax"}, {"message", message}}}));
        EXPECT_FALSE(run.object.at("image").contains("layout"));
      }
    }
  }
  // A link to a folder is a folder; without -json a device stays allowed.
  EXPECT_EQ(run_json({"GET", "sample.dsk", "HELLO.COM", "to_folder"}, scratch.path()).status, 0);
  EXPECT_TRUE(fs::is_regular_file(scratch / "folder" / "HELLO.COM"));
  EXPECT_EQ(run_korlix({"GET", "sample.dsk", "HELLO.COM", "/dev/null"}, scratch.path()).status, 0);
}

// The option is a toggle like the others, and as the first row of the
// table takes no word that the rows before it would hand it.
TEST(JsonRenderer, OptionTogglesAndTakesOnlyItsOwnWord) {
  const fs::path sample = fs::path(KORLIX_SAMPLE_DIR) / "sample.dsk";
  const RunResult text = run_korlix({"DIR", sample.string()});
  EXPECT_EQ(run_korlix({"-json", "-JSON", "DIR", sample.string()}).output, text.output);
  const RunResult slash = run_korlix({"/Json", "DIR", sample.string()});
  EXPECT_EQ(Json::parse(slash.output).at("files").size(), 6U);
  // "xjson" after -text is the command word, as it always was.
  EXPECT_EQ(run_korlix({"-text", "xjson"}).output.find("{"), std::string::npos);
}

}  // namespace
}  // namespace korlix::testing
