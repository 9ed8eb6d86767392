// DRAW run as the user runs it: every refusal with its exact output, its
// status and nothing left behind; the picture of every sample disc (and
// of the dumps in $KORLIX_DISCS) well-formed, rendered and holding ten
// sector elements per track side; what each sector of the damaged sample
// holds and says; the order of a track's sectors; a two-sided disc; the
// page of a folder in archive order; and the README's picture as the
// build draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/markup_tools.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;


// One sector element of a picture: its data- attributes and the tooltip
// of the group it stands in.
struct DrawnSector {
  std::int32_t track = -1;
  std::int32_t sector = -1;
  std::string state;
  std::string holds;
  std::string tooltip;
};

// The sector elements of an SVG picture, by track and sector, read from
// the groups DRAW writes (a <title>, then the run's <use> elements).
std::map<std::pair<std::int32_t, std::int32_t>, DrawnSector> drawn_sectors(const std::string& svg,
                                                                             std::int32_t* count) {
  static const std::regex group(R"(<g><title>([^<]*)</title>((?:<use [^>]*/>)+)</g>)");
  static const std::regex sector(
      R"re(<use [^>]*data-track="(\d+)" data-sector="(\d+)" data-state="([a-z-]+)" data-holds="([a-z-]+)"/>)re");
  std::map<std::pair<std::int32_t, std::int32_t>, DrawnSector> sectors;
  *count = 0;
  for (auto run = std::sregex_iterator(svg.begin(), svg.end(), group); run != std::sregex_iterator(); ++run) {
    const std::string uses = (*run)[2];
    for (auto use = std::sregex_iterator(uses.begin(), uses.end(), sector); use != std::sregex_iterator(); ++use) {
      DrawnSector drawn{std::stoi((*use)[1]), std::stoi((*use)[2]), (*use)[3], (*use)[4], (*run)[1]};
      sectors[{drawn.track, drawn.sector}] = drawn;
      ++*count;
    }
  }
  return sectors;
}

std::int32_t count_of(const std::string& text, const std::string& piece) {
  std::int32_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

class DrawCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
  const fs::path samples = KORLIX_SAMPLE_DIR;

  // Draws `source` into `name` in the scratch folder; the picture's text.
  std::string draw(const std::string& source, const std::string& name, const std::string& expected_line) {
    const RunResult run = run_korlix({"DRAW", source, name}, scratch.path());
    EXPECT_EQ(run.output, "Drawing: " + source + "\n" + expected_line) << source;
    return read_text(scratch / name);
  }

  static std::string read_text(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
};

// Each refusal: its report, status 2 and the scratch folder as it was.
TEST_F(DrawCommand, RefusalsLeaveNothingBehind) {
  write_bytes(scratch / "taken.svg", std::vector<std::uint8_t>{'x'});
  fs::create_directory(scratch / "empty");
  const std::string sample = (samples / "sample.dsk").string();
  struct Refusal {
    std::vector<std::string> words;
    std::string output;
  };
  const std::vector<Refusal> refusals = {
      {{"DRAW"}, halted("Syntax", "No disc image name supplied")},
      {{"DRAW", sample}, halted("Syntax", "No new file name supplied")},
      {{"DRAW", sample, "picture.png"}, halted("Syntax", "'picture.png' names neither an .svg nor an .html file")},
      {{"DRAW", sample, "picture.svg.txt"},
       halted("Syntax", "'picture.svg.txt' names neither an .svg nor an .html file")},
      {{"DRAW", "empty", "all.SVG"},
       halted("Syntax", "A picture holds one disc: name an .html file to draw the folder 'empty'")},
      {{"DRAW", sample, "taken.svg"}, halted("File", "File 'taken.svg' already exists")},
      {{"DRAW", "empty", "all.html"}, "   No disc images found.\n"},
  };
  const std::set<std::string> before = folder_names(scratch.path());
  for (const Refusal& refusal : refusals) {
    const RunResult run = run_korlix(refusal.words, scratch.path());
    EXPECT_EQ(run.output, refusal.output) << refusal.words.back();
    EXPECT_EQ(run.status, 2) << refusal.words.back();
    EXPECT_EQ(folder_names(scratch.path()), before) << refusal.words.back();
  }
  EXPECT_EQ(read_text(scratch / "taken.svg"), "x");
}

// An option may stand before the command word, as with every command:
// "-json DRAW" and "-text DRAW" name DRAW, though the word after a matched
// option is tried as a later option with its first character dropped
// ("RAW"), and the picture is the one made with the options after it.
TEST_F(DrawCommand, OptionsBeforeTheCommandWordLeaveItACommand) {
  const std::string sample = (samples / "sample.dsk").string();
  const RunResult after = run_korlix({"DRAW", sample, "after.svg", "-text"}, scratch.path());
  const RunResult before = run_korlix({"-text", "DRAW", sample, "before.svg"}, scratch.path());
  EXPECT_EQ(before.status, 0);
  EXPECT_EQ(before.output, "Drawing: " + sample + "\n   Drew 1 image, 0 with errors.\n");
  EXPECT_EQ(read_text(scratch / "before.svg"), read_text(scratch / "after.svg"));
  const RunResult json = run_korlix({"-json", "DRAW", sample, "json.svg"}, scratch.path());
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.output.find("\"command\":\"DRAW\""), std::string::npos) << json.output;
  EXPECT_EQ(read_text(scratch / "json.svg"), read_text(scratch / "after.svg"));
}

// A file that cannot be made is named with the system's reason, and no
// temporary file stays beside it.
TEST_F(DrawCommand, AFileThatCannotBeMadeIsReportedWithItsReason) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "the system's words differ on Windows";
  const std::string sample = (samples / "sample.dsk").string();
  const RunResult run = run_korlix({"DRAW", sample, "missing/picture.svg"}, scratch.path());
  EXPECT_EQ(run.output, "Drawing: " + sample + "\n" +
                            halted("File", "Cannot create file 'missing/picture.svg': No such file or directory"));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(folder_names(scratch.path()).empty());
}

// Every sample disc and dump: well-formed, rendered to a PNG that shows
// something, and ten sector elements per track side, every one of them
// with its attributes.
TEST_F(DrawCommand, EveryDiscDrawsAWellFormedPictureOfEverySector) {
  const std::string missing = missing_markup_tools(false);
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::vector<fs::path> discs;
  std::vector<fs::path> folders = {samples};
  if (const char* dumps = std::getenv("KORLIX_DISCS")) folders.emplace_back(dumps);
  for (const fs::path& folder : folders) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".dsk" || extension == ".img") discs.push_back(entry.path());
    }
  }
  std::sort(discs.begin(), discs.end());
  ASSERT_GE(discs.size(), 5u);
  std::int32_t number = 0;
  for (const fs::path& disc : discs) {
    const fs::path svg = scratch / ("picture" + std::to_string(++number) + ".svg");
    const RunResult run = run_korlix({"DRAW", disc.string(), svg.string()});
    ASSERT_TRUE(fs::exists(svg)) << disc << run.output;
    EXPECT_EQ(xml_check(svg).status, 0) << disc;
    const fs::path png = scratch / ("picture" + std::to_string(number) + ".png");
    EXPECT_EQ(svg_to_png(svg, png).status, 0) << disc;
    EXPECT_EQ(png_blank_reason(png), "") << disc;
    const RunResult geometry = run_korlix({"DRAW", "-json", disc.string(), (scratch / "again.svg").string()});
    fs::remove(scratch / "again.svg");
    const std::smatch found = [&] {
      std::smatch match;
      static const std::regex tracks(R"re("tracks":(\d+),"sides":(\d+))re");
      std::regex_search(geometry.output, match, tracks);
      return match;
    }();
    ASSERT_EQ(found.size(), 3u) << geometry.output;
    std::int32_t elements = 0;
    const auto sectors = drawn_sectors(read_text(svg), &elements);
    const std::int32_t track_sides = std::stoi(found[1]) * std::stoi(found[2]);
    EXPECT_EQ(elements, 10 * track_sides) << disc;
    EXPECT_EQ(static_cast<std::int32_t>(sectors.size()), elements) << disc << ": each sector once";
  }
}

// What each kind of sector of the damaged sample holds, its state and its
// tooltip; the marks over those that are unsound or shared, and the legend.
TEST_F(DrawCommand, TheDamagedSampleShowsEveryKindOfSector) {
  write_bytes(scratch / "damaged.dsk", read_bytes(samples / "damaged.dsk"));
  const std::string svg = draw("damaged.dsk", "damaged.svg", "   Drew 1 image, 1 with errors.\n");
  std::int32_t elements = 0;
  const auto sectors = drawn_sectors(svg, &elements);
  EXPECT_EQ(elements, 400);
  struct Case {
    std::int32_t track;
    std::int32_t sector;
    const char* holds;
    const char* state;
    const char* tooltip;
  };
  const std::vector<Case> cases = {
      {0, 5, "system", "sound", "Track 00, sectors 00-09: system track"},
      {2, 3, "directory", "sound", "Track 02, sectors 00-03: directory, entries 0-63"},
      {2, 4, "file", "sound", "Track 02, sector 04: README.TXT bytes 0-383"},
      {2, 6, "past-end", "sound", "Track 02, sectors 05-07: README.TXT, past its end"},
      {2, 8, "file", "read-error", "Track 02, sector 08: HELLO.COM bytes 0-127, recorded with a read error"},
      {3, 5, "file", "sound", "Track 03, sectors 02-09: STARS.BAS bytes 0-4095"},
      {4, 1, "file", "not-in-image", "Track 04, sector 01: STARS.BAS bytes 4608-5119, missing from the image"},
      {4, 2, "file", "sound", "Track 04, sectors 02-09: STARS.BAS bytes 5120-9215"},
      {7, 6, "shared", "sound", "Track 07, sector 06: shared by SETUP.DAT bytes 0-511 and NOTE.TXT bytes 0-127"},
      {7, 9, "shared", "sound", "Track 07, sector 09: shared by SETUP.DAT, past its end and NOTE.TXT, past its end"},
      {7, 3, "free", "sound", "Track 07, sectors 02-05: free"},
      {39, 9, "free", "sound", "Track 39, sectors 00-09: free"},
  };
  for (const Case& expected : cases) {
    const auto found = sectors.find({expected.track, expected.sector});
    ASSERT_NE(found, sectors.end()) << expected.track << "/" << expected.sector;
    EXPECT_EQ(found->second.holds, expected.holds) << expected.tooltip;
    EXPECT_EQ(found->second.state, expected.state) << expected.tooltip;
    EXPECT_EQ(found->second.tooltip, expected.tooltip);
  }
  // The missing sector is listed last on its track: it passes the head last.
  EXPECT_NE(svg.find(R"(<use href="#r4" class="p9 f2" data-track="4" data-sector="1")"), std::string::npos);
  // One mark per unsound or shared sector, on top, taking no pointer.
  const auto marks = [&](const std::string& mark) {
    const std::regex use("<use href=\"#r\\d+\" class=\"(p\\d )?" + mark + "\"/>");
    return std::distance(std::sregex_iterator(svg.begin(), svg.end(), use), std::sregex_iterator());
  };
  EXPECT_EQ(marks("mr"), 1);
  EXPECT_EQ(marks("mm"), 1);
  EXPECT_EQ(marks("ms"), 4);
  for (const char* legend : {">system tracks<", ">directory<", ">free<", ">shared by two or more files (outlined)<",
                             ">a file past its end (its colour, paler)<", ">recorded with a read error (hatched)<",
                             ">not in the image (cross-hatched)<", ">README.TXT<", ">NOTE.TXT (user 1)<"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
  EXPECT_EQ(svg.find(">beyond the data area<"), std::string::npos) << "a colour the picture does not use";
}

// A two-sided disc is two discs side by side, its tooltips naming cylinder
// and side; the last cylinder lies beyond the data area; a block an entry
// names beyond its records is the file's, past its end.
TEST_F(DrawCommand, ATwoSidedDiscShowsBothSidesAndWhatLiesBeyond) {
  DiscBuilder disc(40, 2);
  DiscFile file = disc_file("LEFTOVER", "DAT", numbered_bytes(128, 3), {6, 9});
  file.records = 1;
  disc.add_file(file);
  disc.write(scratch / "two.dsk", ImageFormat::Dsk);
  const std::string svg = draw("two.dsk", "two.svg", "   Drew 1 image, 0 with errors.\n");
  std::int32_t elements = 0;
  const auto sectors = drawn_sectors(svg, &elements);
  EXPECT_EQ(elements, 800);
  EXPECT_EQ(count_of(svg, ">Side 0<") + count_of(svg, ">Side 1<"), 2);
  // Block 6 starts 24 sectors into the data area (linear track 4, sector 4);
  // block 9, named past the file's one record, 36 in.
  EXPECT_EQ(sectors.at({4, 4}).tooltip, "Track 04 (cylinder 2, side 0), sector 04: LEFTOVER.DAT bytes 0-127");
  EXPECT_EQ(sectors.at({5, 6}).holds, "past-end");
  EXPECT_EQ(sectors.at({5, 6}).tooltip, "Track 05 (cylinder 2, side 1), sectors 06-09: LEFTOVER.DAT, past its end");
  EXPECT_EQ(sectors.at({3, 0}).holds, "system");
  EXPECT_EQ(sectors.at({79, 9}).holds, "beyond-data-area");
  EXPECT_EQ(sectors.at({79, 9}).tooltip, "Track 79 (cylinder 39, side 1), sectors 00-09: beyond the data area");
  EXPECT_EQ(sectors.at({77, 9}).holds, "free");
}

// A DSK track's sectors run in the order its Track-Info lists them; a RAW
// dump's in id order, as its title says.
TEST_F(DrawCommand, SectorsRunInTheOrderTheTrackHoldsThem) {
  DiscBuilder disc;
  std::vector<std::uint8_t> image = disc.build(ImageFormat::Dsk);
  dsk_shuffle_sectors(image, 10, {0, 5, 1, 6, 2, 7, 3, 8, 4, 9});
  write_bytes(scratch / "interleaved.dsk", image);
  const std::string dsk = draw("interleaved.dsk", "interleaved.svg", "   Drew 1 image, 0 with errors.\n");
  EXPECT_NE(dsk.find("sectors in the order each track lists them"), std::string::npos);
  EXPECT_NE(dsk.find("<title>Track 10, sectors 00, 05, 01, 06, 02, 07, 03, 08, 04, 09: free</title>"),
            std::string::npos);
  EXPECT_NE(dsk.find(R"(<use href="#r10" class="p1" data-track="10" data-sector="5")"), std::string::npos);
  disc.write(scratch / "plain.img", ImageFormat::Raw);
  const std::string raw = draw("plain.img", "plain.svg", "   Drew 1 image, 0 with errors.\n");
  EXPECT_NE(raw.find("sectors in id order (a RAW dump records no order)"), std::string::npos);
  EXPECT_NE(raw.find(R"(<use href="#r10" class="p1" data-track="10" data-sector="1")"), std::string::npos);
}

// An image that cannot be read still gets its picture, saying why.
TEST_F(DrawCommand, AnImageThatCannotBeReadIsDrawnWithItsReport) {
  const RunResult run = run_korlix({"DRAW", "none.dsk", "none.svg"}, scratch.path());
  EXPECT_EQ(run.output, "Drawing: none.dsk\n" + halted("File", "Cannot open disc image 'none.dsk'") +
                            "   Drew 1 image, 1 with errors.\n");
  EXPECT_EQ(run.status, 2);
  const std::string svg = read_text(scratch / "none.svg");
  EXPECT_NE(svg.find("Cannot be read: File Error -&gt; "), std::string::npos) << svg;
  EXPECT_EQ(svg.find("data-track"), std::string::npos);
}

// A folder: its images in archive order, one section each, the table
// before them; the exit status counts those with errors.
TEST_F(DrawCommand, APageOfAFolderHoldsItsImagesInArchiveOrder) {
  const RunResult run = run_korlix({"DRAW", samples.string(), (scratch / "samples.html").string()});
  std::string expected;
  // The folder as typed, then the image's place in it, as an archive shows it.
  const std::string separator = korlix_is_windows_build() ? "\\" : "/";
  for (const char* name : {"damaged.dsk", "reread.dsk", "sample.dsk", "sample.img", "sample2.dsk"})
    expected += "Drawing: " + samples.string() + separator + name + "\n";
  EXPECT_EQ(run.output, expected + "   Drew 5 images, 2 with errors.\n");
  EXPECT_EQ(run.status, 2);
  const std::string page = read_text(scratch / "samples.html");
  EXPECT_EQ(count_of(page, "<section id=\"disc"), 5);
  EXPECT_LT(page.find("damaged.dsk</a>"), page.find("reread.dsk</a>"));
  EXPECT_LT(page.find("reread.dsk</a>"), page.find("<section id=\"disc1\">"));
  EXPECT_LT(page.find("<section id=\"disc1\">"), page.find("<section id=\"disc2\">"));
  EXPECT_EQ(count_of(page, "<svg width=\"8"), 5) << "a picture for each";
  EXPECT_EQ(count_of(page, "<td>OLDLIST.TXT</td>"), 5) << "each disc's deleted file";
}

// Over 200 images only those with errors get a picture; the table lists all.
TEST_F(DrawCommand, APageOfMoreThan200ImagesDrawsOnlyThoseWithErrors) {
  const std::vector<std::uint8_t> sound = read_bytes(samples / "sample.dsk");
  fs::create_directory(scratch / "many");
  for (std::int32_t number = 0; number < 201; ++number) write_bytes(scratch / "many" / ("d" + std::to_string(1000 + number) + ".dsk"), sound);
  write_bytes(scratch / "many" / "worn.dsk", read_bytes(samples / "damaged.dsk"));
  const RunResult run = run_korlix({"DRAW", "many", "many.html"}, scratch.path());
  EXPECT_NE(run.output.find("   Drew 202 images, 1 with errors.\n"), std::string::npos);
  const std::string page = read_text(scratch / "many.html");
  EXPECT_NE(page.find("More than 200 images: only those with errors are drawn."), std::string::npos);
  EXPECT_EQ(count_of(page, "<section id=\"disc"), 202);
  EXPECT_EQ(count_of(page, "<svg width=\"8"), 1);
  EXPECT_EQ(count_of(page, "<tr><td><a href=\"#disc"), 202);
}

// Names from the disc and paths that are no UTF-8 never become markup: the
// picture stays well-formed, its texts escaped or replaced.
TEST_F(DrawCommand, NamesAndPathsNeverBecomeMarkup) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "Windows names cannot hold these bytes";
  DiscBuilder disc;
  disc.add_file(disc_file("<SCRIPT>", "&AM", numbered_bytes(100, 1)));
  disc.add_file(disc_file("\"><IMG S", "RC=", numbered_bytes(100, 2)));
  disc.add_file(disc_file("'\x01\xC1Z", "\x7F", numbered_bytes(100, 3)));
  const std::string path = std::string("odd\xFF") + "'name.dsk";
  disc.write(scratch / path, ImageFormat::Dsk);
  const RunResult run = run_korlix({"DRAW", path, "odd.svg"}, scratch.path());
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string svg = read_text(scratch / "odd.svg");
  EXPECT_EQ(xml_check(scratch / "odd.svg").status, 0);
  EXPECT_NE(svg.find("<title>odd\xEF\xBF\xBD&#39;name.dsk</title>"), std::string::npos);
  EXPECT_NE(svg.find(">&lt;SCRIPT&gt;.&amp;AM<"), std::string::npos);
  EXPECT_NE(svg.find(">&quot;&gt;&lt;IMG S.RC=<"), std::string::npos);
  EXPECT_NE(svg.find(">&#39;?AZ.?<"), std::string::npos);
  EXPECT_EQ(svg.find("<SCRIPT"), std::string::npos);
  EXPECT_EQ(svg.find("<IMG"), std::string::npos);
}

// The README's picture is the one the build draws of the damaged sample.
TEST_F(DrawCommand, TheReadmePictureIsTheBuildsOwn) {
  write_bytes(scratch / "damaged.dsk", read_bytes(samples / "damaged.dsk"));
  const std::string svg = draw("damaged.dsk", "damaged.svg", "   Drew 1 image, 1 with errors.\n");
  EXPECT_EQ(svg, read_text(fs::path(KORLIX_SOURCE_DIR) / "docs" / "damaged.svg"))
      << "run: cd build/samples && ../korlix DRAW damaged.dsk ../../docs/damaged.svg";
}

}  // namespace
}  // namespace korlix::testing
