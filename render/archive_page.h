// The page renderer: one self-contained HTML page for one disc or a whole
// archive, its style sheet and pictures inline, no script, nothing fetched.
// A table of every image at the top, each row a link to the image's
// section; then a section per image in the order it was added: its
// picture, its files with CHECK's verdicts and its deleted files, or for
// an image that could not be read the reader's report.
#pragma once

#include <cstdint>
#include <string>

#include "base/disc_picture.h"

namespace korlix {

// Over this many images a page draws only the images with errors: a page
// of a thousand pictures is too heavy to open, and the sound ones say
// little. The table still lists every image.
inline constexpr std::int32_t PAGE_PICTURES_FOR_ALL = 200;

// A page being made, image by image: each image is rendered when it is
// added, so that a large archive never holds more than one disc's facts.
struct ArchivePage {
  std::string title;            // the image or folder the page is of, as typed
  std::int32_t images = 0;      // expected, to decide whether every image is drawn
  std::int32_t added = 0;
  std::int32_t most_files = 0;  // of any disc added: the colours the style sheet needs
  std::string rows;             // the summary table's rows
  std::string sections;
};

// A page of `images` images, titled by the path typed.
ArchivePage page_begin(const std::string& title, std::int32_t images);
void page_add(ArchivePage& page, const DiscPicture& picture);
// The whole document, made in the room of the page's sections (the page is
// spent).
std::string page_finish(ArchivePage&& page);

}  // namespace korlix
