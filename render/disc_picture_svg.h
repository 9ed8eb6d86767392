// The picture renderer: a disc (base/disc_picture.h) as an SVG drawing, seen
// from above. Each side is a disc of rings, one ring per cylinder, cylinder
// 0 outermost; each ring holds its ten sectors clockwise from the top in
// the order they pass under the head. A sector's fill says what it holds
// (each file a colour of its own), and a mark over it that does not rest
// on colour alone says it is unsound or shared. The renderer beside the
// text and JSON renderers: it draws what it is handed and reads nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/disc_picture.h"

namespace korlix {

// The colour of file number `file` (its place in the picture's files) as
// "#rrggbb": the same in the picture, its legend and the page's tables,
// and different for each of a disc's files.
std::string picture_file_colour(std::int32_t file);

// The style sheet the pictures are drawn by (the sectors' places around a
// ring, what they hold, the colours of files 0 to files - 1, the marks),
// the same for every picture: a page holds it once.
void append_picture_style(std::string& out, std::int32_t files);

// The patterns of the marks (hatches), defined once in a document, as an
// element that draws nothing: `<defs>` for a picture of its own, a hidden
// `<svg>` for a page.
void append_picture_patterns(std::string& out, bool in_page);

// The picture of one disc as an `<svg>` element, every id it defines
// beginning with `id_prefix`. Standalone, it is a document of its own
// with its style sheet and patterns; in a page it uses the page's.
void append_disc_picture(std::string& out, const DiscPicture& picture, std::string_view id_prefix,
                         bool standalone);

// A whole SVG document of one disc, as DRAW writes it to an .svg file.
std::string disc_picture_document(const DiscPicture& picture);

// The reader's report of an image that could not be read, or of the
// warnings of one that could, one line each, unescaped: the page and the
// picture say them the same way.
std::string error_line(const ErrorReport& report);
std::string warning_line(const ReaderWarning& warning);

// "40 tracks, single sided, extended DSK": the geometry as the title and
// the page's table show it.
std::string geometry_words(const DiscPicture& picture);

}  // namespace korlix
