// What the words of a command line name, as the command table records it
// for each command: the renderers learn from it which words are images.
#pragma once

#include <cstdint>

namespace korlix {

// The images a run reads and reports on, by the words that name them: the
// image of its first word, the system image NEW's second word may name,
// the two images of its first two words (COMP), or MERGE's reads, told one
// by one as they are opened.
enum class ReportedImages : std::int32_t { FirstWord = 0, SecondWord = 1, FirstTwoWords = 2, Reads = 3 };

}  // namespace korlix
