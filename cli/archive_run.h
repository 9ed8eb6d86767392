// A whole archive in place of one image: DIR, DELDIR, CHECK, MAP, GET and
// DELGET over every disc image of a folder and of its subfolders.
#pragma once

#include "base/arg_vector.h"
#include "base/command_words.h"
#include "commands/commands.h"

namespace korlix {

// When the command's words let a folder stand for its image (words.folder)
// and the run's image word names a folder,
// runs the handler over every image of that folder, each exactly as for
// that image alone under its "Image:" line, then prints the summary, and
// returns true; the run is marked as failed when the archive's status is
// 2. Otherwise does nothing and returns false: the handler is to run on its
// image as ever.
bool archive_run(CommandHandler handler, const CommandWords& words, const ArgVector* args);

}  // namespace korlix
