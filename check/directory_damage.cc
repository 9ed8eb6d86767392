/*
 * Stops at the first sign of damage, looking at the directory sectors, then orphan extents, then
 * each file's problems.
 */
#include "check/directory_damage.h"

#include "check/disc_check.h"

namespace korlix {

bool directory_is_damaged(const Directory* dir, DiscImage* image) {
  if (!directory_sector_findings(*image).empty()) return true;
  if (!orphan_extents(dir, name_pattern_every()).empty()) return true;
  // disc_check_find_sound_sectors is not called, so no block counts as clean and file_problems
  // walks each file's blocks in full.
  const DiscCheck check = disc_check_prepare(dir, image);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
    for (const FileProblem& problem : file_problems(check, file)) {
      if (problem.kind != FileProblemKind::UnsoundPiece) return true;
    }
  }
  return false;
}

}  // namespace korlix
