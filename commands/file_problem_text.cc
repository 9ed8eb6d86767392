/*
 * Turns one problem found in a file into one line of console text. The kind of problem picks the
 * wording: extent problems are printed directly, while those of a sector or a block go to a helper
 * that first prints the bytes and the place concerned.
 */
#include "commands/file_problem_text.h"

#include "base/console.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"

namespace korlix {
namespace {

void print_piece_problem(const FileProblem& problem) {
  console_printf("Bytes %d-%d: track %02d, sector %02d ", problem.first_byte, problem.last_byte,
                 problem.where.track, problem.where.sector);
  switch (problem.piece) {
    case PieceStatus::Sound: break;
    case PieceStatus::OutsideImage: console_write("is outside the disc image\n"); break;
    case PieceStatus::MissingFromImage: console_write("is missing from the disc image\n"); break;
    case PieceStatus::ReadError: console_write("was recorded with a read error\n"); break;
  }
}

// The number has at least two hexadecimal digits: block 10 prints as 0x0a and block 300 as 0x12c.
void print_block_problem(const Directory* dir, const FileProblem& problem) {
  // Block numbers in hexadecimal, as MAP shows them.
  console_printf("Bytes %d-%d: block 0x%02x ", problem.first_byte, problem.last_byte,
                 static_cast<unsigned>(problem.block));
  if (problem.kind == FileProblemKind::DirectoryBlock) {
    console_write("holds the directory\n");
  } else if (problem.kind == FileProblemKind::BeyondDataArea) {
    console_write("lies beyond the disc's data area\n");
  } else {
    // The space keeps the name's read-only '*' off the word before it.
    console_write("is also claimed by ");
    // Only a shared block gets here, the one kind for which problem.other is read. It must be an
    // entry of the directory passed in.
    name_print(dir_entry(dir, problem.other)->key());
    console_write("\n");
  }
}

}  // namespace

void print_file_problem(const DiscCheck& check, const FileProblem& problem, std::string_view lead) {
  // Nothing is put between the lead and the text, so the caller supplies any indent or space.
  console_write(lead);
  switch (problem.kind) {
    case FileProblemKind::OverfullExtent:
      console_printf("Extent %d records %d records, more than its 8 blocks hold\n", problem.extent,
                     problem.value);
      break;
    case FileProblemKind::MissingExtent:
      // With extent 1 missing and a value of 2, this reads "Extent 1 is missing: extent 2 and
      // those after it are not read".
      console_printf("Extent %d is missing: extent %d and those after it are not read\n", problem.extent,
                     problem.value);
      break;
    case FileProblemKind::UnsoundPiece: print_piece_problem(problem); break;
    case FileProblemKind::DirectoryBlock:
    case FileProblemKind::BeyondDataArea:
    // problem.other is an index into the claiming files, so the name must be looked up there and
    // not in the directory being listed.
    case FileProblemKind::SharedBlock: print_block_problem(check.claiming, problem); break;
  }
}

}  // namespace korlix
