/*
 * Tests the -json mode first, then the kind of target, and reports only when both call for a
 * refusal.
 */
#include "destination/json_destination.h"

#include "base/report.h"
#include "base/settings.h"
#include "fileio/platform.h"

namespace korlix {

bool json_destination_refused(const char* destination) {
  if (json_mode == 0 || destination == nullptr) return false;
  // The folder test runs only for kind Other, which by itself does not rule out a folder.
  if (platform_target_kind(destination) != PathKind::Other || platform_is_directory(destination))
    return false;
  report_error("Destination '%s' is neither a regular file nor a folder; -json cannot write to it",
               destination, ErrorClass::Syntax);
  return true;
}

}  // namespace korlix
