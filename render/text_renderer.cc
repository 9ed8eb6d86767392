#include "render/text_renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/console.h"
#include "base/number_text.h"
#include "base/report.h"
#include "dosdir/name_key.h"

namespace korlix {
namespace {

constexpr std::int32_t KILOBYTE = 1024;
// Listing fields on one line.
constexpr std::int32_t FIELDS_PER_LINE = 2;

// The count line of a listing, an extraction or a check that matched
// nothing.
constexpr std::string_view NO_FILES_FOUND = "   No files found.\n";

// Writes an entry's name to the console as every listing shows it
// (name_append_shown): the one place a name from a disc meets the console.
void name_print(NameKeyView entry) {
  // The longest shown name, "0: VESTRALO.COM", fits the string's own buffer.
  std::string shown;
  name_append_shown(shown, entry);
  // The disc's own bytes: on a console window a byte above 0x7F shows as '?'.
  console_write_disc_bytes(shown);
}

// " + Disc image NN track, single sided (layout)": the reader's or the
// writer's image, as a report or the writer states it.
// The caller's `line` is reused from image to image and the line goes to
// the console in one write: an archive prints one for every image.
void print_image_line(std::string& line, ImageFormat format, std::int32_t tracks, std::int32_t sides) {
  line = " + Disc image ";
  append_decimal(line, tracks, 2);
  line += sides > 1 ? " track, double sided (" : " track, single sided (";
  switch (format) {
    case ImageFormat::Raw: line += "RAW disc dump)\n"; break;
    case ImageFormat::StandardDsk: line += "standard .DSK format)\n"; break;
    case ImageFormat::Dsk:
    case ImageFormat::Unknown: line += "extended .DSK format)\n"; break;
  }
  console_write(line);
}

// What a warning or a problem says of a piece in each state but sound.
const char* piece_verdict(PieceStatus status) {
  switch (status) {
    case PieceStatus::Sound: break;
    case PieceStatus::OutsideImage: return " is outside the disc image";
    case PieceStatus::MissingFromImage: return " is missing from the disc image";
    case PieceStatus::ReadError: return " was recorded with a read error";
  }
  return nullptr;
}

// The two lines of a section of COMP's report that are not differences:
// its header, before the first difference, and its summary, when there is
// none. Those of a file section follow the file's name.
struct SectionWords {
  const char* header;
  const char* summary;
};

SectionWords section_words(CompSection section) {
  switch (section) {
    case CompSection::Geometry:
      return {" + Image file is different\n", " + Image files have same number of tracks/sectors\n"};
    case CompSection::DosSectors:
      return {" + DOS sectors are different\n", " + Image files contain same DOS sectors\n"};
    case CompSection::Directory:
      return {" + Directory contents differ\n", " + Image contains the same directory\n"};
    case CompSection::File: break;
  }
  return {"  is different\n", "  is the same\n"};
}

// A line of a section: in a file section " + ", the file's name and then
// the words; in the others the words alone.
void print_section_line(CompSection section, const RecordName& name, const char* words) {
  if (section == CompSection::File) {
    console_write(" + ");
    name_print(name);
  }
  console_write(words);
}

void print_name_line(const char* lead, const RecordName& name, const char* words) {
  console_write(lead);
  name_print(name);
  console_write(words);
}

// "   - Difference at file offset N (Track/Sector TT/SS and TT/SS)",
// appended field by field with no format to parse: two files that differ
// throughout bring one for every sector.
void append_difference_line(std::string& line, const CompDifference& record) {
  line = "   - Difference at file offset ";
  append_decimal(line, record.offset);
  line += " (Track/Sector ";
  append_decimal(line, record.where1.track, 2);
  line += '/';
  append_decimal(line, record.where1.sector, 2);
  line += " and ";
  append_decimal(line, record.where2.track, 2);
  line += '/';
  append_decimal(line, record.where2.sector, 2);
  line += ")\n";
}

// A name in the problem's words as every listing shows it.
void append_shown_name(std::string& out, const RecordName& name) { name_append_shown(out, name); }

// A problem of a file, one line after `lead`. The line holds a name from a
// disc (a block claimed by two files), so it goes out as the disc's bytes.
void print_file_problem(const FileProblem& problem, std::string_view lead) {
  std::string line(lead);
  const std::size_t lead_length = line.size();
  append_file_problem(line, problem, append_shown_name);
  if (line.size() == lead_length) return;
  line += '\n';
  console_write_disc_bytes(line);
}

// The width of the byte count of a file that CHECK shows, spaces before it.
constexpr std::size_t BYTES_FIELD_WIDTH = 9;
constexpr std::string_view BYTES_UNIT = " bytes  ";

// " %9d bytes  " and the verdict: the count right-aligned after a space in
// ten places, or a space and its digits when it is longer.
void append_size_and_verdict(std::string& line, std::int32_t bytes, CheckVerdict verdict) {
  std::array<char, 11> digits{};  // a 32-bit count, its sign included
  char* digits_end = std::to_chars(digits.data(), digits.data() + digits.size(), bytes).ptr;
  const auto digit_count = static_cast<std::size_t>(digits_end - digits.data());
  const std::size_t field = 1 + std::max(digit_count, BYTES_FIELD_WIDTH);
  // The field at its widest, the unit, the longest verdict and its line end.
  std::array<char, 1 + digits.size() + BYTES_UNIT.size() + 8> piece;
  piece.fill(' ');
  std::copy(digits.data(), digits_end, piece.data() + field - digit_count);
  char* end = std::copy(BYTES_UNIT.begin(), BYTES_UNIT.end(), piece.data() + field);
  const std::string_view word = check_verdict_word(verdict);
  end = std::copy(word.begin(), word.end(), end);
  *end++ = '\n';
  line.append(piece.data(), end);
}

}  // namespace

std::string_view check_verdict_word(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::Ok: break;
    case CheckVerdict::Empty: return "empty";
    case CheckVerdict::Damaged: return "DAMAGED";
  }
  return "OK";
}

void append_file_problem(std::string& out, const FileProblem& problem, NameAppender append_name) {
  if (problem.kind == FileProblemKind::OverfullExtent || problem.kind == FileProblemKind::MissingExtent) {
    out += "Extent ";
    append_decimal(out, problem.extent);
    out += problem.kind == FileProblemKind::OverfullExtent ? " records " : " is missing: extent ";
    append_decimal(out, problem.value);
    out += problem.kind == FileProblemKind::OverfullExtent ? " records, more than its 8 blocks hold"
                                                           : " and those after it are not read";
    return;
  }
  const char* verdict = problem.kind == FileProblemKind::UnsoundPiece ? piece_verdict(problem.piece) : "";
  if (verdict == nullptr) return;
  out += "Bytes ";
  append_decimal(out, problem.first_byte);
  out += '-';
  append_decimal(out, problem.last_byte);
  if (problem.kind == FileProblemKind::UnsoundPiece) {
    out += ": track ";
    append_decimal(out, problem.where.track, 2);
    out += ", sector ";
    append_decimal(out, problem.where.sector, 2);
    out += verdict;
    return;
  }
  // Block numbers in hexadecimal, as MAP shows them.
  out += ": block 0x";
  append_hex(out, static_cast<std::uint32_t>(problem.block), 2);
  if (problem.kind == FileProblemKind::DirectoryBlock) {
    out += " holds the directory";
  } else if (problem.kind == FileProblemKind::BeyondDataArea) {
    out += " lies beyond the disc's data area";
  } else {
    // The space keeps the name's read-only '*' off the word before it.
    out += " is also claimed by ";
    append_name(out, problem.other);
  }
}

// The reader's image is told only where a report states it.
void TextRenderer::take(const OpenedImage& /*record*/) {}

void TextRenderer::take(const ImageAnnounced& record) {
  print_image_line(line_, record.format, record.tracks, record.sides);
}

void TextRenderer::take(const CreatedImage& record) {
  print_image_line(line_, record.format, record.tracks, record.sides);
}

void TextRenderer::take(const ReaderWarning& record) {
  switch (record.kind) {
    case ReaderWarningKind::TrackInvalid:
      console_printf("  + Warning track %d is invalid (and has been reset)\n", record.cylinder);
      break;
    case ReaderWarningKind::SectorNotFound:
      console_printf("  + Track %02d, sector %02d not found\n", record.cylinder, record.sector);
      break;
  }
}

void TextRenderer::take(const PieceWarning& record) { print_piece_line(record.where, record.status); }

void TextRenderer::take(const ErrorReport& record) {
  if (!record.further) console_write("*** KORLIX HALTED ***\n");
  console_write(error_class_word(record.error_class));
  console_write(" Error -> ");
  // The message's own words are printable: only a path can hold a control
  // character.
  print_path(record.message, record.paths == PathOrigin::Found || in_archive_image_);
  console_write("\n");
}

// The exit status is the shell's to show.
void TextRenderer::take(const RunEnd& /*record*/) {}

// The listing field: the name, " (%dk)" (a part kilobyte counting whole)
// and the gap to the next field. One- and two-digit sizes line up. A
// line's fields are joined and written in one write at the line's end (or,
// when the listing ends halfway along a line, with the summary's line end):
// a listing of an archive has a line for every two files. A console window
// is shown each field as it comes, its name apart.
void TextRenderer::take(const DirFile& record) {
  if (files_on_line_ == 0) listing_line_.clear();
  const std::size_t field_start = listing_line_.size();
  name_append_shown(listing_line_, record.name);
  const std::size_t name_bytes = listing_line_.size() - field_start;
  const std::int32_t kilobytes = (record.bytes + KILOBYTE - 1) / KILOBYTE;
  listing_line_ += " (";
  append_decimal(listing_line_, kilobytes);
  listing_line_ += kilobytes < 10 ? "k)    " : "k)   ";
  const bool line_full = ++files_on_line_ == FIELDS_PER_LINE;
  if (line_full) {
    listing_line_ += "\n";
    files_on_line_ = 0;
  }
  if (console_is_window()) {
    console_write_led_by_disc_bytes(std::string_view(listing_line_).substr(field_start), name_bytes);
  } else if (line_full) {
    console_write(listing_line_);
  }
}

void TextRenderer::take(const DirSummary& record) {
  if (files_on_line_ != 0) {
    if (console_is_window()) {
      console_write("\n");
    } else {
      listing_line_ += "\n";
      console_write(listing_line_);
    }
  }
  files_on_line_ = 0;
  if (record.files == 0) {
    console_write(NO_FILES_FOUND);
  } else if (record.files == 1) {
    console_write("   1 file found.\n");
  } else {
    listing_line_.clear();
    listing_line_ += "   ";
    append_decimal(listing_line_, record.files);
    listing_line_ += " files found.\n";
    console_write(listing_line_);
    listing_line_.clear();
  }
}

void TextRenderer::take(const MapBegin& /*record*/) {
  console_write("\n        00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
}

// A row is built whole and written at once: a map has hundreds of cells.
// A cell is the owner's file number in hexadecimal, "**" for block 0 when
// free (it opens the data area, where a one-sided disc keeps its
// directory, and is marked apart from the free blocks) or "--".
void TextRenderer::take(const MapRow& record) {
  line_ = "\n + ";
  append_hex(line_, static_cast<std::uint32_t>(record.first_block), 2);
  line_ += " : ";
  for (std::int32_t cell = 0; cell < record.count && cell < MAP_ROW_BLOCKS; ++cell) {
    const std::int32_t owner = record.owners[static_cast<std::size_t>(cell)];
    if (owner >= 0) {
      append_hex(line_, static_cast<std::uint32_t>(owner), 2);
      line_ += ' ';
    } else if (record.first_block + cell == 0) {
      line_ += "** ";
    } else {
      line_ += "-- ";
    }
  }
  console_write(line_);
}

void TextRenderer::take(const MapEnd& /*record*/) { console_write("\n"); }

void TextRenderer::take(const CompDifference& record) {
  if (section_differences_++ == 0) {
    print_section_line(record.section, record.name, section_words(record.section).header);
  }
  switch (record.finding) {
    case CompFinding::Tracks: console_write("   - Disc images contain differing numbers of tracks\n"); break;
    case CompFinding::Sides: console_write("   - Disc images contain differing numbers of sectors\n"); break;
    case CompFinding::DosSector:
      console_printf("   - DOS sector %02d of 20 is different\n", record.sector);
      break;
    case CompFinding::OnlyInImage1: print_name_line("   - ", record.name, "  exists in image1 only\n"); break;
    case CompFinding::OnlyInImage2: print_name_line("   - ", record.name, "  exists in image2 only\n"); break;
    case CompFinding::Sizes: console_write("   - Sizes do not match\n"); break;
    case CompFinding::Bytes:
      append_difference_line(line_, record);
      console_write(line_);
      break;
  }
}

void TextRenderer::take(const CompSectionEnd& record) {
  section_differences_ = 0;
  if (!record.compared) {
    print_name_line(" + ", record.name, "  cannot locate filemap in directory\n");
  } else if (record.differences == 0) {
    print_section_line(record.section, record.name, section_words(record.section).summary);
  }
}

void TextRenderer::take(const DirectorySectorFinding& record) {
  if (record.unreadable) {
    console_printf(" + Directory sector %d (track %02d, sector %02d) could not be read\n", record.number,
                   record.where.track, record.where.sector);
  } else {
    console_printf(" + Directory sector %d (track %02d, sector %02d) was recorded with a read error\n",
                   record.number, record.where.track, record.where.sector);
  }
}

void TextRenderer::take(const OrphanExtents& record) {
  line_ = "  has no extent 0: extents ";
  for (std::size_t i = 0; i < record.extents.size(); ++i) {
    if (i > 0) line_ += ", ";
    append_decimal(line_, record.extents[i]);
  }
  line_ += " are not part of any file\n";
  print_name_line(" + ", record.name, line_.c_str());
}

// The name, " %9d bytes  " and the verdict. A disc's lines are joined and
// written in one write, at its summary, or before the lines of a file's
// problems, which follow its line: a check of a thousand images prints tens
// of thousands of these lines, and nothing else comes between a check's
// files and its summary. A console window is shown each line as it comes,
// its name apart.
void TextRenderer::take(const CheckedFile& record) {
  const std::size_t line_start = check_lines_.size();
  name_append_shown(check_lines_, record.name);
  const std::size_t name_bytes = check_lines_.size() - line_start;
  append_size_and_verdict(check_lines_, record.bytes, record.verdict);
  if (console_is_window()) {
    console_write_led_by_disc_bytes(std::string_view(check_lines_).substr(line_start), name_bytes);
    check_lines_.clear();
  } else if (!record.problems.empty()) {
    write_check_lines();
  }
  for (const FileProblem& problem : record.problems) print_file_problem(problem, "   - ");
}

void TextRenderer::take(const CheckSummary& record) {
  // Written with the disc's file lines, in the same write: an archive
  // prints one for every image.
  if (record.checked == 0) {
    check_lines_ += NO_FILES_FOUND;
  } else {
    check_lines_ += "   ";
    append_decimal(check_lines_, record.checked);
    check_lines_ += record.checked == 1 ? " file checked, " : " files checked, ";
    append_decimal(check_lines_, record.damaged);
    check_lines_ += " damaged.\n";
  }
  write_check_lines();
}

// Outside an archive the path is the destination as typed and a PC name
// made safe; in one, the image's place in the archive names its folder.
void TextRenderer::take(const ExtractStart& record) {
  print_name_line("Getting: ", record.name, " (");
  print_path(record.path, in_archive_image_);
  console_write(")\n");
}

void TextRenderer::take(const EntryProblem& record) { print_file_problem(record.problem, "  + "); }

void TextRenderer::take(const ExtractEnd& record) {
  switch (record.outcome) {
    case ExtractOutcome::Written: break;
    case ExtractOutcome::IsTheImage: console_write(" + Refusing to overwrite the disc image\n"); break;
    case ExtractOutcome::IsAnArchiveImage:
      console_write(" + Refusing to overwrite a disc image of the archive\n");
      break;
    case ExtractOutcome::NotOpened: console_write(" + Could not open file for writing\n"); break;
    case ExtractOutcome::NotWrittenWhole: console_write(" + Could not write the whole file\n"); break;
  }
}

void TextRenderer::take(const ExtractSummary& record) {
  if (record.written == 0) {
    console_write(NO_FILES_FOUND);
  } else if (record.written == 1) {
    console_write("   Extracted 1 file.\n");
  } else {
    console_printf("   Extracted %d files.\n", record.written);
  }
}

// Every path of an image's section holds the image's place in the archive,
// found in the folder: its own, the image word of the command's messages
// and GET's folder for the image's files.
void TextRenderer::take(const ArchiveImage& record) {
  in_archive_image_ = true;
  line_ = "Image: ";
  append_without_controls(line_, record.path);
  line_ += '\n';
  console_write(line_);
}

// An image's section ends with its own last line; the status is the JSON
// line's.
void TextRenderer::take(const ArchiveImageEnd& /*record*/) { in_archive_image_ = false; }

void TextRenderer::take(const ArchiveSummary& record) {
  if (record.images == 0) {
    console_write("   No disc images found.\n");
  } else if (record.images == 1) {
    console_printf("   1 image, %d with errors.\n", record.with_errors);
  } else {
    console_printf("   %d images, %d with errors.\n", record.images, record.with_errors);
  }
}

// A sector lost on the way is named as GET names a damaged piece.
void TextRenderer::take(const CopyLoss& record) {
  switch (record.kind) {
    case CopyLossKind::ForeignSectors:
      console_printf(" + Track %02d holds sectors that are not Einstein sectors; they are not copied\n",
                     record.where.track);
      break;
    case CopyLossKind::Piece: print_piece_line(record.where, record.piece); break;
  }
}

void TextRenderer::take(const PutSkipped& record) {
  console_write(" + Skipping '");
  print_path(record.path, true);
  console_write(record.reason == PutSkipReason::Hidden ? "': hidden file\n" : "': not a regular file\n");
}

void TextRenderer::take(const PutOverwritten& record) {
  print_name_line(" + Writing over the deleted file ", record.name, "\n");
}

// The entry as GET's "Getting:" line shows it, then the PC file's path.
void TextRenderer::take(const FilePut& record) {
  console_write("Putting: ");
  name_print(record.name);
  console_write(" (");
  console_write(record.pc_path);
  console_write(")\n");
}

// An image made without what the lines above name says so last, so that
// a status of 2 is not read as a run that left nothing.
void TextRenderer::take(const ImageMade& record) {
  if (!record.losses_named) return;
  console_write("   '");
  console_write(record.path);
  console_write("' was made without what is named above.\n");
}

void TextRenderer::take(const MergeRead& record) {
  line_ = "Read ";
  append_decimal(line_, record.number);
  line_ += ": ";
  line_ += record.path;
  line_ += '\n';
  console_write(line_);
}

void TextRenderer::take(const MergeDuplicate& record) {
  console_printf("  + Read %d holds the same sectors as read %d: it counts once\n", record.read, record.same_as);
}

void TextRenderer::take(const MergedSector& record) {
  const std::int32_t track = record.where.track;
  const std::int32_t sector = record.where.sector;
  switch (record.outcome) {
    case MergeOutcome::Sound: break;
    case MergeOutcome::Contested:
      console_printf("  + Track %02d, sector %02d differs between sound reads: taken from read %d, as %d of %d sound "
                     "reads hold it\n",
                     track, sector, record.taken_from, record.holders, record.sound_reads);
      break;
    case MergeOutcome::Unconfirmed:
      console_printf("  + Track %02d, sector %02d rests on copies that do not confirm it: taken from read %d\n", track,
                     sector, record.taken_from);
      break;
    case MergeOutcome::ReadError:
      console_printf("  + Track %02d, sector %02d is sound in no read: taken with its read error from read %d\n",
                     track, sector, record.taken_from);
      break;
    case MergeOutcome::Missing: console_printf("  + Track %02d, sector %02d is in no read\n", track, sector); break;
  }
}

void TextRenderer::take(const MergeSummary& record) {
  console_printf(
      "   Merged %d reads of %d sectors: %d sound in every read, %d mended, %d contested, %d unconfirmed, %d with "
      "a read error, %d missing.\n",
      record.reads, record.sectors, record.sound_in_every_read, record.mended, record.contested, record.unconfirmed,
      record.read_error, record.missing);
}

// The name, CHECK's verdict on the new image and the reads it was whole
// in; CHECK's problems under a damaged file.
void TextRenderer::take(const MergedFile& record) {
  line_ = " + ";
  console_write(line_);
  name_print(record.name);
  line_ = record.verdict == CheckVerdict::Damaged ? "  DAMAGED"
          : record.verdict == CheckVerdict::Empty ? "  empty"
                                                  : "  whole";
  if (record.whole_in.empty()) {
    line_ += " (whole in no read)\n";
  } else {
    line_ += " (whole in read ";
    for (std::size_t i = 0; i < record.whole_in.size(); ++i) {
      if (i > 0) line_ += ", ";
      append_decimal(line_, record.whole_in[i]);
    }
    line_ += ")\n";
  }
  console_write(line_);
  for (const FileProblem& problem : record.problems) print_file_problem(problem, "   - ");
}

void TextRenderer::take(const ReadDirectoryOnly& record) {
  console_write(" + ");
  name_print(record.name);
  console_printf(" is in read %d's directory only\n", record.read);
}

namespace {

// "   Read again for ...: tracks 03, 07": each linear track in two digits,
// on a two-sided disc with its cylinder and side.
void print_tracks_line(std::string& line, const char* lead, const std::vector<std::int32_t>& tracks,
                       std::int32_t sides) {
  if (tracks.empty()) return;
  line = lead;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) line += ", ";
    append_decimal(line, tracks[i], 2);
    if (sides == 2) {
      line += " (cylinder ";
      append_decimal(line, tracks[i] / 2);
      line += ", side ";
      append_decimal(line, tracks[i] % 2);
      line += ')';
    }
  }
  line += '\n';
  console_write(line);
}

}  // namespace

void TextRenderer::take(const ReadAgain& record) {
  print_tracks_line(line_, "   Read again for files: tracks ", record.for_files, record.sides);
  print_tracks_line(line_, "   Read again for free space only: tracks ", record.for_free_space, record.sides);
}

void TextRenderer::take(const PutSummary& record) {
  if (record.files == 1) {
    console_write("   Put 1 file.\n");
  } else {
    console_printf("   Put %d files.\n", record.files);
  }
}

// DRAW's records. Each image's line is its path as the archive's "Image:"
// line shows it; the reader's warnings and reports follow it as they come.
void TextRenderer::take(const DrawImage& record) {
  in_archive_image_ = record.found;
  console_write("Drawing: ");
  print_path(record.path, record.found);
  console_write("\n");
}

// CHECK's findings go into the picture, not onto the console.
void TextRenderer::take(const DrawnImage& /*record*/) { in_archive_image_ = false; }

void TextRenderer::take(const DrawSummary& record) {
  if (record.images == 0) {
    console_write("   No disc images found.\n");
  } else if (!record.made) {
    return;  // the report said why
  } else if (record.images == 1) {
    console_printf("   Drew 1 image, %d with errors.\n", record.with_errors);
  } else {
    console_printf("   Drew %d images, %d with errors.\n", record.images, record.with_errors);
  }
}

void TextRenderer::print_path(std::string_view path, bool found) {
  if (!found) {
    console_write(path);
    return;
  }
  line_.clear();
  append_without_controls(line_, path);
  console_write(line_);
}

void TextRenderer::write_check_lines() {
  console_write(check_lines_);
  check_lines_.clear();
}

// Appended field by field with no format to parse: a damaged disc can
// bring a piece line for every sector of its files.
void TextRenderer::print_piece_line(TrackSector where, PieceStatus status) {
  const char* verdict = piece_verdict(status);
  if (verdict == nullptr) return;
  line_ = "  + Track ";
  append_decimal(line_, where.track, 2);
  line_ += ", sector ";
  append_decimal(line_, where.sector, 2);
  line_ += verdict;
  line_ += '\n';
  console_write(line_);
}

}  // namespace korlix
