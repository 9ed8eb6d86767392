// The text renderer: records in, korlix's lines out, byte for byte. What
// the renderer keeps between records is tested here: a listing's two
// fields to a line, the block map's rows, and COMP's section header that
// comes only before a section's first difference, after whatever was
// handed up before it.
#include "render/text_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/record_sink.h"
#include "tests/support/printed_by.h"
#include "tests/support/record_log.h"

namespace korlix {
namespace {

// The 12 name bytes of an entry of user 0, `eleven` its name and extension.
RecordName name_of(const std::string& eleven, std::uint8_t user = 0) {
  // Byte 0 holds the user, so the eleven characters start at index 1 and fill the record to its
  // last byte, index 11.
  RecordName name{};
  name[0] = user;
  // A short string is padded with spaces and a longer one is cut at eleven. "X       Y" has nine
  // characters, so the last two bytes of its extension become spaces.
  for (std::size_t i = 0; i < 11; ++i)
    name[1 + i] = i < eleven.size() ? static_cast<std::uint8_t>(eleven[i]) : ' ';
  return name;
}

// Builds one listing record from a size in bytes. The user goes both into the name's first byte
// and into the record's own field, and both must agree, as in an entry read from a disc.
DirFile listed(const std::string& eleven, std::int32_t bytes, std::uint8_t user = 0) {
  DirFile file;
  file.name = name_of(eleven, user);
  file.user = user;
  file.bytes = bytes;
  // Rounds up to whole 128-byte records: 0 bytes give 0, 128 give 1 and 1152 give 9.
  file.records = (bytes + 127) / 128;
  return file;
}

// The text expected for three files shows the pairing: a line break after the second field, the
// third field alone on its line, and a break before the count. An even number of files must not
// leave a blank line there.
TEST(TextRendererListing, TwoFieldsToALineThenTheCount) {
  const struct {
    std::vector<DirFile> files;
    std::string text;
  } cases[] = {
      {{}, "   No files found.\n"},
      {{listed("A       COM", 2048)}, " A       .COM (2k)    \n   1 file found.\n"},
      {{listed("A       COM", 2048), listed("B       COM", 128)},
       " A       .COM (2k)     B       .COM (1k)    \n   2 files found.\n"},
      {{listed("A       COM", 2048), listed("B       COM", 128), listed("C       COM", 0)},
       " A       .COM (2k)     B       .COM (1k)    \n C       .COM (0k)    \n   3 files found.\n"},
  };
  // One renderer for all of them: each listing starts on a line of its own.
  TextRenderer renderer;
  // Records given to sink_put reach this one renderer while the scope lives. It stands outside the
  // loop so that whatever the renderer keeps is carried from case to case. The listing of one file
  // ends on a half-filled line, and the next case would show a field too many if that were
  // remembered.
  const SinkScope installed(renderer);
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    for (const DirFile& file : c.files) sink_put(file);
    // The count comes from this record, which must follow the files, and 1 takes "file" where 2
    // and 3 take "files".
    sink_put(DirSummary{static_cast<std::int32_t>(c.files.size())});
    // The captured text must be taken in every round, since GoogleTest allows only one capture of
    // stdout at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.text) << c.files.size() << " files";
  }
}

// A part kilobyte counts whole; one- and two-digit sizes line up, longer
// ones push the next field on.
TEST(TextRendererListing, FieldOfEachSize) {
  // Sizes are rounded up to kilobytes: 1152 is 1024 + 128 and shows 2k, 16512 is 16 * 1024 + 128
  // and shows 17k. Up to two digits the field is 22 characters wide; 104k keeps its three trailing
  // spaces and takes 23.
  const struct {
    std::int32_t bytes;
    const char* field;
  } cases[] = {
      {0, " FOO     .TXT (0k)    "},     {128, " FOO     .TXT (1k)    "},
      {1024, " FOO     .TXT (1k)    "},  {1152, " FOO     .TXT (2k)    "},
      {9216, " FOO     .TXT (9k)    "},  {10240, " FOO     .TXT (10k)   "},
      {16512, " FOO     .TXT (17k)   "}, {6 * 16384 + 8192, " FOO     .TXT (104k)   "},
  };
  for (const auto& c : cases) {
    // A field is written with the rest of its line, here the summary's line
    // end.
    EXPECT_EQ(testing::printed_by([&] {
                sink_put(listed("FOO     TXT", c.bytes));
                sink_put(DirSummary{1});
              }),
              std::string(c.field) + "\n   1 file found.\n")
        << c.bytes;
  }
  // User bytes '0' to '3' show as a drive.
  EXPECT_EQ(testing::printed_by([] {
              // The user is the character '2', not the number 2. It puts "2:" in front of the
              // usual field, which the files of user 0 above do not get.
              sink_put(listed("GAME    COM", 2048, '2'));
              sink_put(DirSummary{1});
            }),
            "2: GAME    .COM (2k)    \n   1 file found.\n");
}

// Makes one row of the block map, whose first owner belongs to block `first`. The list must fit
// into row.owners, as the copy does not check its length.
MapRow map_row(std::int32_t first, std::vector<std::int32_t> owners) {
  MapRow row;
  row.first_block = first;
  row.count = static_cast<std::int32_t>(owners.size());
  // Cells past the list stay -1, the mark of a free block, and count tells how many are to be
  // printed. The fill has to come before the copy or it would wipe the owners.
  row.owners.fill(-1);
  std::copy(owners.begin(), owners.end(), row.owners.begin());
  return row;
}

// Each row opens with its own line break and leaves its line open, so the break after the last row
// comes with MapEnd. A map without rows is therefore the header and one break.
TEST(TextRendererMap, HeaderRowsAndCells) {
  const std::string header = "\n        00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f";
  EXPECT_EQ(testing::printed_by([] {
              sink_put(MapBegin{0});
              sink_put(MapEnd{});
            }),
            header + "\n");
  // Block 0 free is "**", any other free block "--"; an owner in hex.
  EXPECT_EQ(testing::printed_by([] {
              sink_put(MapBegin{19});
              // Owners print as two hex digits: 10 is 0a, 16 is 10 and 63 is 3f. The two free
              // blocks differ only in place: the first is block 0 and shows "**", the fifth shows
              // "--".
              sink_put(map_row(0, {-1, 0, 0, 1, -1, 10, 11, 12, 13, 14, 15, 16, 31, 32, 63, -1}));
              // This row starts at block 16, labelled 10 in hex. Its first cell is free but shows
              // "--", because "**" goes by the block number and not by the column.
              sink_put(map_row(16, {-1, 0, 2}));
              sink_put(MapEnd{});
            }),
            header + "\n + 00 : ** 00 00 01 -- 0a 0b 0c 0d 0e 0f 10 1f 20 3f -- \n + 10 : -- 00 02 \n");
  // Block 0 owned is its owner; rows past block 0xff show every digit.
  EXPECT_EQ(testing::printed_by([] { sink_put(map_row(0, {5})); }), "\n + 00 : 05 ");
  // 0x180 needs three digits and must not be cut to 80. The row is sent without MapBegin, so no
  // header comes before it.
  EXPECT_EQ(testing::printed_by([] { sink_put(map_row(0x180, {-1, 1})); }), "\n + 180 : -- 01 ");
}

// Sets only what every difference needs. Tests fill in the name, sector, offset or places that
// their finding prints.
CompDifference difference(CompSection section, CompFinding finding) {
  CompDifference record;
  record.section = section;
  record.finding = finding;
  return record;
}

// Sends three sections through one renderer. The first two have differences, so their ends print
// nothing more; the third has none, and its end prints the line saying that the directories match.
TEST(TextRendererComp, HeaderBeforeTheFirstDifferenceSummaryWithoutOne) {
  CompDifference tracks = difference(CompSection::Geometry, CompFinding::Tracks);
  CompDifference sides = difference(CompSection::Geometry, CompFinding::Sides);
  CompDifference dos = difference(CompSection::DosSectors, CompFinding::DosSector);
  dos.sector = 7;
  EXPECT_EQ(testing::printed_by([&] {
              sink_put(tracks);
              // The second difference of the section must not bring the header again.
              sink_put(sides);
              sink_put(CompSectionEnd{CompSection::Geometry, {}, 2, true});
              // A warning of the reader before the section's first
              // difference comes before its header.
              sink_put(ReaderWarning{ReaderWarningKind::SectorNotFound, 0, 4});
              // Only now is the header of the DOS sectors due, so the warning just before stands
              // above it and not among the differences.
              sink_put(dos);
              sink_put(CompSectionEnd{CompSection::DosSectors, {}, 1, true});
              sink_put(CompSectionEnd{CompSection::Directory, {}, 0, true});
            }),
            " + Image file is different\n"
            "   - Disc images contain differing numbers of tracks\n"
            "   - Disc images contain differing numbers of sectors\n"
            "  + Track 00, sector 04 not found\n"
            " + DOS sectors are different\n"
            "   - DOS sector 07 of 20 is different\n"
            " + Image contains the same directory\n");
}

// File sections name their file in the header and in the closing line, so the record that ends
// such a section carries the name, while the directory's end leaves it empty.
TEST(TextRendererComp, FileSectionsAndTheDirectorysFiles) {
  const RecordName game = name_of("GAME    COM");
  const RecordName note = name_of("NOTE    TXT");
  CompDifference only1 = difference(CompSection::Directory, CompFinding::OnlyInImage1);
  only1.name = note;
  CompDifference only2 = difference(CompSection::Directory, CompFinding::OnlyInImage2);
  only2.name = name_of("X       Y", '1');
  CompDifference sizes = difference(CompSection::File, CompFinding::Sizes);
  sizes.name = game;
  CompDifference bytes = difference(CompSection::File, CompFinding::Bytes);
  bytes.name = game;
  bytes.offset = 1536;
  // The places are a track and sector in each image, printed as 02/07 and 12/00 after the decimal
  // offset.
  bytes.where1 = {2, 7};
  bytes.where2 = {12, 0};
  EXPECT_EQ(testing::printed_by([&] {
              sink_put(only1);
              sink_put(only2);
              sink_put(CompSectionEnd{CompSection::Directory, {}, 2, true});
              sink_put(sizes);
              // Here the section already has its header, so the warning falls between two
              // differences and must not cause a second header.
              sink_put(PieceWarning{{40, 3}, PieceStatus::OutsideImage});
              sink_put(bytes);
              sink_put(CompSectionEnd{CompSection::File, game, 2, true});
              sink_put(CompSectionEnd{CompSection::File, note, 0, true});
              // The count is 0 as for NOTE, but the last flag is false, and that must win: the
              // file is reported as not located and not as the same.
              sink_put(CompSectionEnd{CompSection::File, name_of("EMPTY   DAT"), 0, false});
            }),
            " + Directory contents differ\n"
            "   -  NOTE    .TXT  exists in image1 only\n"
            "   - 1: X       .Y    exists in image2 only\n"
            " +  GAME    .COM  is different\n"
            "   - Sizes do not match\n"
            "  + Track 40, sector 03 is outside the disc image\n"
            "   - Difference at file offset 1536 (Track/Sector 02/07 and 12/00)\n"
            " +  NOTE    .TXT  is the same\n"
            " +  EMPTY   .DAT  cannot locate filemap in directory\n");
}

CheckedFile checked(const std::string& eleven, std::int32_t bytes, std::vector<FileProblem> problems = {}) {
  CheckedFile file;
  file.name = name_of(eleven);
  file.bytes = bytes;
  // Problems are asked about first, so a file of 0 bytes that has any is Damaged and not Empty.
  file.verdict = !problems.empty() ? CheckVerdict::Damaged : bytes == 0 ? CheckVerdict::Empty : CheckVerdict::Ok;
  // The move has to follow the verdict, which still reads the list.
  file.problems = std::move(problems);
  return file;
}

// A check's lines wait for its summary, so a damaged file's problems must
// still come under its own line, and the next check starts afresh.
TEST(TextRendererCheck, EachFilesProblemsUnderItsLineThenTheSummary) {
  // Bytes 0 to 2047 are the range and 2 is the block, printed as 0x02.
  FileProblem shared{FileProblemKind::SharedBlock, 0, 2047, 2};
  shared.other = name_of("B       COM");
  FileProblem overfull{FileProblemKind::OverfullExtent};
  overfull.extent = 0;
  // A block of 2048 bytes holds 16 records of 128, so 8 blocks hold 128, and 144 is too many.
  overfull.value = 144;
  const struct {
    std::vector<CheckedFile> files;
    std::string text;
  } cases[] = {
      {{}, "   No files found.\n"},
      {{checked("A       COM", 5000), checked("B       COM", 2048, {shared}), checked("C       DAT", 0)},
       " A       .COM      5000 bytes  OK\n"
       " B       .COM      2048 bytes  DAMAGED\n"
       "   - Bytes 0-2047: block 0x02 is also claimed by  B       .COM\n"
       " C       .DAT         0 bytes  empty\n"
       "   3 files checked, 1 damaged.\n"},
      {{checked("BIG     DAT", 16384, {overfull, shared}), checked("LONGER  TXT", 1234567890)},
       " BIG     .DAT     16384 bytes  DAMAGED\n"
       "   - Extent 0 records 144 records, more than its 8 blocks hold\n"
       "   - Bytes 0-2047: block 0x02 is also claimed by  B       .COM\n"
       " LONGER  .TXT 1234567890 bytes  OK\n"
       "   2 files checked, 1 damaged.\n"},
  };
  // One renderer for all of them, as an archive's discs share it.
  TextRenderer renderer;
  const SinkScope installed(renderer);
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    std::int32_t damaged = 0;
    for (const CheckedFile& file : c.files) {
      sink_put(file);
      // Counts files and not problems: BIG has two problems and still adds one to the summary.
      if (file.verdict == CheckVerdict::Damaged) ++damaged;
    }
    // The files' lines wait for this record, so it must be sent before the captured text is read.
    sink_put(CheckSummary{static_cast<std::int32_t>(c.files.size()), damaged});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.text) << c.files.size() << " files";
  }
}

// Each row is one record and its whole text. The rows pin down edges: numbers pad to two digits
// but 102 and -1 stay as they are, a "%s" in a message comes out unchanged, and an unknown error
// class still gets a heading.
TEST(TextRendererLines, WarningsReportsAndTheImageLine) {
  const struct {
    const char* what;
    // A variant, so that records of different types can share one table.
    testing::AnyRecord record;
    std::string text;
  } cases[] = {
      {"a track reset", ReaderWarning{ReaderWarningKind::TrackInvalid, 7, 0},
       "  + Warning track 7 is invalid (and has been reset)\n"},
      {"a sector not found", ReaderWarning{ReaderWarningKind::SectorNotFound, 2, -1},
       "  + Track 02, sector -1 not found\n"},
      {"a piece missing", PieceWarning{{3, 1}, PieceStatus::MissingFromImage},
       "  + Track 03, sector 01 is missing from the disc image\n"},
      {"a piece with a read error", PieceWarning{{102, 9}, PieceStatus::ReadError},
       "  + Track 102, sector 09 was recorded with a read error\n"},
      {"a sound piece is no warning", PieceWarning{{2, 0}, PieceStatus::Sound}, ""},
      {"a report", ErrorReport{ErrorClass::File, "Cannot open disc image 'x%s.dsk'"},
       "*** KORLIX HALTED ***\nFile Error -> Cannot open disc image 'x%s.dsk'\n"},
      {"a further failure of the same halt", ErrorReport{ErrorClass::File, "'b' has no Einstein file name", true},
       "File Error -> 'b' has no Einstein file name\n"},
      {"a class beyond the four", ErrorReport{static_cast<ErrorClass>(4), "m"},
       "*** KORLIX HALTED ***\nEinstein Error -> m\n"},
      {"the image a report is about", ImageAnnounced{ImageFormat::Raw, 80, 2},
       " + Disc image 80 track, double sided (RAW disc dump)\n"},
      {"a standard DSK image", ImageAnnounced{ImageFormat::StandardDsk, 40, 1},
       " + Disc image 40 track, single sided (standard .DSK format)\n"},
      {"a damaged header's geometry", ImageAnnounced{ImageFormat::Dsk, -3, 0},
       " + Disc image -3 track, single sided (extended .DSK format)\n"},
      {"a new image", CreatedImage{"new.dsk", ImageFormat::Dsk, 5, 1},
       " + Disc image 05 track, single sided (extended .DSK format)\n"},
      {"a track of foreign sectors", CopyLoss{CopyLossKind::ForeignSectors, {7, 0}, PieceStatus::Sound},
       " + Track 07 holds sectors that are not Einstein sectors; they are not copied\n"},
      {"a sector cut short", CopyLoss{CopyLossKind::Piece, {39, 9}, PieceStatus::MissingFromImage},
       "  + Track 39, sector 09 is missing from the disc image\n"},
      {"a sector a RAW dump cannot hold", CopyLoss{CopyLossKind::Piece, {3, 0}, PieceStatus::ReadError},
       "  + Track 03, sector 00 was recorded with a read error\n"},
      {"a folder entry passed over", PutSkipped{"progs/sub"}, " + Skipping 'progs/sub': not a regular file\n"},
      {"a hidden file passed over", PutSkipped{"progs/.DS_Store", PutSkipReason::Hidden},
       " + Skipping 'progs/.DS_Store': hidden file\n"},
      // A deleted file's name in its 13-character form.
      {"a deleted file written over", PutOverwritten{name_of("OLD     TXT")},
       " + Writing over the deleted file  OLD     .TXT\n"},
      {"a file put", FilePut{name_of("HELLO   COM"), "progs/hello.com", 130, 2, {1}, {0}},
       "Putting:  HELLO   .COM (progs/hello.com)\n"},
      {"one file put", PutSummary{1}, "   Put 1 file.\n"},
      {"files put", PutSummary{64}, "   Put 64 files.\n"},
      // The reader's image and the exit status are not printed.
      {"an image opened", OpenedImage{"disc.dsk", ImageFormat::Dsk, 40, 1}, ""},
      {"the end of the run", RunEnd{2}, ""},
      {"the end of an archive's image", ArchiveImageEnd{2}, ""},
  };
  for (const auto& c : cases) {
    // The visit calls sink_put with the type the variant holds. Each row is printed by itself, so
    // the further failure lacks the halt banner because of its own flag and not because a report
    // came before it.
    const std::string text =
        testing::printed_by([&] { std::visit([](const auto& record) { sink_put(record); }, c.record); });
    // For records that print nothing the expected text is empty, so any stray output fails the
    // row.
    EXPECT_EQ(text, c.text) << c.what;
  }
}

}  // namespace
}  // namespace korlix
