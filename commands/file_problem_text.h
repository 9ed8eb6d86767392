// The words for each problem that disc_check finds in a file, one line
// each. CHECK prints them under the file's line; GET and DELGET print the
// problems of a file's entries under its "Getting:" line. One wording for
// all three, so that they never name one problem two ways.
#pragma once

#include <string_view>

#include "commands/disc_check.h"

namespace korlix {

// Prints `lead`, then the problem's text and the line end. A block that
// another file also claims names that file as the check's claiming files
// hold it.
void print_file_problem(const DiscCheck& check, const FileProblem& problem, std::string_view lead);

}  // namespace korlix
