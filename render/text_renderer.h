// The text renderer: the records of a run (base/records.h) as KORLIX's
// listings, maps, comparisons, warnings and reports show them. Each record
// is printed the moment it arrives, so the lines come in the order the
// things they tell were found, interleaved as the reader, the directory and
// the commands hand them up. A listing's file and a checked file are the
// exceptions: a listing's file is printed with the rest of its line, and a
// checked file's line with the lines of the disc's other files, at their
// summary or before the lines of a file's problems; nothing comes between
// the files of a listing or of a check and its summary.
//
// It lives here, above the directory layer and beside the commands, because
// text shows names as listings show them (dosdir/name_key.h), and the
// layers' includes point down only: the reader and the directory hand up
// records and cannot know how a name looks. The front end (cli/) picks the
// renderer and installs it for the run; tests that run a command in process
// install it to see what the command prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/record_sink.h"

namespace korlix {

// How a file's name is written into a problem's words: as the console shows
// it, or escaped for markup.
using NameAppender = void (*)(std::string& out, const RecordName& name);

// The words of a file's problem, without lead or line end: CHECK names it
// under the file's line, GET and DELGET under the "Getting:" line, DRAW's
// page in the file's row. One wording for all, so that they never name one
// problem two ways. `append_name` writes the other file's name (a block
// that file claims too). Nothing for a sound piece.
void append_file_problem(std::string& out, const FileProblem& problem, NameAppender append_name);

// CHECK's word for a file's verdict ("OK", "empty", "DAMAGED"), which
// DRAW's page shows too.
std::string_view check_verdict_word(CheckVerdict verdict);

class TextRenderer final : public RecordSink {
 public:
  // One function for each kind of record (base/records.h).
  KORLIX_RECORD_KINDS(KORLIX_SINK_DECLARES_TAKE)

 private:
  // "  + Track TT, sector SS" and the piece's verdict; nothing for a sound
  // piece.
  void print_piece_line(TrackSector where, PieceStatus status);
  // Writes the lines of the checked files that wait in check_lines_.
  void write_check_lines();
  // Writes a path as typed or, when it holds a part KORLIX found in a
  // folder, whose bytes no one typed, with its control characters shown as
  // '?', as a disc's names show theirs.
  void print_path(std::string_view path, bool found);

  // A listing prints two files to a line: those on the line being printed,
  // and the line as far as it is built.
  std::int32_t files_on_line_ = 0;
  std::string listing_line_;
  // The lines of a check's files not yet written.
  std::string check_lines_;
  // Between an archive image's head and its end, where every path holds
  // the image's place in the archive.
  bool in_archive_image_ = false;
  // The differences printed in COMP's current section: its header comes
  // before the first.
  std::int32_t section_differences_ = 0;
  // The line being composed; one string serves every line, so a long
  // listing does not allocate one for each.
  std::string line_;
};

}  // namespace korlix
