/*
 * Turns the records of one run into something the fuzzer can judge. One path reduces a CHECK
 * report and a GET run to the same shape, a list of problems for each file in record order, so
 * that the two can be compared with ==. The other path walks the records once, tallying files, and
 * then holds the tallies against the run's own summary and exit status. Faults come back as string
 * literals that nobody frees, and null means none was found.
 */
#include "fuzz/check_report.h"

#include <cstdint>
#include <set>
#include <string>

namespace korlix::fuzz {
namespace {

template <class Record>
bool holds(const AnyRecord& record) {
  return std::holds_alternative<Record>(record);
}

// A piece as GET warns of it: where it lies and its state; the bytes of
// the file it holds are CHECK's alone to tell.
FileProblem piece_as_warned(TrackSector where, PieceStatus status) {
  // Both sides build pieces here, so the fields left unset are equal and a comparison turns on
  // place and state.
  FileProblem piece{FileProblemKind::UnsoundPiece};
  piece.where = where;
  piece.piece = status;
  return piece;
}

// A sound file still adds an empty list, which keeps the nth list of CHECK beside the nth of GET.
std::vector<std::vector<FileProblem>> check_problems(const std::vector<AnyRecord>& records) {
  std::vector<std::vector<FileProblem>> files;
  for (const AnyRecord& record : records) {
    const CheckedFile* file = std::get_if<CheckedFile>(&record);
    if (file == nullptr) continue;
    std::vector<FileProblem> named;
    for (const FileProblem& problem : file->problems) {
      if (problem.kind != FileProblemKind::UnsoundPiece) named.push_back(problem);
    }
    // A second pass puts the pieces last: piece, entry, piece in CHECK's order becomes entry,
    // piece, piece.
    for (const FileProblem& problem : file->problems) {
      if (problem.kind == FileProblemKind::UnsoundPiece)
        named.push_back(piece_as_warned(problem.where, problem.piece));
    }
    files.push_back(named);
  }
  return files;
}

std::vector<std::vector<FileProblem>> get_problems(const std::vector<AnyRecord>& records) {
  std::vector<std::vector<FileProblem>> files;
  for (const AnyRecord& record : records) {
    if (holds<ExtractStart>(record)) {
      files.emplace_back();
    } else if (files.empty()) {
      // Before the first start there is no file to charge a problem to, and back() needs a list
      // that is not empty.
      continue;
    } else if (const EntryProblem* entry = std::get_if<EntryProblem>(&record)) {
      files.back().push_back(entry->problem);
    } else if (const PieceWarning* piece = std::get_if<PieceWarning>(&record)) {
      files.back().push_back(piece_as_warned(piece->where, piece->status));
    }
  }
  return files;
}

// A record after the first file's start that says something went wrong.
bool names_problem(const AnyRecord& record) {
  if (const ExtractEnd* end = std::get_if<ExtractEnd>(&record))
    return end->outcome != ExtractOutcome::Written;
  return holds<EntryProblem>(record) || holds<PieceWarning>(record) || holds<ReaderWarning>(record);
}

bool halted(const std::vector<AnyRecord>& records) {
  for (const AnyRecord& record : records) {
    if (holds<ErrorReport>(record)) return true;
  }
  return false;
}

}  // namespace

// Records of the other command give an empty result rather than an error, so the flag must match
// the run.
std::vector<std::vector<FileProblem>> problems_named(const std::vector<AnyRecord>& records,
                                                     bool check_report) {
  return check_report ? check_problems(records) : get_problems(records);
}

const char* extract_report_fault(const std::vector<AnyRecord>& records, bool failed,
                                 std::vector<std::string>* out_written) {
  const bool halt = halted(records);
  bool in_files = false;
  bool named_problem = false;
  const ExtractStart* open = nullptr;  // the file started and not yet ended
  // -1 means that no summary came, which a summary of 0 files must not be mistaken for.
  std::int32_t counted = -1;
  out_written->clear();
  for (const AnyRecord& record : records) {
    if (const ExtractStart* start = std::get_if<ExtractStart>(&record)) {
      if (open != nullptr) return "a file started before the one before it ended";
      open = start;
      in_files = true;
    } else if (const ExtractEnd* end = std::get_if<ExtractEnd>(&record)) {
      // The null test comes first because the two after it read through the pointer.
      if (open == nullptr || open->path != end->path || open->name != end->name)
        return "a file ended that had not started";
      if (end->outcome == ExtractOutcome::Written) out_written->push_back(end->path);
      open = nullptr;
    } else if (const ExtractSummary* summary = std::get_if<ExtractSummary>(&record)) {
      counted = summary->written;
    }
    // A reader warning before the first start does not count towards failure; the same warning
    // after it does.
    if (in_files && names_problem(record)) named_problem = true;
  }
  if (halt && in_files) return "a run that halted named a file";
  if (failed != (halt || named_problem)) return "the exit status of GET or DELGET differs from its report";
  if (counted < 0) return nullptr;  // the image could not be loaded
  if (open != nullptr) return "a file started and never ended";
  if (counted != static_cast<std::int32_t>(out_written->size()))
    return "the count differs from the files written";
  // The set drops repeats: paths a, b, a leave 2 against 3 written.
  const std::set<std::string> distinct(out_written->begin(), out_written->end());
  if (distinct.size() != out_written->size()) return "a PC path was written twice in one run";
  return nullptr;
}

const char* check_report_fault(const std::vector<AnyRecord>& records, bool failed) {
  if (halted(records)) return failed ? nullptr : "a CHECK that halted did not fail";
  std::int32_t files = 0;
  std::int32_t damaged = 0;
  bool disc_findings = false;
  const CheckSummary* summary = nullptr;
  for (const AnyRecord& record : records) {
    if (const CheckedFile* file = std::get_if<CheckedFile>(&record)) {
      ++files;
      const bool is_damaged = file->verdict == CheckVerdict::Damaged;
      if (is_damaged && file->problems.empty()) return "a damaged file without a problem";
      if (!is_damaged && !file->problems.empty()) return "a problem under a file that is not damaged";
      // Empty must be said exactly when an undamaged file has 0 bytes; a damaged file of 0 bytes
      // stays Damaged.
      if ((file->verdict == CheckVerdict::Empty) != (!is_damaged && file->bytes == 0))
        return "a file without records that is not called empty";
      if (is_damaged) ++damaged;
    } else if (holds<DirectorySectorFinding>(record) || holds<OrphanExtents>(record)) {
      if (files > 0) return "a finding about the disc after the files";
      disc_findings = true;
    } else if (const CheckSummary* count = std::get_if<CheckSummary>(&record)) {
      summary = count;
    }
  }
  // A report without a summary is a fault even when it lists no files.
  if (summary == nullptr || summary->checked != files || summary->damaged != damaged)
    return "CHECK's count differs from its files";
  // Findings about the disc suffice for failure: orphan extents with 0 damaged files still need a
  // failed run.
  if (failed != (damaged > 0 || disc_findings)) return "CHECK's exit status differs from its report";
  return nullptr;
}

}  // namespace korlix::fuzz
