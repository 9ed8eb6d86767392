// CHECK and GET agree on every file of every damaged disc: CHECK names
// exactly the pieces that GET warns of, in the same order with the same
// track and sector; GET names exactly CHECK's faults of the file's entries,
// in CHECK's words and order; and CHECK calls a file damaged exactly when
// it names a piece or a fault of the file's entries. The discs are the
// fuzzer's seed corpus, damage done here to discs of both sizes and
// directories made at random; both commands run in process.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/arg_vector.h"
#include "base/report.h"
#include "commands/commands.h"
#include "discbuilder/corpus_discs.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/korlix_output.h"
#include "tests/support/printed_by.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

struct HandlerRun {
  std::string output;
  bool failed = false;  // the exit status would be 2
};

// Calls a handler in mode Run as the entry point does, with words that it
// may edit in place.
HandlerRun run_handler(CommandHandler handler, std::vector<std::string> words) {
  ArgVector args;
  args.count = static_cast<std::int32_t>(words.size());
  for (std::string& word : words) args.words.push_back(word.data());
  args.words.push_back(nullptr);
  reset_run_status();
  HandlerRun run;
  run.output = printed_by([&] { handler(&args, CommandMode::Run); });
  run.failed = run_failed();
  return run;
}

// One file of CHECK's report.
struct CheckedFile {
  std::string name;  // as name_print shows it
  std::int32_t size = 0;
  std::string verdict;
  std::vector<std::string> pieces;     // "Track 03, sector 05 is missing from the disc image"
  std::vector<std::string> structure;  // every other line under the file
};

struct CheckReport {
  std::vector<std::string> disc_lines;  // the findings before the files
  std::vector<CheckedFile> files;
  std::string count_line;
};

// A piece line's track, sector and warning as GET words them, after
// checking that its bytes are the piece's: 512 from a multiple of 512, cut
// at the end of the file.
std::string piece_warning(const std::smatch& piece, std::int32_t size) {
  const std::int32_t first = std::stoi(piece[1]);
  const std::int32_t last = std::stoi(piece[2]);
  EXPECT_EQ(first % 512, 0) << piece.str();
  EXPECT_EQ(last, std::min(first + 512, size) - 1) << piece.str();
  return "Track " + piece.str(3);
}

CheckReport parse_check(const std::string& output) {
  static const std::regex file_line(R"(^(.*) ([ \d]{9}) bytes  (OK|DAMAGED|empty)$)");
  static const std::regex piece_line(R"(^   - Bytes (\d+)-(\d+): track (.*)$)");
  CheckReport report;
  for (const std::string& line : output_lines(output)) {
    std::smatch match;
    // A file line first: its name comes from the disc and may begin like
    // any other line, but no other line ends as a file line does.
    if (std::regex_match(line, match, file_line)) {
      report.files.push_back({match[1], std::stoi(match[2]), match[3], {}, {}});
    } else if (line.starts_with("  + ") || line.starts_with(" + Disc image ")) {
      continue;  // the reader's lines, as GET prints them too
    } else if (line.starts_with("   - ")) {
      EXPECT_FALSE(report.files.empty()) << "a detail line before any file: " << line;
      if (report.files.empty()) continue;
      CheckedFile& file = report.files.back();
      if (std::regex_match(line, match, piece_line)) {
        file.pieces.push_back(piece_warning(match, file.size));
      } else {
        file.structure.push_back(line);
      }
    } else if (line.starts_with("   ")) {
      report.count_line = line;
    } else {
      EXPECT_TRUE(report.files.empty()) << "a disc line after the files: " << line;
      report.disc_lines.push_back(line);
    }
  }
  return report;
}

// One file of GET's run into `dest`: its name, its piece warnings, and
// every other line under it in CHECK's words (its "  + " lead made CHECK's
// "   - ").
struct GotFile {
  std::string name;
  std::vector<std::string> warnings;
  std::vector<std::string> structure;
};

std::vector<GotFile> parse_get(const std::string& output, const std::string& dest) {
  const std::string path_part = " (" + dest + ")";
  std::vector<GotFile> files;
  for (const std::string& line : output_lines(output)) {
    if (line.starts_with("Getting: ") && line.ends_with(path_part)) {
      files.push_back({line.substr(9, line.size() - 9 - path_part.size()), {}, {}});
    } else if (!files.empty() && line.starts_with("  + Track ")) {
      files.back().warnings.push_back(line.substr(4));
    } else if (!files.empty() && line.starts_with("  + ")) {
      files.back().structure.push_back("   - " + line.substr(4));
    } else if (!files.empty() && line.starts_with(" + ")) {
      ADD_FAILURE() << "GET could not write a file: " << line;
    }
  }
  return files;
}

// The kinds of line CHECK printed, to show that the discs hold every kind
// of damage.
void note_kinds(const CheckReport& report, std::set<std::string>& kinds) {
  static const char* const KINDS[] = {
      "outside the disc image", "missing from the disc image", "recorded with a read error",
      "is also claimed by",     "beyond the disc's data area", "holds the directory",
      "is missing: extent",     "more than its 8 blocks hold", "has no extent 0",
      "could not be read",
  };
  std::vector<std::string> lines = report.disc_lines;
  for (const CheckedFile& file : report.files) {
    lines.insert(lines.end(), file.pieces.begin(), file.pieces.end());
    lines.insert(lines.end(), file.structure.begin(), file.structure.end());
  }
  for (const std::string& line : lines) {
    for (const char* kind : KINDS) {
      if (line.find(kind) != std::string::npos) kinds.insert(kind);
    }
  }
}

// CHECK's report of one disc against GET's copy of all its files.
void expect_agreement(const CheckReport& report, const std::vector<GotFile>& got, bool check_failed) {
  std::int32_t damaged = 0;
  std::size_t next_got = 0;
  for (const CheckedFile& file : report.files) {
    SCOPED_TRACE(file.name);
    const bool has_lines = !file.pieces.empty() || !file.structure.empty();
    EXPECT_EQ(file.verdict == "DAMAGED", has_lines);
    if (!has_lines) {
      EXPECT_EQ(file.verdict, file.size == 0 ? "empty" : "OK");
    }
    if (file.verdict == "DAMAGED") ++damaged;
    // GET copies every file, one without records as an empty PC file.
    if (file.size == 0) {
      EXPECT_TRUE(file.pieces.empty());
    }
    if (next_got >= got.size()) {
      ADD_FAILURE() << "GET did not copy the file";
      continue;
    }
    EXPECT_EQ(got[next_got].name, file.name);
    EXPECT_EQ(got[next_got].warnings, file.pieces) << "CHECK's pieces differ from GET's warnings";
    EXPECT_EQ(got[next_got].structure, file.structure) << "GET names other faults of the entries than CHECK";
    ++next_got;
  }
  EXPECT_EQ(next_got, got.size()) << "GET copied files that CHECK did not list";
  const auto checked = static_cast<std::int32_t>(report.files.size());
  if (checked == 0) {
    EXPECT_EQ(report.count_line, "   No files found.");
  } else {
    EXPECT_EQ(report.count_line, "   " + std::to_string(checked) + (checked == 1 ? " file" : " files") +
                                     " checked, " + std::to_string(damaged) + " damaged.");
  }
  EXPECT_EQ(check_failed, damaged > 0 || !report.disc_lines.empty());
}

// Discs of both sizes, sound at first: two extents, a small file, a
// read-only one, one without records, one that shares a block and reaches
// past the disc, one in the directory's block, and later extents whose
// chain is broken or whose first extent is gone.
DiscBuilder varied_disc(std::int32_t tracks, std::int32_t sides) {
  DiscBuilder disc(tracks, sides);
  const std::vector<std::int32_t> first_blocks =
      disc.add_file(disc_file("LONG", "COM", numbered_bytes(20000, 1)));
  disc.add_file(disc_file("SHORT", "TXT", numbered_bytes(300, 2)));
  DiscFile locked = disc_file("LOCKED", "SYS", numbered_bytes(3000, 3));
  locked.read_only = true;
  disc.add_file(locked);
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  const DiscFile reach = disc_file("REACH", "DAT", {});
  disc.set_entry(disc.next_free_slot(),
                 make_dir_entry(reach, 0, 48, std::vector{first_blocks[2], 40, 0x2000}));
  const DiscFile home = disc_file("HOME", "DAT", {});
  disc.set_entry(disc.next_free_slot(), make_dir_entry(home, 0, 3, disc.directory_blocks()));
  const DiscFile broken = disc_file("BROKEN", "DAT", {});
  disc.set_entry(disc.next_free_slot(),
                 make_dir_entry(broken, 0, 0x84, std::vector{60, 61, 62, 63, 64, 65, 66, 67}));
  disc.set_entry(disc.next_free_slot(), make_dir_entry(broken, 2, 16, std::vector{68}));
  const DiscFile lost = disc_file("LOST", "DAT", {});
  disc.set_entry(disc.next_free_slot(), make_dir_entry(lost, 3, 16, std::vector{69}));
  return disc;
}

// The varied discs as DSK images damaged one way each: sectors recorded
// with each read error (and with bits that are no error), sectors dropped
// from their tracks, the image cut at many lengths, a track's list out of
// order, and a directory sector lost.
std::vector<CorpusDisc> damaged_varied_discs() {
  struct Status {
    std::uint8_t st1, st2;
  };
  const Status statuses[] = {{0x20, 0x20}, {0x20, 0}, {0, 0x20},   {0x04, 0},
                             {0x01, 0},    {0, 0x01}, {0x80, 0x40}};
  std::vector<CorpusDisc> discs;
  for (const auto& [tracks, sides] : {std::pair{40, 1}, std::pair{80, 2}}) {
    const std::string name = std::to_string(tracks) + "x" + std::to_string(sides);
    const DiscBuilder disc = varied_disc(tracks, sides);
    const Bytes sound = disc.build(ImageFormat::Dsk);
    discs.push_back({name + "-raw", disc.build(ImageFormat::Raw)});
    discs.push_back({name + "-sound", sound});
    // The files lie on the tracks from the first of the data area on.
    const std::int32_t first_data = 2;
    for (std::int32_t k = 0; k < 14; ++k) {
      const Status status = statuses[k % 7];
      Bytes flagged = sound;
      dsk_set_sector_status(flagged, first_data + k % 4, (3 * k) % 10, status.st1, status.st2);
      dsk_set_sector_status(flagged, first_data + 1 + k % 3, (7 * k + 1) % 10, status.st1, status.st2);
      discs.push_back({name + "-status-" + std::to_string(k), flagged});
      Bytes dropped = sound;
      dsk_drop_sector(dropped, first_data + k % 5, (3 * k + 2) % 10);
      discs.push_back({name + "-dropped-" + std::to_string(k), dropped});
      Bytes cut = sound;
      truncate_image(cut, dsk_track_offset(sound, first_data) + static_cast<std::size_t>(k) * 1900);
      discs.push_back({name + "-cut-" + std::to_string(k), cut});
    }
    Bytes shuffled = sound;
    dsk_shuffle_sectors(shuffled, first_data + 1, {9, 3, 1, 0, 2, 8, 7, 6, 5, 4});
    discs.push_back({name + "-shuffled", shuffled});
    Bytes no_directory_sector = sound;
    dsk_drop_sector(no_directory_sector, disc.directory_track(), 0);
    discs.push_back({name + "-directory-sector-dropped", no_directory_sector});
  }
  return discs;
}

// Directories made at random, the same on every run: up to 24 entries of
// four names under two users, with any extent number now and then, record
// counts up to 255 and block numbers anywhere from the directory's to a
// dozen past the data area, so that blocks are shared, chains broken and
// counts too high in every mix, in both layouts and on both sides.
std::vector<CorpusDisc> random_directory_discs() {
  std::mt19937 random(16);
  const auto below = [&](std::uint32_t bound) { return static_cast<std::int32_t>(random() % bound); };
  std::vector<CorpusDisc> discs;
  for (std::int32_t k = 0; k < 120; ++k) {
    const bool two_sides = k % 2 == 1;
    DiscBuilder disc(two_sides ? 80 : 40, two_sides ? 2 : 1);
    const std::uint32_t data_blocks = two_sides ? 390 : 95;
    const std::int32_t entries = 1 + below(24);
    for (std::int32_t slot = 0; slot < entries; ++slot) {
      DiscFile file = disc_file(std::string(1, static_cast<char>('A' + below(4))), "DAT", {});
      file.user = static_cast<std::uint8_t>(below(2));
      const std::int32_t extent = below(3) == 0 ? below(4) : 0;
      const std::int32_t rc = below(8) == 0 ? 129 + below(127) : below(129);
      std::vector<std::int32_t> blocks;
      for (std::int32_t n = 0; n < 8; ++n) blocks.push_back(below(data_blocks + 12));
      disc.set_entry(slot, make_dir_entry(file, extent, rc, blocks));
    }
    const ImageFormat format = k % 4 < 2 ? ImageFormat::Dsk : ImageFormat::Raw;
    discs.push_back({"random-" + std::to_string(k), disc.build(format)});
  }
  return discs;
}

TEST(CheckAndGet, AgreeOnEveryFileOfEveryDamagedDisc) {
  std::vector<CorpusDisc> discs = corpus_discs();
  for (const std::vector<CorpusDisc>& more : {damaged_varied_discs(), random_directory_discs()}) {
    discs.insert(discs.end(), more.begin(), more.end());
  }
  const ScratchDir scratch;
  const std::string image = (scratch / "disc.img").string();
  // A device takes every match in turn, whatever names the disc holds.
  const std::string dest = "/dev/null";
  std::set<std::string> kinds;
  std::size_t loaded = 0;
  for (const CorpusDisc& disc : discs) {
    SCOPED_TRACE(disc.name);
    write_bytes(image, disc.bytes);
    const HandlerRun check = run_handler(cmd_check, {"CHECK", image});
    const HandlerRun get = run_handler(cmd_get, {"GET", image, "*.*", dest});
    if (check.output.starts_with("*** KORLIX HALTED ***")) {
      EXPECT_EQ(get.output, check.output) << "one loaded the image and the other did not";
      continue;
    }
    ++loaded;
    const CheckReport report = parse_check(check.output);
    expect_agreement(report, parse_get(get.output, dest), check.failed);
    note_kinds(report, kinds);
  }
  EXPECT_GT(loaded, discs.size() * 3 / 4);
  EXPECT_EQ(kinds.size(), 10u) << "some kind of damage was on no disc";
}

}  // namespace
}  // namespace korlix::testing
