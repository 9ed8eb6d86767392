// What the words of a command line name, as the command table records it
// for each command: the renderers learn from it which words are images, the
// archive runner whether a folder may stand for the image and which words
// name the files taken and where they go.
#pragma once

#include <cstdint>

namespace korlix {

// The images a run reads and reports on, by the words that name them: the
// image of its first word, the system image NEW's second word may name,
// the two images of its first two words (COMP), or MERGE's reads, told one
// by one as they are opened.
enum class ReportedImages : std::int32_t { FirstWord = 0, SecondWord = 1, FirstTwoWords = 2, Reads = 3 };

// How a command reads a folder named in place of its image (an archive):
// not at all, as a listing, as CHECK (an empty archive checked nothing), or
// as GET and DELGET (each image's files into a folder of its own).
enum class FolderUse : std::int32_t { NotTaken = 0, Listing = 1, Check = 2, Extract = 3 };

// A word of the command line by its place: 0 is the command word, the
// parameters follow from 1. NO_WORD stands for a word the command lacks.
inline constexpr std::int32_t NO_WORD = 0;

struct CommandWords {
  ReportedImages images = ReportedImages::FirstWord;
  FolderUse folder = FolderUse::NotTaken;
  std::int32_t source = NO_WORD;       // the files taken from the image (GET's <source>)
  std::int32_t destination = NO_WORD;  // where they go on the PC (GET's <dest>)
};

// The word that names the first image the run reports on (over an archive,
// the folder).
constexpr std::int32_t first_image_word(ReportedImages images) {
  return images == ReportedImages::SecondWord ? 2 : 1;
}

}  // namespace korlix
