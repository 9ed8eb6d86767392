// DRAW: a picture of a disc image as an SVG file, or a page for one image
// or a whole folder of them as an HTML file. It reads the images as CHECK
// does and writes nothing but the new file.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "commands/commands.h"
#include "commands/draw_model.h"
#include "commands/handler_common.h"
#include "fileio/file_stream.h"
#include "fileio/folder_walk.h"
#include "fileio/platform.h"
#include "render/archive_page.h"
#include "render/disc_picture_svg.h"

namespace korlix {
namespace {

constexpr CommandText DRAW_TEXT = {
    "<image> <new file>\n",
    "Draws an Einstein disc image as a picture, or a folder of images as a page.\n"
    "\n"
    "   <image>        Einstein disc image file, or a folder of them\n"
    "   <new file>     The picture (.SVG) or the page (.HTML) to be made\n"
    "\n"
    "Each side of the disc is drawn from above, one ring per track, track 0\n"
    "outermost, each track's sectors clockwise from the top in the order the track\n"
    "holds them. Colours tell the system tracks, the directory, free space and each\n"
    "file; hatches and outlines mark the sectors recorded with a read error, not in\n"
    "the image, or shared by two files, and each sector's tooltip names what it\n"
    "holds. A page (.HTML), of an image or of every image of a folder, lists the\n"
    "images, then shows each one's picture, its files with CHECK's verdicts and its\n"
    "deleted files; of more than 200 images it draws only those with errors. An\n"
    "existing file is never written over.\n"
    "\n"
    "The exit status is 0 when nothing is damaged, and 2 when an image cannot be\n"
    "read or CHECK finds a file or the directory of one damaged.\n"
    "\n"
    "Examples:\n"
    "  KORLIX DRAW backup.dsk backup.svg\n"
    "  KORLIX DRAW archive archive.html\n",
};

constexpr std::int32_t NEW_FILE_WORD = 2;

// The kind of file its name asks for; false after the report of a name
// that asks for neither, or of a picture asked for a folder.
bool drawing_kind(const char* source, bool folder, const char* target, DrawingKind* kind) {
  if (ends_with_ignoring_case(target, ".svg")) {
    *kind = DrawingKind::Svg;
  } else if (ends_with_ignoring_case(target, ".html")) {
    *kind = DrawingKind::Html;
  } else {
    report_error("'%s' names neither an .svg nor an .html file", target, ErrorClass::Syntax);
    return false;
  }
  if (folder && *kind == DrawingKind::Svg) {
    report_error("A picture holds one disc: name an .html file to draw the folder '%s'", source,
                 ErrorClass::Syntax);
    return false;
  }
  return true;
}

// Writes bytes to a new file at path as a new image is written: under a
// temporary name beside it, every write and the close checked and the
// file read back, then renamed to path unless something has that name by
// now. False after "Cannot create file '%s'" with the system's reason; no
// file is left then.
bool write_new_file(const char* path, const std::string& text) {
  // The document's characters as the bytes of the file: char and uint8_t
  // are both byte types, so the text may be read as bytes where it lies.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  SystemError failure;
  // A stream takes at most 2 GiB at once; no page of any archive comes near.
  FileStreamPtr stream(bytes.size() <= static_cast<std::size_t>(INT32_MAX) ? stream_create_beside(path, &failure)
                                                                             : nullptr);
  if (stream) {
    stream_write_at_once(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const bool complete = stream_complete(stream.get());
    failure = stream_failure(stream.get());
    if (complete && file_holds(stream->unfinished.c_str(), bytes, &failure)) {
      if (stream_publish(stream.get())) return true;
      failure = stream_failure(stream.get());
    }
  }
  std::string message = "Cannot create file '%s'";
  if (failure.code != 0) message += ": " + platform_error_text(failure);
  report_error(message.c_str(), path, ErrorClass::File);
  return false;
}

// The places to draw: the image named, or every place of the folder as an
// archive run reads them, in its order, each with its path as shown.
struct DrawPlace {
  std::string path;
  bool unreadable_folder = false;
};

std::vector<DrawPlace> draw_places(const char* source, bool folder) {
  std::vector<DrawPlace> places;
  if (!folder) {
    places.push_back({source, false});
    return places;
  }
  for (const ArchiveItem& item : folder_list_images(source))
    places.push_back({archive_item_path(source, item.relative), item.unreadable_folder});
  return places;
}

// Reads one place, tells what CHECK found on it, and adds it to the
// drawing; true when it has errors.
bool draw_place(const DrawPlace& place, bool folder, DrawingKind kind, ArchivePage& page, std::string& svg) {
  sink_put(DrawImage{place.path, folder});
  // A page of a large archive draws only the discs with errors.
  const SectorsWanted sectors = kind == DrawingKind::Html && page.images > PAGE_PICTURES_FOR_ALL
                                    ? SectorsWanted::OnlyWithErrors
                                    : SectorsWanted::Always;
  const DiscPicture picture = place.unreadable_folder ? draw_model_unreadable_folder(place.path.c_str())
                                                      : draw_model_read(place.path.c_str(), folder, sectors);
  DrawnImage drawn;
  drawn.directory_sectors = picture.directory_sectors;
  drawn.orphans = picture.orphans;
  for (const PictureFile& file : picture.files) drawn.files.push_back({file.name, file.bytes, file.verdict, file.problems});
  drawn.damaged = picture.damaged_files;
  drawn.status = picture.has_errors() ? 2 : 0;
  sink_put(drawn);
  if (kind == DrawingKind::Svg) {
    svg = disc_picture_document(picture);
  } else {
    page_add(page, picture);
  }
  return picture.has_errors();
}

void draw(ArgVector* args) {
  const char* source = image_word(args);
  if (source == nullptr) return;  // already reported
  const char* target = arg_get(args, NEW_FILE_WORD);
  if (target == nullptr) {
    report_error("No new file name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  const bool folder = is_directory(source);
  DrawingKind kind = DrawingKind::Svg;
  if (!drawing_kind(source, folder, target, &kind)) return;
  // The link itself counts: writing through one would write elsewhere.
  if (platform_path_kind(target) != PathKind::Missing) {
    report_error("File '%s' already exists", target, ErrorClass::File);
    return;
  }
  const std::vector<DrawPlace> places = draw_places(source, folder);
  DrawSummary summary{target, kind, false, 0, 0};
  if (places.empty()) {
    sink_put(summary);
    mark_run_failed();  // nothing was drawn
    return;
  }
  ArchivePage page = page_begin(source, static_cast<std::int32_t>(places.size()));
  std::string svg;
  for (const DrawPlace& place : places) {
    ++summary.images;
    if (draw_place(place, folder, kind, page, svg)) ++summary.with_errors;
  }
  summary.made = write_new_file(target, kind == DrawingKind::Svg ? svg : page_finish(std::move(page)));
  sink_put(summary);
  if (summary.with_errors > 0) mark_run_failed();
}

}  // namespace

void cmd_draw(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(DRAW_TEXT, mode)) draw(args);
}

}  // namespace korlix
