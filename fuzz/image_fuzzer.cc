// image_fuzzer: libFuzzer target over everything that reads a disc image.
//
// Each input is taken as the bytes of an image file. It is written to a
// scratch file and then read every way the program reads an image: opened
// whole, through a stream and over the input buffer itself, read cylinder by
// cylinder to one past its last, every track and sector located directly;
// its directory loaded in both modes and every file's blocks fetched; and
// each command's Run path called in-process as the command table would call
// it. The sanitizers catch a read outside a buffer or a leak; the checks
// here catch what they cannot see: extent links that break the chain rule
// (or a chain that repeats an entry or runs past 256 links), a block list
// shorter than its file, an owner outside the directory, a changed image, a
// file written outside the destination folder, a PC path written twice in
// one run, a file counted but not there (or there but not counted), a run
// of GET or DELGET whose exit status differs from what it reported, a
// destination that names one file given more than one, a CHECK report that
// does not hold together or names other problems of a file (of its entries
// or its pieces) than GET does. It also writes: PUT of a few PC files onto
// the image must give them back through GET or refuse with a report,
// leaving nothing; COPY to DSK must keep what CHECK says of the disc, and
// COPY to RAW must name every sector that it could not copy as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "fuzz/check_report.h"
#include "image/disc_image.h"

namespace {

namespace fs = std::filesystem;
using korlix::discbuilder::disc_file;
using korlix::discbuilder::DiscBuilder;
using korlix::discbuilder::DiscFile;
using korlix::discbuilder::numbered_bytes;
using korlix::discbuilder::ScratchDir;
using Bytes = std::vector<std::uint8_t>;
using Handler = void (*)(korlix::ArgVector*, korlix::CommandMode);

constexpr char IMAGE_NAME[] = "image.dsk";
constexpr char FIXED_NAME[] = "fixed.dsk";
constexpr char OUT_NAME[] = "out";
// The PC files PUT puts, and the new images PUT and COPY make: a name
// without an extension, which makes a DSK image, or a RAW dump with -raw.
constexpr char PUT_FOLDER[] = "put";
constexpr char NEW_NAME[] = "new";
// A destination folder that GET must make, with its parent, first.
constexpr char MADE_FOLDER[] = "made/deeper";

// The scratch folder of this process (parallel workers each have their own)
// and the fixed disc that every input is compared with.
struct FuzzState {
  ScratchDir scratch;
  Bytes fixed_bytes;
  std::string image_path;
  std::string fixed_path;
  std::string out_path;
  std::string put_path;
  std::string new_path;
  korlix::fuzz::RunRecords records;
};
FuzzState* state = nullptr;

// A finding that no sanitizer reports: say what broke and stop, so libFuzzer
// keeps the input.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "image_fuzzer: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// The other side of COMP: a sound 40-track disc whose file names are those
// of the seed corpus, so the comparison of file contents has work to do.
Bytes fixed_disc() {
  DiscBuilder disc(40, 1);
  disc.add_file(disc_file("VESTRALO", "COM", numbered_bytes(20000, 1)));
  Bytes text(300, 'T');
  text[200] = 0x1A;
  disc.add_file(disc_file("README", "TXT", text));
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  DiscFile old = disc_file("OLD", "TXT", numbered_bytes(2500, 4));
  old.deleted = true;
  disc.add_file(old);
  return disc.build(korlix::ImageFormat::Dsk);
}

// Where touch_sector copies to; a copy into a global is never optimised away.
std::array<std::uint8_t, korlix::SECTOR_BYTES> sector_copy{};

// Reads all 512 bytes that the reader promises behind a sector pointer, so
// the sanitizer sees any of them that lies outside its buffer. One checked
// copy costs far less than a loop that the coverage hooks instrument.
void touch_sector(const std::uint8_t* sector) {
  if (sector != nullptr) std::memcpy(sector_copy.data(), sector, sector_copy.size());
}

// Every cylinder in order and one past the last (which reads as an invalid
// track), every logical sector of each; then every linear track and sector
// by direct location, one beyond each end as well.
void read_whole_image(korlix::DiscImage* image) {
  const std::int32_t tracks = std::max(korlix::image_tracks(*image), 0);
  for (std::int32_t cylinder = 0; cylinder <= tracks; ++cylinder) {
    korlix::image_read_cylinder(image);
    for (std::int32_t logical = 0; logical < 2 * korlix::SECTORS_PER_TRACK; ++logical) {
      touch_sector(korlix::image_find_sector(image, cylinder, logical));
    }
  }
  const std::int32_t linear_tracks =
      std::clamp(korlix::image_tracks(*image) * korlix::image_sides(*image), 0, korlix::TRACK_SIZE_ENTRIES);
  for (std::int32_t track = -1; track <= linear_tracks; ++track) {
    for (std::int32_t sector = -1; sector <= korlix::SECTORS_PER_TRACK; ++sector) {
      touch_sector(korlix::image_sector_at(image, track, sector));
    }
  }
}

void exercise_reader(const std::uint8_t* data, std::size_t size) {
  for (const bool load_whole : {true, false}) {
    const korlix::DiscImagePtr image(korlix::image_open(state->image_path.c_str(), load_whole));
    if (image) read_whole_image(image.get());
  }
  // Over the input buffer itself: libFuzzer's copy is exactly as long as the
  // input, so a byte read past its end is caught at once.
  const korlix::DiscImagePtr borrowed(korlix::image_open_buffer(data, static_cast<std::int32_t>(size)));
  if (borrowed) read_whole_image(borrowed.get());
}

// The owner of each block of the data area from the files' block lists, one
// file after another: each 2048 bytes of a file, up to its size, claims the
// block that holds them.
std::vector<korlix::FileNumber> owners_by_block_lists(const korlix::Directory* dir) {
  std::vector<korlix::FileNumber> owners(static_cast<std::size_t>(std::max(dir->data_blocks, 0)),
                                          korlix::FileNumber::None);
  for (korlix::FileNumber file{0}; file < korlix::FileNumber{korlix::dir_file_count(dir)}; ++file) {
    const korlix::BlockListPtr list = korlix::dir_block_list(dir, korlix::dir_nth_file(dir, file));
    for (std::int32_t offset = 0; list && offset < list->total_bytes; offset += korlix::BLOCK_BYTES) {
      const std::int32_t block = list->blocks[static_cast<std::size_t>(offset / korlix::BLOCK_BYTES)];
      const auto place = static_cast<std::size_t>(block);
      if (block >= 0 && place < owners.size()) owners[place] = file;
    }
  }
  return owners;
}

// Every file of the directory: its size, extent chain and blocks, each
// block's sectors fetched as GET would fetch them.
void walk_files(const korlix::Directory* dir, korlix::DiscImage* image) {
  const std::int32_t files = korlix::dir_file_count(dir);
  for (korlix::FileNumber n{0}; n < korlix::FileNumber{files}; ++n) {
    const korlix::EntryIndex index = korlix::dir_nth_file(dir, n);
    require(index != korlix::EntryIndex::None, "a file number below the file count has no entry");
    const korlix::DirEntry* entry = korlix::dir_entry(dir, index);
    require(entry != nullptr && entry->ex() == 0, "a file does not start at an extent 0 entry");
    require(korlix::dir_find_name(dir, entry->key()) != korlix::EntryIndex::None,
            "a file cannot be found by its own name");
    const korlix::BlockListPtr list = korlix::dir_block_list(dir, index);
    if (!list) continue;
    require(list->total_bytes == korlix::dir_file_bytes(dir, index),
            "block list size differs from file size");
    // Users index blocks by offset / 2048 up to total_bytes.
    require(std::int64_t{list->block_count} * korlix::BLOCK_BYTES >= list->total_bytes,
            "block list too short for its file");
    require(static_cast<std::size_t>(list->block_count) == list->blocks.size(),
            "block count differs from list");
    for (std::int32_t offset = 0; offset < list->total_bytes; offset += korlix::SECTOR_BYTES) {
      const std::int32_t block = list->blocks[static_cast<std::size_t>(offset / korlix::BLOCK_BYTES)];
      const korlix::TrackSector where = korlix::block_sector(offset, block);
      touch_sector(korlix::image_sector_at(image, where.track, where.sector));
    }
  }
  for (const korlix::FileNumber owner : korlix::dir_owner_map(*dir)) {
    const auto number = static_cast<std::int32_t>(owner);
    require(number >= -1 && number < files, "owner map names a file that is not there");
  }
  require(korlix::dir_owner_map(*dir) == owners_by_block_lists(dir),
          "the owner map differs from the block lists");
}

// The chain rule itself, by a scan: the lowest other entry whose name is
// the same on all 12 bytes (low 7 bits) and whose ex is exactly one higher.
korlix::EntryIndex next_extent_by_scan(const korlix::Directory* dir, korlix::EntryIndex index) {
  const korlix::DirEntry* current = korlix::dir_entry(dir, index);
  for (korlix::EntryIndex other{0}; other < korlix::EntryIndex{dir->entry_count}; ++other) {
    const korlix::DirEntry* candidate = korlix::dir_entry(dir, other);
    if (other == index || candidate->ex() != current->ex() + 1) continue;
    if (korlix::name_equal(current->key(), candidate->key())) return other;
  }
  return korlix::EntryIndex::None;
}

// The first file of a name, by a scan: the lowest extent 0 entry of it.
korlix::EntryIndex first_file_by_scan(const korlix::Directory* dir, korlix::NameKeyView key) {
  for (korlix::EntryIndex index{0}; index < korlix::EntryIndex{dir->entry_count}; ++index) {
    const korlix::DirEntry* entry = korlix::dir_entry(dir, index);
    if (entry->ex() == 0 && korlix::name_equal(entry->key(), key)) return index;
  }
  return korlix::EntryIndex::None;
}

// The links that the directory made as it loaded agree with scans of it:
// every entry's next extent with the chain rule, the files with the extent
// 0 entries in entry order, the first file of each name with the lowest
// one. Every chain ends without repeating an entry, within 256 links.
void check_links(const korlix::Directory* dir) {
  korlix::FileNumber files{0};
  for (korlix::EntryIndex index{0}; index < korlix::EntryIndex{dir->entry_count}; ++index) {
    require(korlix::dir_next_extent(dir, index) == next_extent_by_scan(dir, index),
            "a next extent differs from the chain rule");
    const korlix::DirEntry* entry = korlix::dir_entry(dir, index);
    if (entry->ex() != 0) continue;
    require(korlix::dir_nth_file(dir, files) == index, "the files differ from the extent 0 entries");
    require(korlix::dir_find_same_name(dir, entry->key()) == first_file_by_scan(dir, entry->key()),
            "the first file of a name is not the lowest one");
    ++files;
    std::set<korlix::EntryIndex> visited;
    for (korlix::EntryIndex link = index; link != korlix::EntryIndex::None;
         link = korlix::dir_next_extent(dir, link)) {
      require(visited.insert(link).second, "a chain of extents repeats an entry");
      require(visited.size() <= 256, "a chain of extents has more than 256 links");
    }
  }
  require(files == korlix::FileNumber{korlix::dir_file_count(dir)},
          "the file count differs from the extent 0 entries");
}

void exercise_directory() {
  for (const bool deleted_mode : {false, true}) {
    const korlix::DiscImagePtr image(korlix::image_open(state->image_path.c_str(), true));
    const korlix::DirectoryPtr dir(korlix::dir_load(image.get(), deleted_mode));
    if (!dir) continue;
    check_links(dir.get());
    walk_files(dir.get(), image.get());
  }
}

// Calls a handler in mode Run as the entry point would, with words that a
// handler may edit in place.
void run_command(Handler handler, std::vector<std::string> words) {
  korlix::ArgVector args;
  args.count = static_cast<std::int32_t>(words.size());
  for (std::string& word : words) args.words.push_back(word.data());
  args.words.push_back(nullptr);
  handler(&args, korlix::CommandMode::Run);
}

using Records = std::vector<korlix::fuzz::AnyRecord>;

// The records of one kind among those of a run, in order.
template <class Record>
std::vector<Record> kept(const Records& records) {
  std::vector<Record> found;
  for (const korlix::fuzz::AnyRecord& record : records) {
    if (const Record* kind = std::get_if<Record>(&record)) found.push_back(*kind);
  }
  return found;
}

// Runs a handler from no records; returns those it handed up.
const std::vector<korlix::fuzz::AnyRecord>& run_recorded(Handler handler, std::vector<std::string> words) {
  state->records.records.clear();
  run_command(handler, std::move(words));
  return state->records.records;
}

// GET and DELGET may write only plain files straight into the destination
// folder (into `made` below it when it had to be made), one for each file
// they say they wrote, and nothing else may appear in the scratch folder.
// The folder is emptied for the next run.
void check_and_empty_destination(const std::vector<std::string>& written, const std::string& made) {
  const fs::path root = state->scratch.path();
  std::set<std::string> top;
  for (const auto& item : fs::directory_iterator(root)) top.insert(item.path().filename().string());
  require(top == std::set<std::string>{IMAGE_NAME, FIXED_NAME, OUT_NAME, PUT_FOLDER},
          "a file appeared outside the destination");
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(state->out_path)) {
    const std::string place = fs::relative(item.path(), state->out_path).generic_string();
    if (item.is_directory() && !made.empty() && (made == place || made.rfind(place + "/", 0) == 0)) continue;
    require(item.is_regular_file() && !item.is_symlink(),
            "the destination holds something other than a file");
    require(made.empty() || item.path().parent_path() == fs::path(state->out_path) / made,
            "a file outside the folder that was made");
    ++files;
  }
  require(files == written.size(), "the destination holds other files than those written");
  for (const auto& item : fs::directory_iterator(state->out_path)) fs::remove_all(item.path());
}

// Runs GET or DELGET of every file into `destination`; checks that its
// exit status agrees with its report and what it wrote with what it says.
// Gives the records of the run.
const std::vector<korlix::fuzz::AnyRecord>& extract_into(Handler handler, const char* command,
                                                         const std::string& destination,
                                                         const std::string& made) {
  korlix::reset_run_status();
  const auto& records = run_recorded(handler, {command, state->image_path, "*.*", destination});
  std::vector<std::string> written;
  const char* fault = korlix::fuzz::extract_report_fault(records, korlix::run_failed(), &written);
  require(fault == nullptr, fault);
  check_and_empty_destination(written, made);
  return records;
}

// A destination that names one file takes one match at most: for more, the
// run halts before anything is written.
void check_one_file_destination() {
  const auto& records = extract_into(korlix::cmd_get, "GET", state->out_path + "/one.bin", "");
  std::size_t files = 0;
  bool refused = false;
  for (const korlix::fuzz::AnyRecord& record : records) {
    if (std::holds_alternative<korlix::ExtractStart>(record)) ++files;
    if (const auto* report = std::get_if<korlix::ErrorReport>(&record)) {
      refused = report->message.find("names one file, but more than one file matches") != std::string::npos;
    }
  }
  require(refused ? files == 0 : files <= 1, "a destination that names one file took more than one file");
}

// CHECK writes nothing, its report holds together, and for every file it
// names exactly the problems that GET names, of the entries and of the
// pieces, in GET's order. GET copies to a device, which takes every file
// whatever its name.
void check_agrees_with_get() {
  korlix::reset_run_status();
  const auto checked = run_recorded(korlix::cmd_check, {"CHECK", state->image_path});
  const char* fault = korlix::fuzz::check_report_fault(checked, korlix::run_failed());
  require(fault == nullptr, fault);
  check_and_empty_destination({}, "");
  const auto& got = run_recorded(korlix::cmd_get, {"GET", state->image_path, "*.*", "/dev/null"});
  require(korlix::fuzz::problems_named(checked, true) == korlix::fuzz::problems_named(got, false),
          "CHECK and GET disagree on a problem of a file");
  check_and_empty_destination({}, "");
}

// DRAW of the image to a picture and to a page: each is made, whatever
// the image holds (one that cannot be read is drawn with its report), and
// nothing else appears.
void draw_image() {
  const std::vector<std::string> names = {"picture.svg", "page.html"};
  for (const std::string& name : names) {
    const std::string path = state->out_path + "/" + name;
    const auto summaries = kept<korlix::DrawSummary>(run_recorded(korlix::cmd_draw, {"DRAW", state->image_path, path}));
    require(summaries.size() == 1 && summaries[0].made && fs::is_regular_file(path), "DRAW made no file");
  }
  check_and_empty_destination(names, "");
}

void exercise_commands() {
  const std::string& image = state->image_path;
  draw_image();
  run_command(korlix::cmd_dir, {"DIR", image});
  run_command(korlix::cmd_dir, {"DIR", image, "*.*"});
  run_command(korlix::cmd_deldir, {"DELDIR", image, "*.*"});
  run_command(korlix::cmd_map, {"MAP", image});
  run_command(korlix::cmd_comp, {"COMP", image, image});
  run_command(korlix::cmd_comp, {"COMP", image, state->fixed_path});
  run_command(korlix::cmd_comp, {"COMPARE", state->fixed_path, image});
  for (const std::int32_t text : {0, 1}) {
    korlix::text_mode = text;
    extract_into(korlix::cmd_get, "GET", state->out_path, "");
    extract_into(korlix::cmd_delget, "DELGET", state->out_path + "/", "");
  }
  korlix::text_mode = 0;
  extract_into(korlix::cmd_get, "GET", state->out_path + "/" + MADE_FOLDER + "/", MADE_FOLDER);
  check_one_file_destination();
  check_agrees_with_get();
}

// The PC files that PUT puts: a part record, none at all, and a file of
// two blocks.
const std::vector<std::pair<std::string, Bytes>>& put_files() {
  static const std::vector<std::pair<std::string, Bytes>> files = {
      {"A.COM", numbered_bytes(300, 7)}, {"B.TXT", {}}, {"C.BIN", numbered_bytes(2100, 8)}};
  return files;
}

// Runs a writing command with -raw set or not; true when it left its new
// image. A run that left none must have been refused with a report.
bool make_new_image(Handler handler, std::vector<std::string> words, bool raw, Records& records) {
  korlix::reset_run_status();
  korlix::raw_mode = raw ? 1 : 0;
  records = run_recorded(handler, std::move(words));
  korlix::raw_mode = 0;
  if (fs::exists(state->new_path)) return true;
  require(korlix::run_failed() && !kept<korlix::ErrorReport>(records).empty(),
          "a new image was not made, and no report says why");
  return false;
}

// PUT's files come back from the new image through GET as their bytes
// filled to a whole record with 0x1A (a file without records as an empty
// file).
void check_put_files_read_back() {
  for (const auto& [name, bytes] : put_files()) {
    const std::string got = state->out_path + "/" + name;
    run_recorded(korlix::cmd_get, {"GET", state->new_path, name, got});
    Bytes filled = bytes;
    filled.resize((bytes.size() + 127) / 128 * 128, 0x1A);
    require(fs::exists(got) && korlix::discbuilder::read_bytes(got) == filled, "a file put does not read back");
    fs::remove(got);
  }
}

// A deleted file stays recoverable unless PUT named it as written over:
// every other deleted file DELDIR lists on the image is listed on the new
// one as it was, and no block of it went to a file put.
void check_put_kept_deleted_files(const Records& printed) {
  const std::vector<korlix::PutOverwritten> over = kept<korlix::PutOverwritten>(printed);
  std::set<std::int32_t> blocks_put;
  for (const korlix::FilePut& file : kept<korlix::FilePut>(printed)) blocks_put.insert(file.blocks.begin(), file.blocks.end());
  const std::vector<korlix::DirFile> before = kept<korlix::DirFile>(run_recorded(korlix::cmd_deldir, {"DELDIR", state->image_path}));
  const std::vector<korlix::DirFile> after = kept<korlix::DirFile>(run_recorded(korlix::cmd_deldir, {"DELDIR", state->new_path}));
  for (const korlix::DirFile& file : before) {
    const auto named = [&file](const korlix::PutOverwritten& record) { return record.name == file.name; };
    if (std::any_of(over.begin(), over.end(), named)) continue;
    require(std::find(after.begin(), after.end(), file) != after.end(), "PUT took a deleted file's entry unnamed");
    for (const std::int32_t block : file.blocks) {
      require(blocks_put.count(block) == 0, "PUT took a deleted file's block unnamed");
    }
  }
}

// The input's 64 directory entries as the disc holds them, and the size of
// its data area in blocks; an empty list when its directory does not load.
std::pair<Bytes, std::int32_t> input_directory() {
  const korlix::SinkSilence silence;
  korlix::DiscImagePtr image(korlix::image_open(state->image_path.c_str(), true));
  if (!image) return {};
  korlix::DirectoryPtr dir(korlix::dir_load(image.get(), false));
  if (!dir) return {};
  Bytes raw;
  for (std::int32_t sector = 0; sector * korlix::SECTOR_BYTES < korlix::DIRECTORY_ENTRIES * korlix::DIR_ENTRY_BYTES;
       ++sector) {
    const std::uint8_t* bytes = korlix::image_find_sector(image.get(), korlix::RESERVED_TRACKS, sector);
    raw.insert(raw.end(), bytes, bytes + korlix::SECTOR_BYTES);
  }
  return {raw, dir->data_blocks};
}

// While the input has never-used entries (all 32 bytes 0xE5) and free
// blocks that no deleted entry names in any of its eight slots enough for
// every file put, PUT writes over no deleted file. Counted here from the
// entries' bytes, more strictly than PUT counts its room, so that a run
// this holds for had that room whatever PUT's own count says.
void check_put_used_other_room_first(const Records& printed) {
  if (kept<korlix::PutOverwritten>(printed).empty()) return;
  const auto [raw, data_blocks] = input_directory();
  if (raw.empty()) return;
  std::int32_t never_used = 0;
  std::set<std::int32_t> named;
  for (std::size_t at = 0; at + korlix::DIR_ENTRY_BYTES <= raw.size(); at += korlix::DIR_ENTRY_BYTES) {
    const auto entry = std::span(raw).subspan(at, korlix::DIR_ENTRY_BYTES);
    if (std::all_of(entry.begin(), entry.end(), [](std::uint8_t b) { return b == 0xE5; })) {
      ++never_used;
      continue;
    }
    for (std::size_t slot = 16; slot < korlix::DIR_ENTRY_BYTES; slot += 2) named.insert(entry[slot] | entry[slot + 1] << 8);
  }
  std::int32_t clean_blocks = 0;
  for (std::int32_t block = 1; block < data_blocks; ++block) clean_blocks += named.count(block) == 0 ? 1 : 0;
  std::int32_t entries_put = 0;
  std::int32_t blocks_put = 0;
  for (const korlix::FilePut& file : kept<korlix::FilePut>(printed)) {
    entries_put += static_cast<std::int32_t>(file.entries.size());
    blocks_put += static_cast<std::int32_t>(file.blocks.size());
  }
  require(entries_put > never_used || blocks_put > clean_blocks, "PUT wrote over a deleted file while other room was left");
}

// What CHECK finds on an image, but for the layout it announces: the
// directory sectors, the extents of no file, each file and the count.
struct CheckFindings {
  std::vector<korlix::DirectorySectorFinding> sectors;
  std::vector<korlix::OrphanExtents> orphans;
  std::vector<korlix::CheckedFile> files;
  std::vector<korlix::CheckSummary> summary;
  bool reader_warned = false;  // the reader warned of a track or a sector
  bool failed = false;

  bool same_disc(const CheckFindings& other) const {
    return sectors == other.sectors && orphans == other.orphans && files == other.files &&
           summary == other.summary && failed == other.failed;
  }
};

CheckFindings check_findings_of(const std::string& path) {
  korlix::reset_run_status();
  const Records records = run_recorded(korlix::cmd_check, {"CHECK", path});
  CheckFindings findings;
  findings.sectors = kept<korlix::DirectorySectorFinding>(records);
  findings.orphans = kept<korlix::OrphanExtents>(records);
  findings.files = kept<korlix::CheckedFile>(records);
  findings.summary = kept<korlix::CheckSummary>(records);
  findings.reader_warned = !kept<korlix::ReaderWarning>(records).empty();
  findings.failed = korlix::run_failed();
  return findings;
}

// The linear track and sector of each sector a copy named as not carried
// over as recorded.
std::set<std::pair<std::int32_t, std::int32_t>> named_sectors(const Records& records) {
  std::set<std::pair<std::int32_t, std::int32_t>> named;
  for (const korlix::CopyLoss& loss : kept<korlix::CopyLoss>(records)) named.insert({loss.where.track, loss.where.sector});
  // The reader names a sector it could not find by its cylinder, as a
  // one-sided disc numbers its tracks.
  for (const korlix::ReaderWarning& warning : kept<korlix::ReaderWarning>(records)) {
    if (warning.kind == korlix::ReaderWarningKind::SectorNotFound) named.insert({warning.cylinder, warning.sector});
  }
  return named;
}

// A RAW copy holds every sector of the image as read, 0xE5 where one is
// missing: each sector whose bytes differ from those recorded, or which
// the image records as missing, unreadable or cut short, is named.
void check_raw_copy(const Records& printed) {
  const korlix::DiscImagePtr original(korlix::image_open(state->image_path.c_str(), true));
  const korlix::DiscImagePtr copy(korlix::image_open(state->new_path.c_str(), true));
  require(original && copy, "a RAW copy or its original does not open");
  const std::set<std::pair<std::int32_t, std::int32_t>> named = named_sectors(printed);
  const std::int32_t tracks = korlix::image_tracks(*original) * korlix::image_sides(*original);
  for (std::int32_t track = 0; track < tracks; ++track) {
    for (std::int32_t sector = 0; sector < korlix::SECTORS_PER_TRACK; ++sector) {
      const korlix::SectorLookup lookup = korlix::image_lookup_sector(original.get(), track, sector);
      const std::uint8_t* copied = korlix::image_sector_at(copy.get(), track, sector);
      require(lookup.bytes != nullptr && copied != nullptr, "a sector of a RAW copy or its original is not there");
      const bool changed = lookup.source != korlix::SectorSource::Recorded || lookup.read_error ||
                           !std::equal(copied, copied + korlix::SECTOR_BYTES, lookup.bytes);
      require(!changed || named.count({track, sector}) == 1, "a RAW copy changed a sector without naming it");
    }
  }
}

// True when the image's header declares a geometry that both ways to a
// sector read alike: one or two sides, and tracks enough to hold the
// directory. Reading in order takes any other sides value for one side
// and reads the directory's track whatever the header says, while direct
// reading finds no track outside the declared ones; a copy holds the
// declared tracks alone.
bool declares_a_disc(const std::string& path) {
  const korlix::DiscImagePtr image(korlix::image_open(path.c_str(), true));
  if (!image) return false;
  const std::int32_t sides = korlix::image_sides(*image);
  return (sides == 1 || sides == 2) && korlix::image_tracks(*image) > korlix::RESERVED_TRACKS;
}

// PUT onto the image, then COPY of it into each layout.
void exercise_writers() {
  Records printed;
  if (make_new_image(korlix::cmd_put, {"PUT", state->image_path, state->put_path, state->new_path}, false, printed)) {
    check_put_files_read_back();
    // A copy that named a loss (sectors of the directory's track that are
    // no Einstein sectors, which reading in order took for directory
    // sectors) may lose deleted entries with them; PUT says so and fails.
    if (kept<korlix::CopyLoss>(printed).empty()) check_put_kept_deleted_files(printed);
    check_put_used_other_room_first(printed);
    fs::remove(state->new_path);
  }
  const CheckFindings original = check_findings_of(state->image_path);
  if (make_new_image(korlix::cmd_copy, {"COPY", state->image_path, state->new_path}, false, printed)) {
    // A copy that named nothing lost is the same disc to CHECK, when the
    // reader warned of nothing in the original. A warning ("track 0 is
    // invalid") means that reading in order, as the directory is read,
    // found other bytes than the track-size table places, which is what a
    // copy keeps: the two are one disc only where they agree.
    if (!korlix::run_failed() && !original.reader_warned && declares_a_disc(state->image_path)) {
      require(check_findings_of(state->new_path).same_disc(original),
              "CHECK says other things of a DSK copy than of its original");
    }
    fs::remove(state->new_path);
  }
  if (make_new_image(korlix::cmd_copy, {"COPY", state->image_path, state->new_path}, true, printed)) {
    check_raw_copy(printed);
    fs::remove(state->new_path);
  }
  // MERGE of the image with the fixed disc, both ways round and into each
  // layout: most inputs are refused as another disc, and a merge it makes
  // fails the run exactly when it names a sector that is not sound.
  for (const bool raw : {false, true}) {
    for (const bool image_first : {true, false}) {
      const std::string& first = image_first ? state->image_path : state->fixed_path;
      const std::string& second = image_first ? state->fixed_path : state->image_path;
      if (make_new_image(korlix::cmd_merge, {"MERGE", first, second, state->new_path}, raw, printed)) {
        require(kept<korlix::MergedSector>(printed).empty() == !korlix::run_failed(),
                "a merge's status does not follow the sectors it names");
        fs::remove(state->new_path);
      }
    }
  }
  check_and_empty_destination({}, "");
}

// No command changes an image: both files still hold what was written.
void check_images_unchanged(const std::uint8_t* data, std::size_t size) {
  const Bytes image = korlix::discbuilder::read_bytes(state->image_path);
  require(image.size() == size && std::equal(image.begin(), image.end(), data), "the image file was changed");
  require(korlix::discbuilder::read_bytes(state->fixed_path) == state->fixed_bytes,
          "the fixed disc was changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The program prints everything to standard output; libFuzzer reports on
  // standard error, which stays readable.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  // Released by exit(), which libFuzzer calls at the end of a run; a crash
  // leaves the scratch folder behind, holding the input that caused it.
  static FuzzState fuzz_state;
  state = &fuzz_state;
  state->image_path = (state->scratch / IMAGE_NAME).string();
  state->fixed_path = (state->scratch / FIXED_NAME).string();
  state->out_path = (state->scratch / OUT_NAME).string();
  state->put_path = (state->scratch / PUT_FOLDER).string();
  state->new_path = (state->scratch / NEW_NAME).string();
  fs::create_directory(state->put_path);
  for (const auto& [name, bytes] : put_files()) korlix::discbuilder::write_bytes(fs::path(state->put_path) / name, bytes);

  // Every record is printed as korlix prints it, so the text renderer is
  // fuzzed too, and kept for the checks of GET's and CHECK's runs.
  korlix::sink_install(&state->records);
  state->fixed_bytes = fixed_disc();
  korlix::discbuilder::write_bytes(state->fixed_path, state->fixed_bytes);
  fs::create_directory(state->out_path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file layer takes files below 2 GiB; libFuzzer's inputs are far
  // smaller, but the buffer length is passed as a signed 32-bit value.
  if (size > 64u * 1024u * 1024u) return -1;
  korlix::reset_run_status();
  korlix::text_mode = 0;
  korlix::discbuilder::write_bytes(state->image_path, std::span<const std::uint8_t>(data, size));
  exercise_reader(data, size);
  exercise_directory();
  exercise_commands();
  exercise_writers();
  check_images_unchanged(data, size);
  return 0;
}
