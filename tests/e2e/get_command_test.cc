// GET and DELGET, run through the built binary over discs made in code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/case_labels.h"
#include "tests/support/folder_names.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t BLANK = 0xE5;
constexpr std::uint8_t EOF_MARK = 0x1A;

// Printable text without an end-of-file mark.
Bytes text_bytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
  return bytes;
}

// What the disc holds for a file: its contents, then blank filler up to the
// recorded size.
Bytes recorded(Bytes contents, std::size_t size) {
  contents.resize(size, BLANK);
  return contents;
}

// Why a test that reads the paths GET prints holds on POSIX systems only.
const char* const JOINED_WITH_SLASH =
    "expects '/' between the folder and the name; Windows joins them with '\\'";

class GetCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;

  fs::path put_disc(const DiscBuilder& disc, const std::string& name = "disc.dsk",
                    ImageFormat format = ImageFormat::Dsk) {
    return disc.write(scratch / name, format);
  }
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }
};

// Three files: two extents, a short name, a blank extension.
DiscBuilder three_file_disc() {
  DiscBuilder disc;
  disc.add_file(disc_file("VESTRALO", "COM", numbered_bytes(20000, 1)));
  disc.add_file(disc_file("README", "TXT", text_bytes(100)));
  disc.add_file(disc_file("NOTES", "", numbered_bytes(300, 9)));
  return disc;
}

TEST_F(GetCommand, CopiesEveryMatchToItsOwnNameAtItsRecordedSize) {
  if (korlix_is_windows_build())
    GTEST_SKIP() << "reads back \"NOTES.\", and Windows drops the trailing dot of a file name";
  put_disc(three_file_disc());
  const RunResult result = run({"GET", "disc.dsk", "*.*"});
  EXPECT_EQ(result.output,
            "Getting:  VESTRALO.COM (VESTRALO.COM)\n"
            "Getting:  README  .TXT (README.TXT)\n"
            "Getting:  NOTES   .    (NOTES.)\n"
            "   Extracted 3 files.\n");
  EXPECT_EQ(result.status, 0);
  // 20000 bytes are 157 records: a full extent of 128 and one of 29.
  EXPECT_EQ(read_bytes(scratch / "VESTRALO.COM"), recorded(numbered_bytes(20000, 1), 157 * 128));
  EXPECT_EQ(read_bytes(scratch / "README.TXT"), recorded(text_bytes(100), 128));
  EXPECT_EQ(read_bytes(scratch / "NOTES."), recorded(numbered_bytes(300, 9), 384));
}

TEST_F(GetCommand, PatternSelectsFilesOfEveryUser) {
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", text_bytes(10)));
  DiscFile other_user = disc_file("B", "COM", text_bytes(20));
  other_user.user = 3;
  disc.add_file(other_user);
  disc.add_file(disc_file("C", "TXT", text_bytes(30)));
  put_disc(disc);
  const RunResult result = run({"GET", "disc.dsk", "1:*.com"});
  EXPECT_EQ(result.output,
            "Getting:  A       .COM (A.COM)\n"
            "Getting:  B       .COM (B.COM)\n"
            "   Extracted 2 files.\n");
  EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"disc.dsk", "A.COM", "B.COM"}));
}

TEST_F(GetCommand, WritesIntoAFolderWhateverItsTrailingSeparator) {
  if (korlix_is_windows_build()) GTEST_SKIP() << JOINED_WITH_SLASH;
  DiscBuilder disc;
  disc.add_file(disc_file("VESTRALO", "COM", numbered_bytes(700, 3)));
  disc.add_file(disc_file("OTHER", "TXT", text_bytes(50)));
  put_disc(disc);
  fs::create_directory(scratch / "subdir");
  struct Case {
    const char* destination;
    const char* printed_path;
  };
  const Case cases[] = {
      {"subdir", "subdir/VESTRALO.COM"},
      {"subdir/", "subdir/VESTRALO.COM"},
      {"subdir\\", "subdir/VESTRALO.COM"},
      {"subdir//", "subdir//VESTRALO.COM"},  // only one separator is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    fs::remove(scratch / "subdir" / "VESTRALO.COM");
    const RunResult result = run({"GET", "disc.dsk", "*.com", c.destination});
    EXPECT_EQ(result.output, std::string("Getting:  VESTRALO.COM (") + c.printed_path + ")\n   Extracted 1 file.\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(scratch / "subdir" / "VESTRALO.COM"), recorded(numbered_bytes(700, 3), 768));
    EXPECT_EQ(folder_names(scratch / "subdir"), std::set<std::string>{"VESTRALO.COM"});
  }
}

// A destination that names one file (a regular file, a link to one, or a
// name that does not exist yet) takes one match: for more, each would
// replace the one before and only the last would be kept, so nothing is
// written at all. A device takes every match in turn.
TEST_F(GetCommand, DestinationNamingOneFileTakesOneMatchOnly) {
  DiscBuilder disc = three_file_disc();
  for (const std::uint8_t version : {1, 2}) {
    DiscFile old = disc_file("OLD", "TXT", numbered_bytes(300, version));
    old.deleted = true;
    disc.add_file(old);
  }
  const Bytes old_bytes = numbered_bytes(10, 7);
  const Bytes readme = recorded(text_bytes(100), 128);
  using Files = std::map<std::string, Bytes>;
  const std::string many = "names one file, but more than one file matches";
  struct Case {
    const char* label;
    std::vector<std::string> words;
    std::string expected;
    Files after;  // the regular files of the folder after the run, but the image
    bool posix_only = false;
  };
  const Case cases[] = {
      {"a new name, one match", {"GET", "disc.dsk", "readme.txt", "new.bin"},
       "Getting:  README  .TXT (new.bin)\n   Extracted 1 file.\n", {{"new.bin", readme}, {"old.bin", old_bytes}}},
      {"a new name, several", {"GET", "disc.dsk", "*.*", "new.bin"},
       halted("Syntax", "Destination 'new.bin' " + many), {{"old.bin", old_bytes}}},
      {"a new name, no match", {"GET", "disc.dsk", "*.bas", "new.bin"}, "   No files found.\n",
       {{"old.bin", old_bytes}}},
      {"an existing file, one match", {"GET", "disc.dsk", "readme.txt", "old.bin"},
       "Getting:  README  .TXT (old.bin)\n   Extracted 1 file.\n", {{"old.bin", readme}}},
      {"an existing file, several", {"DELGET", "disc.dsk", "*.*", "old.bin"},
       halted("Syntax", "Destination 'old.bin' " + many), {{"old.bin", old_bytes}}},
      {"a link to a file, one match", {"GET", "disc.dsk", "readme.txt", "link.bin"},
       "Getting:  README  .TXT (link.bin)\n   Extracted 1 file.\n", {{"old.bin", readme}}, true},
      {"a link to a file, several", {"GET", "disc.dsk", "*.*", "link.bin"},
       halted("Syntax", "Destination 'link.bin' " + many), {{"old.bin", old_bytes}}, true},
      {"a link to nothing, several", {"GET", "disc.dsk", "*.*", "dangling.bin"},
       halted("Syntax", "Destination 'dangling.bin' " + many), {{"old.bin", old_bytes}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.posix_only && korlix_is_windows_build()) continue;
    const ScratchDir work;
    disc.write(work / "disc.dsk", ImageFormat::Dsk);
    write_bytes(work / "old.bin", old_bytes);
    if (c.posix_only) {
      fs::create_symlink("old.bin", work / "link.bin");
      fs::create_symlink("absent.bin", work / "dangling.bin");
    }
    const RunResult result = run_korlix(c.words, work.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, c.expected.starts_with(HALTED_BANNER) ? 2 : 0);
    Files after = folder_files(work.path());
    after.erase("disc.dsk");
    EXPECT_EQ(after, c.after);
    if (c.posix_only) {
      EXPECT_TRUE(fs::is_symlink(work / "link.bin"));
    }
  }
}

// A device is no one file: /dev/stdout prints every match in turn.
TEST_F(GetCommand, DeviceDestinationTakesEveryMatchInTurn) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "/dev/stdout as POSIX systems have it";
  put_disc(three_file_disc());
  const RunResult result = run({"GET", "disc.dsk", "*.*", "/dev/stdout"});
  const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  EXPECT_EQ(result.output, "Getting:  VESTRALO.COM (/dev/stdout)\n" +
                               text(recorded(numbered_bytes(20000, 1), 157 * 128)) +
                               "Getting:  README  .TXT (/dev/stdout)\n" + text(recorded(text_bytes(100), 128)) +
                               "Getting:  NOTES   .    (/dev/stdout)\n" + text(recorded(numbered_bytes(300, 9), 384)) +
                               "   Extracted 3 files.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(folder_names(scratch.path()), std::set<std::string>{"disc.dsk"});
}

TEST_F(GetCommand, TextModeEndsAtTheFirstEndOfFileMarkWithinTheSize) {
  struct Case {
    const char* label;
    Bytes contents;
    std::int32_t records;  // -1: as the contents need
    Bytes expected;
  };
  Bytes mark_first = text_bytes(300);
  mark_first[0] = EOF_MARK;
  Bytes mark_in_second_sector = text_bytes(1000);
  mark_in_second_sector[700] = EOF_MARK;
  mark_in_second_sector[900] = EOF_MARK;
  // One record is recorded; the mark lies in the same sector beyond it.
  Bytes mark_beyond_size = text_bytes(128);
  mark_beyond_size.resize(300, 'z');
  mark_beyond_size[200] = EOF_MARK;
  const Case cases[] = {
      {"mark first", mark_first, -1, {}},
      {"no mark", text_bytes(200), -1, recorded(text_bytes(200), 256)},
      {"mark in a later sector", mark_in_second_sector, -1, text_bytes(700)},
      {"mark beyond the size", mark_beyond_size, 1, text_bytes(128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiscBuilder disc;
    DiscFile file = disc_file("T", "TXT", c.contents);
    file.records = c.records;
    disc.add_file(file);
    put_disc(disc);
    const RunResult result = run({"-text", "GET", "disc.dsk", "t.txt"});
    EXPECT_EQ(result.output, "Getting:  T       .TXT (T.TXT)\n   Extracted 1 file.\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(scratch / "T.TXT"), c.expected);
  }
}

// A file without records (0k in DIR) has no blocks: it is written as an
// empty PC file, with its "Getting:" line, under the rules of any other
// file (its own name, a name of the user's, an earlier file replaced), and
// counted. DELGET does the same for deleted files.
TEST_F(GetCommand, FileWithoutRecordsIsWrittenEmptyAndCounted) {
  DiscBuilder disc;
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  disc.add_file(disc_file("FULL", "DAT", text_bytes(128)));
  DiscFile gone = disc_file("GONE", "DAT", {});
  gone.deleted = true;
  disc.add_file(gone);
  DiscFile old = disc_file("OLD", "DAT", text_bytes(300));
  old.deleted = true;
  disc.add_file(old);
  using Files = std::map<std::string, Bytes>;
  struct Case {
    std::vector<std::string> words;
    Files before;  // PC files there before the run
    std::string expected;
    Files after;  // every file of the folder after it, but the image
  };
  const Case cases[] = {
      {{"GET", "disc.dsk", "*.dat"},
       {},
       "Getting:  EMPTY   .DAT (EMPTY.DAT)\nGetting:  FULL    .DAT (FULL.DAT)\n   Extracted 2 files.\n",
       {{"EMPTY.DAT", {}}, {"FULL.DAT", text_bytes(128)}}},
      {{"GET", "disc.dsk", "empty.dat"},
       {},
       "Getting:  EMPTY   .DAT (EMPTY.DAT)\n   Extracted 1 file.\n",
       {{"EMPTY.DAT", {}}}},
      {{"GET", "disc.dsk", "empty.dat"},
       {{"EMPTY.DAT", text_bytes(50)}},
       "Getting:  EMPTY   .DAT (EMPTY.DAT)\n   Extracted 1 file.\n",
       {{"EMPTY.DAT", {}}}},
      {{"-text", "GET", "disc.dsk", "empty.dat", "mine.bin"},
       {{"mine.bin", text_bytes(50)}},
       "Getting:  EMPTY   .DAT (mine.bin)\n   Extracted 1 file.\n",
       {{"mine.bin", {}}}},
      {{"DELGET", "disc.dsk", "*.dat"},
       {},
       "Getting:  GONE    .DAT (GONE.DAT)\nGetting:  OLD     .DAT (OLD.DAT)\n   Extracted 2 files.\n",
       {{"GONE.DAT", {}}, {"OLD.DAT", recorded(text_bytes(300), 384)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words) + (c.before.empty() ? "" : ", over an earlier file"));
    const ScratchDir work;
    disc.write(work / "disc.dsk", ImageFormat::Dsk);
    for (const auto& [name, bytes] : c.before) write_bytes(work / name, bytes);
    const RunResult result = run_korlix(c.words, work.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 0);
    Files after = folder_files(work.path());
    after.erase("disc.dsk");
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(GetCommand, PathThatCannotBeWrittenFailsTheRun) {
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", text_bytes(10)));
  disc.add_file(disc_file("B", "COM", text_bytes(10)));
  put_disc(disc);
  const std::string too_long_name(300, 'x');  // longer than any file system takes
  for (const std::string& destination : {std::string("missing/out.bin"), too_long_name}) {
    SCOPED_TRACE(destination.substr(0, 20));
    const RunResult result = run({"GET", "disc.dsk", "a.com", destination});
    EXPECT_EQ(result.output, "Getting:  A       .COM (" + destination + ")\n + Could not open file for writing\n" +
                                 "   No files found.\n");
    EXPECT_EQ(result.status, 2);
  }
}

TEST_F(GetCommand, LongPathIsComposedWhole) {
  if (korlix_is_windows_build())
    GTEST_SKIP() << "expects '/' between the folder and the name, in a path longer than the 260 characters "
                    "Windows takes";
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", text_bytes(10)));
  put_disc(disc);
  // Three folders of 120 characters: a path far beyond 260 characters.
  std::string folder = std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c');
  fs::create_directories(scratch / folder);
  const RunResult result = run({"GET", "disc.dsk", "a.com", folder});
  EXPECT_EQ(result.output, "Getting:  A       .COM (" + folder + "/A.COM)\n   Extracted 1 file.\n");
  EXPECT_EQ(read_bytes(scratch / folder / "A.COM"), recorded(text_bytes(10), 128));
}

TEST_F(GetCommand, WriteErrorIsNotCountedAsACopy) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", text_bytes(10)));
  put_disc(disc);
  const RunResult result = run({"GET", "disc.dsk", "a.com", "/dev/full"});
  EXPECT_EQ(result.output,
            "Getting:  A       .COM (/dev/full)\n"
            " + Could not write the whole file\n"
            "   No files found.\n");
  EXPECT_EQ(result.status, 2);
}

// Block numbers come from the disc: one beyond the disc is named as CHECK
// names it, reads as blank bytes, announced for each piece, and the copy
// keeps its recorded length; the run fails, since the file is not what the
// disc held.
TEST_F(GetCommand, BlockBeyondTheDiscReadsBlankAndIsAnnounced) {
  DiscBuilder disc;
  DiscFile file = disc_file("FAR", "DAT", numbered_bytes(4096, 5));
  file.blocks = {1, 300};  // block 300 starts on linear track 122 of a 40-track disc
  disc.add_file(file);
  put_disc(disc);
  const RunResult result = run({"GET", "disc.dsk", "far.dat"});
  EXPECT_EQ(result.output,
            "Getting:  FAR     .DAT (FAR.DAT)\n"
            "  + Bytes 2048-4095: block 0x12c lies beyond the disc's data area\n"
            "  + Track 122, sector 00 is outside the disc image\n"
            "  + Track 122, sector 01 is outside the disc image\n"
            "  + Track 122, sector 02 is outside the disc image\n"
            "  + Track 122, sector 03 is outside the disc image\n"
            "   Extracted 1 file.\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(read_bytes(scratch / "FAR.DAT"), recorded(numbered_bytes(2048, 5), 4096));
}

// Entry names are disc bytes: nothing they hold may lead the copy out of
// its folder, or reach the terminal as a control character. Listed with
// '?' for those, written in a safe form.
TEST_F(GetCommand, EntryNamesBecomeSafeFileNames) {
  if (korlix_is_windows_build()) GTEST_SKIP() << JOINED_WITH_SLASH;
  struct Case {
    std::string name;       // 8 bytes
    std::string extension;  // 3 bytes
    std::string printed;    // as the listing shows it
    std::string file_name;  // as written
  };
  const std::vector<Case> cases = {
      {"../PASSW", "D  ", " ../PASSW.D  ", "_._PASSW.D"},
      {std::string("A\x01" "B\x7F\0   ", 8), "T\tT", " A?B??   .T?T", "A_B__.T_T"},
      {"UP\xAFX\xA0Y  ", "\xC3OM", "*UP\xAFX\xA0Y  .COM", "UP_X Y.COM"},
      {"\x9B" "2J\r    ", "\x8A\x07 ", "*?2J?    .?? ", "_2J_.__"},
      {"/       ", "/  ", " /       ./  ", "_._"},
  };
  DiscBuilder disc;
  std::string expected_output;
  std::set<std::string> expected_files;
  std::int32_t block = 1;
  for (const Case& c : cases) {
    std::array<std::uint8_t, 32> entry{};
    std::copy(c.name.begin(), c.name.end(), entry.begin() + 1);
    std::copy(c.extension.begin(), c.extension.end(), entry.begin() + 9);
    entry[15] = 1;  // one record
    entry[16] = static_cast<std::uint8_t>(block);
    disc.set_entry(block - 1, entry);
    disc.write_block(block, text_bytes(128));
    ++block;
    expected_output += "Getting: " + c.printed + " (out/" + c.file_name + ")\n";
    expected_files.insert(c.file_name);
  }
  expected_output += "   Extracted 5 files.\n";
  put_disc(disc);
  fs::create_directory(scratch / "out");
  const RunResult result = run({"GET", "disc.dsk", "*.*", "out"});
  EXPECT_EQ(result.output, expected_output);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(folder_names(scratch / "out"), expected_files);
  EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"disc.dsk", "out"}));
  EXPECT_EQ(read_bytes(scratch / "out" / "UP_X Y.COM"), text_bytes(128));
}

// However the image is named on the command line, GET never writes over it.
TEST_F(GetCommand, RefusesToWriteOverTheImage) {
  if (korlix_is_windows_build()) GTEST_SKIP() << JOINED_WITH_SLASH;
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::string refused = " + Refusing to overwrite the disc image\n";
  const Case cases[] = {
      {{"GET", "DISC.DSK", "other.txt", "DISC.DSK"},
       "Getting:  OTHER   .TXT (DISC.DSK)\n" + refused + "   No files found.\n"},
      {{"GET", "DISC.DSK", "other.txt", "./DISC.DSK"},
       "Getting:  OTHER   .TXT (./DISC.DSK)\n" + refused + "   No files found.\n"},
      {{"GET", "DISC.DSK", "other.txt", "link.dsk"},
       "Getting:  OTHER   .TXT (link.dsk)\n" + refused + "   No files found.\n"},
      // Named as the one file for many, it is refused before any is written.
      {{"GET", "DISC.DSK", "*.*", "DISC.DSK"},
       halted("Syntax", "Destination 'DISC.DSK' names one file, but more than one file matches")},
      // The entry's own name, alone or in the folder that holds the image.
      {{"GET", "DISC.DSK", "disc.dsk"}, "Getting:  DISC    .DSK (DISC.DSK)\n" + refused + "   No files found.\n"},
      {{"GET", "./DISC.DSK", "*.*", "."},
       "Getting:  DISC    .DSK (./DISC.DSK)\n" + refused + "Getting:  OTHER   .TXT (./OTHER.TXT)\n" +
           "   Extracted 1 file.\n"},
  };
  DiscBuilder disc;
  disc.add_file(disc_file("DISC", "DSK", numbered_bytes(5000, 2)));
  disc.add_file(disc_file("OTHER", "TXT", text_bytes(40)));
  const Bytes image = read_bytes(put_disc(disc, "DISC.DSK"));
  fs::create_hard_link(scratch / "DISC.DSK", scratch / "link.dsk");
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const RunResult result = run(c.words);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(read_bytes(scratch / "DISC.DSK"), image);
  }
  EXPECT_EQ(read_bytes(scratch / "OTHER.TXT"), recorded(text_bytes(40), 128));
}

TEST_F(GetCommand, DelgetRecoversDeletedFilesOnly) {
  DiscBuilder disc;
  disc.add_file(disc_file("LIVE", "COM", text_bytes(300)));
  DiscFile old = disc_file("OLD", "TXT", numbered_bytes(2500, 4));
  old.deleted = true;
  disc.add_file(old);
  put_disc(disc);
  const RunResult result = run({"DELGET", "disc.dsk", "*.*"});
  EXPECT_EQ(result.output, "Getting:  OLD     .TXT (OLD.TXT)\n   Extracted 1 file.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(scratch / "OLD.TXT"), recorded(numbered_bytes(2500, 4), 2560));
  EXPECT_FALSE(fs::exists(scratch / "LIVE.COM"));

  DiscBuilder nothing_deleted;
  nothing_deleted.add_file(disc_file("LIVE", "COM", text_bytes(300)));
  put_disc(nothing_deleted, "live.dsk");
  EXPECT_EQ(run({"DELGET", "live.dsk", "*.*"}).output, "   No files found.\n");
}

TEST_F(GetCommand, MissingWordsAndImagesAreReported) {
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const Case cases[] = {
      {{"GET"}, halted("Syntax", "No disc image name supplied")},
      {{"DELGET"}, halted("Syntax", "No disc image name supplied")},
      {{"GET", "disc.dsk"}, halted("Syntax", "No <source> file(s) specified")},
      {{"delget", "disc.dsk"}, halted("Syntax", "No <source> file(s) specified")},
      {{"GET", "missing.dsk", "*.*"}, halted("File", "Cannot open disc image 'missing.dsk'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const RunResult result = run(c.words);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_EQ(folder_names(scratch.path()), std::set<std::string>{});
}

// A PC path whose name came from the disc is written only as a regular
// file: a link (even to a regular file), a FIFO or a folder under that name
// is left alone, and what a link points to, outside the destination, keeps
// its bytes. The other files are written.
TEST_F(GetCommand, NothingIsWrittenThroughALinkOrIntoAFifo) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "symbolic links and FIFOs as POSIX systems have them";
  DiscBuilder disc;
  for (const char* name : {"LINK", "DANGLING", "FIFO", "FOLDER", "PLAIN"}) {
    disc.add_file(disc_file(name, "DAT", text_bytes(200)));
  }
  put_disc(disc);
  const ScratchDir elsewhere;
  const Bytes precious = numbered_bytes(1000, 8);
  write_bytes(elsewhere / "precious.bin", precious);
  fs::create_directory(scratch / "out");
  fs::create_symlink(elsewhere / "precious.bin", scratch / "out" / "LINK.DAT");
  fs::create_symlink(elsewhere / "absent.bin", scratch / "out" / "DANGLING.DAT");
  ASSERT_EQ(mkfifo((scratch / "out" / "FIFO.DAT").c_str(), 0600), 0);
  fs::create_directory(scratch / "out" / "FOLDER.DAT");
  const std::string refused = " + Could not open file for writing\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"GET", "disc.dsk", "*.dat", "out"}, std::vector<std::string>{"GET", "../disc.dsk", "*.dat"}}) {
    SCOPED_TRACE(joined(words));
    fs::remove(scratch / "out" / "PLAIN.DAT");
    const std::string folder = words.size() == 4 ? "out/" : "";
    const RunResult result = run_korlix(words, words.size() == 4 ? scratch.path() : scratch / "out");
    EXPECT_EQ(result.output, "Getting:  LINK    .DAT (" + folder + "LINK.DAT)\n" + refused +
                                 "Getting:  DANGLING.DAT (" + folder + "DANGLING.DAT)\n" + refused +
                                 "Getting:  FIFO    .DAT (" + folder + "FIFO.DAT)\n" + refused +
                                 "Getting:  FOLDER  .DAT (" + folder + "FOLDER.DAT)\n" + refused +
                                 "Getting:  PLAIN   .DAT (" + folder + "PLAIN.DAT)\n   Extracted 1 file.\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(read_bytes(elsewhere / "precious.bin"), precious);
    EXPECT_EQ(folder_names(elsewhere.path()), std::set<std::string>{"precious.bin"});
    EXPECT_TRUE(fs::is_symlink(scratch / "out" / "LINK.DAT"));
    EXPECT_TRUE(fs::is_fifo(scratch / "out" / "FIFO.DAT"));
    EXPECT_EQ(read_bytes(scratch / "out" / "PLAIN.DAT"), recorded(text_bytes(200), 256));
    EXPECT_EQ(folder_names(scratch / "out"),
              (std::set<std::string>{"LINK.DAT", "DANGLING.DAT", "FIFO.DAT", "FOLDER.DAT", "PLAIN.DAT"}));
  }
}

// A file the user names is opened as given: a device such as /dev/stdout,
// or a link, which is followed.
TEST_F(GetCommand, DestinationFileNamedByTheUserIsOpenedAsGiven) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "/dev/stdout and symbolic links as POSIX systems have them";
  DiscBuilder disc;
  disc.add_file(disc_file("A", "TXT", text_bytes(128)));
  put_disc(disc);
  const RunResult to_stdout = run({"GET", "disc.dsk", "a.txt", "/dev/stdout"});
  const Bytes text = text_bytes(128);
  EXPECT_EQ(to_stdout.output, "Getting:  A       .TXT (/dev/stdout)\n" + std::string(text.begin(), text.end()) +
                                  "   Extracted 1 file.\n");
  EXPECT_EQ(to_stdout.status, 0);

  write_bytes(scratch / "target.bin", numbered_bytes(10, 1));
  fs::create_symlink(scratch / "target.bin", scratch / "link.bin");
  const RunResult through_link = run({"GET", "disc.dsk", "a.txt", "link.bin"});
  EXPECT_EQ(through_link.output, "Getting:  A       .TXT (link.bin)\n   Extracted 1 file.\n");
  EXPECT_EQ(read_bytes(scratch / "target.bin"), text);
  EXPECT_TRUE(fs::is_symlink(scratch / "link.bin"));
}

// An existing PC file is replaced only by a complete copy: when the disc
// fills up (here a file size limit), the old file keeps its bytes and no
// temporary file is left; a new file that cannot be completed is not left
// half written. Either way the run fails.
TEST_F(GetCommand, CopyThatCannotBeCompletedLeavesTheOldFile) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "a file size limit set by a POSIX shell; " << JOINED_WITH_SLASH;
  DiscBuilder disc;
  disc.add_file(disc_file("BIG", "DAT", numbered_bytes(20000, 4)));
  put_disc(disc);
  const Bytes old_bytes = numbered_bytes(3000, 9);
  fs::create_directory(scratch / "out");
  write_bytes(scratch / "out" / "BIG.DAT", old_bytes);
  fs::create_directory(scratch / "new");
  // At most 4 KiB per file (8 blocks of 512 bytes, or of 1 KiB in some
  // shells); a write past it fails instead of stopping the program.
  const std::string full_disc = "trap '' XFSZ\nulimit -f 8";
  const std::string failed = " + Could not write the whole file\n   No files found.\n";
  for (const char* folder : {"out", "new"}) {
    SCOPED_TRACE(folder);
    const RunResult result = run_korlix_after(full_disc, {"GET", "disc.dsk", "big.dat", folder}, scratch.path());
    EXPECT_EQ(result.output, "Getting:  BIG     .DAT (" + std::string(folder) + "/BIG.DAT)\n" + failed);
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_EQ(read_bytes(scratch / "out" / "BIG.DAT"), old_bytes);
  EXPECT_EQ(folder_names(scratch / "out"), std::set<std::string>{"BIG.DAT"});
  EXPECT_EQ(folder_names(scratch / "new"), std::set<std::string>{});

  const RunResult replaced = run({"GET", "disc.dsk", "big.dat", "out"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(read_bytes(scratch / "out" / "BIG.DAT"), recorded(numbered_bytes(20000, 4), 157 * 128));
  EXPECT_EQ(folder_names(scratch / "out"), std::set<std::string>{"BIG.DAT"});
}

// A PC file that GET replaces keeps its permission bits, not the umask's,
// but never a set-user-id, set-group-id or sticky bit; a file made anew
// takes the umask's. The replaced file is a new file: a hard link to the
// old one keeps the old bytes.
TEST_F(GetCommand, ReplacedFileKeepsTheOldFilesPermissionBits) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "POSIX permission bits; " << JOINED_WITH_SLASH;
  const struct {
    const char* name;
    fs::perms old_mode;  // none: the file does not exist yet
    fs::perms new_mode;
  } cases[] = {
      {"PRIVATE", fs::perms(0600), fs::perms(0600)}, {"GROUP", fs::perms(0640), fs::perms(0640)},
      {"SHARED", fs::perms(0666), fs::perms(0666)},  {"TOOL", fs::perms(0755), fs::perms(0755)},
      {"SETUID", fs::perms(04755), fs::perms(0755)}, {"SETGID", fs::perms(02750), fs::perms(0750)},
      {"STICKY", fs::perms(01644), fs::perms(0644)}, {"NEW", fs::perms::none, fs::perms(0600)},
  };
  DiscBuilder disc;
  for (const auto& c : cases) disc.add_file(disc_file(c.name, "DAT", text_bytes(100)));
  put_disc(disc);
  fs::create_directory(scratch / "out");
  const Bytes old_bytes = numbered_bytes(10, 7);
  for (const auto& c : cases) {
    if (c.old_mode == fs::perms::none) continue;
    const fs::path file = scratch / "out" / (std::string(c.name) + ".DAT");
    write_bytes(file, old_bytes);
    fs::permissions(file, c.old_mode);
    ASSERT_EQ(fs::status(file).permissions(), c.old_mode)
        << c.name << ": this file system does not keep the bits";
  }
  fs::create_hard_link(scratch / "out" / "PRIVATE.DAT", scratch / "old-private.dat");
  write_bytes(scratch / "mine.bin", old_bytes);
  fs::permissions(scratch / "mine.bin", fs::perms(0600));

  const RunResult into_folder =
      run_korlix_after("umask 077", {"GET", "disc.dsk", "*.dat", "out"}, scratch.path());
  EXPECT_EQ(into_folder.status, 0) << into_folder.output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = scratch / "out" / (std::string(c.name) + ".DAT");
    EXPECT_EQ(read_bytes(file), recorded(text_bytes(100), 128));
    EXPECT_EQ(fs::status(file).permissions(), c.new_mode);
  }
  EXPECT_EQ(read_bytes(scratch / "old-private.dat"), old_bytes);
  EXPECT_EQ(fs::status(scratch / "old-private.dat").permissions(), fs::perms(0600));

  // A destination file of the user's own, under an open umask.
  const RunResult named =
      run_korlix_after("umask 000", {"GET", "disc.dsk", "private.dat", "mine.bin"}, scratch.path());
  EXPECT_EQ(named.output, "Getting:  PRIVATE .DAT (mine.bin)\n   Extracted 1 file.\n");
  EXPECT_EQ(read_bytes(scratch / "mine.bin"), recorded(text_bytes(100), 128));
  EXPECT_EQ(fs::status(scratch / "mine.bin").permissions(), fs::perms(0600));
}

// An entry the builder would not make, live or deleted, in the next free
// slot.
struct RawEntry {
  const char* name;
  const char* extension;
  std::int32_t extent;
  std::int32_t rc;
  std::vector<std::int32_t> blocks;
};

void put_entry(DiscBuilder& disc, const RawEntry& raw, bool deleted) {
  DiscFile file = disc_file(raw.name, raw.extension, {});
  file.deleted = deleted;
  disc.set_entry(disc.next_free_slot(), make_dir_entry(file, raw.extent, raw.rc, raw.blocks));
}

// Every problem of a file's entries that CHECK names, GET and DELGET name
// in CHECK's words right after the file's "Getting:" line, in CHECK's
// order, before the pieces they could not read and whatever -text cuts. The
// file is still written and counted; the run fails. A deleted file is
// checked as if it were live beside the live files: GAME.COM in blocks 1
// to 3 and NOTES.TXT in block 4.
TEST_F(GetCommand, ProblemsOfTheEntriesAreNamedAsCheckNamesThem) {
  const std::vector<std::int32_t> eight_blocks = {5, 6, 7, 8, 9, 10, 11, 12};
  const std::string far_pieces =
      "  + Track 122, sector 00 is outside the disc image\n"
      "  + Track 122, sector 01 is outside the disc image\n"
      "  + Track 122, sector 02 is outside the disc image\n"
      "  + Track 122, sector 03 is outside the disc image\n";
  std::string directory_blocks;
  for (std::int32_t block = 0; block < 8; ++block) {
    directory_blocks += "  + Bytes " + std::to_string(block * 2048) + "-" + std::to_string(block * 2048 + 2047) +
                        ": block 0x00 holds the directory\n";
  }
  struct Case {
    const char* label;
    std::vector<RawEntry> entries;  // of the one file fetched, named as the first
    std::string problems;           // under its "Getting:" line
    std::string pieces = "";        // after them
    std::int32_t size = 0;          // of the PC file
    bool text_cut = false;          // the file begins with 0x1A: -text writes nothing and reads no piece
    std::int32_t tracks = 40;
    std::int32_t sides = 1;
  };
  const Case cases[] = {
      {"a block that another file claims",
       {{"SHARE", "DAT", 0, 3, {2}}},
       "  + Bytes 0-383: block 0x02 is also claimed by  GAME    .COM\n",
       "",
       384},
      {"a block beyond the disc",
       {{"FAR", "DAT", 0, 32, {5, 300}}},
       "  + Bytes 2048-4095: block 0x12c lies beyond the disc's data area\n",
       far_pieces,
       4096},
      {"a block of the directory, one side",
       {{"DIRBLK", "DAT", 0, 1, {0}}},
       "  + Bytes 0-127: block 0x00 holds the directory\n",
       "",
       128},
      {"a block of the directory, two sides",
       {{"DIRBLK", "DAT", 0, 1, {5}}},
       "  + Bytes 0-127: block 0x05 holds the directory\n",
       "",
       128,
       false,
       80,
       2},
      {"an extent missing from the chain",
       {{"GAP", "DAT", 0, 128, eight_blocks}, {"GAP", "DAT", 2, 16, {20}}, {"GAP", "DAT", 3, 16, {21}}},
       "  + Extent 1 is missing: extent 2 and those after it are not read\n",
       "",
       16384},
      {"a record count above 128",
       {{"BIG", "DAT", 0, 0x90, eight_blocks}},
       "  + Extent 0 records 144 records, more than its 8 blocks hold\n",
       "",
       16384},
      // As a real dump has it: the copy is the directory's own sectors.
      {"a record count of 0xE5 and no block numbers",
       {{"JUNK", "DAT", 0, 0xE5, {}}},
       "  + Extent 0 records 229 records, more than its 8 blocks hold\n" + directory_blocks,
       "",
       16384},
      {"every kind at once, -text cut at the first byte",
       {{"MANY", "DAT", 0, 0x81, {5, 6, 4, 8, 9, 10, 11, 300}}, {"MANY", "DAT", 2, 16, {20}}},
       "  + Extent 0 records 129 records, more than its 8 blocks hold\n"
       "  + Bytes 4096-6143: block 0x04 is also claimed by  NOTES   .TXT\n"
       "  + Bytes 14336-16383: block 0x12c lies beyond the disc's data area\n"
       "  + Extent 1 is missing: extent 2 and those after it are not read\n",
       far_pieces,
       16384,
       true},
  };
  for (const Case& c : cases) {
    for (const bool deleted : {false, true}) {
      DiscBuilder disc(c.tracks, c.sides);
      disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
      disc.add_file(disc_file("NOTES", "TXT", numbered_bytes(300, 2)));
      for (const RawEntry& entry : c.entries) put_entry(disc, entry, deleted);
      if (c.text_cut) disc.write_block(c.entries[0].blocks[0], Bytes{EOF_MARK});
      const ScratchDir work;
      disc.write(work / "disc.dsk", ImageFormat::Dsk);
      const std::string name = c.entries[0].name;
      Bytes binary;
      for (const bool text : {false, true}) {
        std::vector<std::string> words = {deleted ? "DELGET" : "GET", "disc.dsk", name + ".dat"};
        if (text) words.insert(words.begin(), "-text");
        SCOPED_TRACE(std::string(c.label) + ": " + joined(words));
        const RunResult result = run_korlix(words, work.path());
        const std::string getting = "Getting:  " + name + std::string(8 - name.size(), ' ') + ".DAT (" + name + ".DAT)\n";
        const bool cut = text && c.text_cut;
        EXPECT_EQ(result.output, getting + c.problems + (cut ? "" : c.pieces) + "   Extracted 1 file.\n");
        EXPECT_EQ(result.status, 2);
        const std::map<std::string, Bytes> files = folder_files(work.path());
        EXPECT_EQ(files.size(), 2u);
        ASSERT_EQ(files.count(name + ".DAT"), 1u);
        const Bytes& copy = files.at(name + ".DAT");
        if (!text) {
          EXPECT_EQ(copy.size(), static_cast<std::size_t>(c.size));
          binary = copy;
        } else {
          EXPECT_EQ(copy, Bytes(binary.begin(), std::find(binary.begin(), binary.end(), EOF_MARK)));
          EXPECT_EQ(copy.empty(), c.text_cut);
        }
      }
    }
  }
}

// The problems of a file's entries are named for a file that is being
// written: before a write that then fails, never for one that could not be
// opened.
TEST_F(GetCommand, ProblemsOfTheEntriesComeOnlyWithAFileBeingWritten) {
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  put_entry(disc, {"SHARE", "DAT", 0, 3, {2}}, false);
  put_disc(disc);
  const std::string shared = "  + Bytes 0-383: block 0x02 is also claimed by  GAME    .COM\n";
  struct Case {
    const char* destination;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"missing/out.bin", "Getting:  SHARE   .DAT (missing/out.bin)\n + Could not open file for writing\n"},
  };
  if (fs::exists("/dev/full")) {
    cases.push_back({"/dev/full", "Getting:  SHARE   .DAT (/dev/full)\n" + shared + " + Could not write the whole file\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    const RunResult result = run({"GET", "disc.dsk", "share.dat", c.destination});
    EXPECT_EQ(result.output, c.expected + "   No files found.\n");
    EXPECT_EQ(result.status, 2);
  }
}

// A deleted file is checked beside the live files only: a block that a
// live file took over since is named, a block that another deleted file
// also names is not (the two cannot both be recovered whole, but neither
// has a claim on it now), and only a later deleted extent of its name makes
// one missing. The live files are not checked against deleted ones.
TEST_F(GetCommand, DelgetNamesTheLiveFileThatReusesABlock) {
  DiscBuilder disc;
  DiscFile old = disc_file("OLD", "DAT", numbered_bytes(4096, 1), {6, 7});
  old.deleted = true;
  disc.add_file(old);
  DiscFile older = disc_file("OLDER", "DAT", numbered_bytes(2048, 2), {6});
  older.deleted = true;
  disc.add_file(older);
  disc.add_file(disc_file("NEW", "DAT", numbered_bytes(2048, 3), {7}));
  // A live extent 1 of a deleted file's name is no extent of that file.
  put_entry(disc, {"PART", "DAT", 0, 16, {30}}, true);
  put_entry(disc, {"PART", "DAT", 1, 16, {31}}, false);
  put_disc(disc);
  const RunResult delget = run({"DELGET", "disc.dsk", "*.*"});
  EXPECT_EQ(delget.output,
            "Getting:  OLD     .DAT (OLD.DAT)\n"
            "  + Bytes 2048-4095: block 0x07 is also claimed by  NEW     .DAT\n"
            "Getting:  OLDER   .DAT (OLDER.DAT)\n"
            "Getting:  PART    .DAT (PART.DAT)\n"
            "   Extracted 3 files.\n");
  EXPECT_EQ(delget.status, 2);
  Bytes old_now = numbered_bytes(2048, 2);  // OLDER wrote block 6 after OLD, and NEW block 7
  const Bytes new_bytes = numbered_bytes(2048, 3);
  old_now.insert(old_now.end(), new_bytes.begin(), new_bytes.end());
  EXPECT_EQ(read_bytes(scratch / "OLD.DAT"), old_now);
  EXPECT_EQ(read_bytes(scratch / "OLDER.DAT"), numbered_bytes(2048, 2));

  const RunResult get = run({"GET", "disc.dsk", "*.*"});
  EXPECT_EQ(get.output, "Getting:  NEW     .DAT (NEW.DAT)\n   Extracted 1 file.\n");
  EXPECT_EQ(get.status, 0);
}

// Damaged images: reading goes on with the reader's warnings and blank data.
class GetDamaged : public GetCommand {
 protected:
  // One file of 4096 bytes in blocks 1 and 2: linear track 2 sectors 4-9,
  // then track 3 sectors 0-1.
  DiscBuilder disc;
  Bytes contents = numbered_bytes(4096, 6);
  void SetUp() override { disc.add_file(disc_file("DATA", "BIN", contents)); }
  RunResult get_from(const Bytes& image) {
    write_bytes(scratch / "bad.dsk", image);
    return run({"GET", "bad.dsk", "*.*"});
  }
  // What GET prints for the file, with the warnings of its pieces.
  static std::string copied_with(const std::string& warnings) {
    return "Getting:  DATA    .BIN (DATA.BIN)\n" + warnings + "   Extracted 1 file.\n";
  }
  const std::string copied = copied_with("");
};

TEST_F(GetDamaged, ShuffledSectorsAreFoundByTheirIds) {
  Bytes image = disc.build(ImageFormat::Dsk);
  dsk_shuffle_sectors(image, 2, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  dsk_shuffle_sectors(image, 3, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(get_from(image).output, copied);
  EXPECT_EQ(read_bytes(scratch / "DATA.BIN"), contents);
}

// A sector missing from its track is written as blank bytes, at the file's
// recorded length, and said to be missing: the run fails.
TEST_F(GetDamaged, MissingSectorReadsBlankAndIsAnnounced) {
  Bytes image = disc.build(ImageFormat::Dsk);
  dsk_drop_sector(image, 2, 5);  // the file's second piece
  const RunResult result = get_from(image);
  EXPECT_EQ(result.output, copied_with("  + Track 02, sector 05 is missing from the disc image\n"));
  EXPECT_EQ(result.status, 2);
  Bytes expected = contents;
  std::fill(expected.begin() + 512, expected.begin() + 1024, BLANK);
  EXPECT_EQ(read_bytes(scratch / "DATA.BIN"), expected);
}

// A sector whose Track-Info entry records a failed read on the original
// disc is copied as the image holds it, and said to be unsound. Status bits
// that tell nothing about the data (end of cylinder, deleted data) pass.
TEST_F(GetDamaged, SectorRecordedWithAReadErrorIsAnnounced) {
  const struct {
    std::uint8_t status1, status2;
    std::string warning;
  } cases[] = {
      {0x20, 0x20, "  + Track 03, sector 00 was recorded with a read error\n"},
      {0x04, 0x00, "  + Track 03, sector 00 was recorded with a read error\n"},
      {0x00, 0x01, "  + Track 03, sector 00 was recorded with a read error\n"},
      {0x80, 0x40, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ST1 " << int{c.status1} << ", ST2 " << int{c.status2});
    Bytes image = disc.build(ImageFormat::Dsk);
    dsk_set_sector_status(image, 3, 0, c.status1, c.status2);
    for (const char* command : {"GET", "DELGET"}) {
      const bool deleted = std::string(command) == "DELGET";
      if (deleted) image[dsk_track_offset(image, 2) + 256] = 0xE5;  // the entry's user byte: deleted
      write_bytes(scratch / "bad.dsk", image);
      const RunResult result = run({command, "bad.dsk", "*.*"});
      EXPECT_EQ(result.output, copied_with(c.warning));
      EXPECT_EQ(result.status, c.warning.empty() ? 0 : 2);
      EXPECT_EQ(read_bytes(scratch / "DATA.BIN"), contents);
    }
  }
}

TEST_F(GetDamaged, MissingDirectorySectorIsAnnounced) {
  // The file's entry in slot 16, the first of directory sector 1.
  DiscBuilder second_sector;
  std::array<std::uint8_t, 32> unused{};
  unused.fill(BLANK);
  second_sector.set_entry(15, unused);
  second_sector.add_file(disc_file("DATA", "BIN", contents));
  Bytes image = second_sector.build(ImageFormat::Dsk);
  EXPECT_EQ(get_from(image).output, copied);
  dsk_drop_sector(image, 2, 1);
  EXPECT_EQ(get_from(image).output, "  + Track 02, sector 01 not found\n   No files found.\n");
}

TEST_F(GetDamaged, TruncatedImageReadsBlankBeyondItsEnd) {
  Bytes image = disc.build(ImageFormat::Dsk);
  // Cut inside track 3's data, in the file's last sector (track 3 sector 1).
  const std::size_t track3_data = dsk_track_offset(image, 3) + 256;
  truncate_image(image, track3_data + 512 + 100);
  const RunResult result = get_from(image);
  EXPECT_EQ(result.output, copied_with("  + Track 03, sector 01 is missing from the disc image\n"));
  EXPECT_EQ(result.status, 2);
  Bytes expected = contents;
  std::fill(expected.begin() + 3584 + 100, expected.end(), BLANK);
  EXPECT_EQ(read_bytes(scratch / "DATA.BIN"), expected);
}

TEST_F(GetDamaged, ImageCutBeforeTheDirectoryHasNoFiles) {
  Bytes image = disc.build(ImageFormat::Dsk);
  truncate_image(image, dsk_track_offset(image, 1) + 100);
  EXPECT_EQ(get_from(image).output,
            "  + Warning track 1 is invalid (and has been reset)\n"
            "  + Warning track 2 is invalid (and has been reset)\n"
            "   No files found.\n");
}

TEST_F(GetDamaged, RawDumpOfAWrongLengthIsRefused) {
  Bytes image = disc.build(ImageFormat::Raw);
  image.pop_back();
  const RunResult result = get_from(image);
  EXPECT_EQ(result.output, halted("File", "Disc image contains incomplete sectors"));
  EXPECT_EQ(result.status, 2);
}

}  // namespace
}  // namespace korlix::testing
