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

class TextRenderer final : public RecordSink {
 public:
  void take(const OpenedImage& record) override;
  void take(const ImageAnnounced& record) override;
  void take(const CreatedImage& record) override;
  void take(const ReaderWarning& record) override;
  void take(const PieceWarning& record) override;
  void take(const ErrorReport& record) override;
  void take(const RunEnd& record) override;
  void take(const DirFile& record) override;
  void take(const DirSummary& record) override;
  void take(const MapBegin& record) override;
  void take(const MapRow& record) override;
  void take(const MapEnd& record) override;
  void take(const CompDifference& record) override;
  void take(const CompSectionEnd& record) override;
  void take(const DirectorySectorFinding& record) override;
  void take(const OrphanExtents& record) override;
  void take(const CheckedFile& record) override;
  void take(const CheckSummary& record) override;
  void take(const ExtractStart& record) override;
  void take(const EntryProblem& record) override;
  void take(const ExtractEnd& record) override;
  void take(const ExtractSummary& record) override;
  void take(const ArchiveImage& record) override;
  void take(const ArchiveImageEnd& record) override;
  void take(const ArchiveSummary& record) override;
  void take(const CopyLoss& record) override;
  void take(const PutSkipped& record) override;
  void take(const PutOverwritten& record) override;
  void take(const FilePut& record) override;
  void take(const PutSummary& record) override;
  void take(const ImageMade& record) override;
  void take(const MergeRead& record) override;
  void take(const MergeDuplicate& record) override;
  void take(const MergedSector& record) override;
  void take(const MergeSummary& record) override;
  void take(const MergedFile& record) override;
  void take(const ReadDirectoryOnly& record) override;
  void take(const ReadAgain& record) override;
  // DRAW's records.
  void take(const DrawImage& record) override;
  void take(const DrawnImage& record) override;
  void take(const DrawSummary& record) override;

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
