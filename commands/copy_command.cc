// COPY: every track of a disc image into a new image, DSK or RAW.
#include <cstdint>
#include <utility>

#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "commands/handler_common.h"
#include "commands/image_copy.h"
#include "commands/new_image.h"

namespace korlix {
namespace {

// Turns the run's two path words into a finished copy of a disc image. A missing word, a taken
// name or a geometry that RAW cannot hold ends the run before copy_image is called. Its result
// then passes through new_image_start, report_copy_losses and new_image_complete, in that order.
constexpr CommandText COPY_TEXT = {
    "<image> <new image>\n",
    "Copies every track of an Einstein disc image into a new image.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "   <new image>    Einstein disc image file to be made\n"
    "\n"
    "The new image is an extended .DSK image, or a RAW dump with -raw (which holds\n"
    "40 tracks on one side, 80 on one or 80 on two). A DSK track of Einstein\n"
    "sectors alone is copied byte for byte, with its missing sectors and read\n"
    "errors; anything the new image cannot hold (sectors that are not Einstein\n"
    "sectors, a sector cut short, a RAW dump's missing or unreadable sector) is\n"
    "named, and the exit status is then 2. An existing file is never written over.\n"
    "\n"
    "Examples:\n"
    "  KORLIX COPY backup.img backup.dsk\n"
    "  KORLIX -raw COPY backup.dsk backup.img\n",
};

// Word 1 is the source image: in "COPY a.img b.dsk" this picks b.dsk.
constexpr std::int32_t NEW_IMAGE_WORD = 2;

void copy_disc(ArgVector* args) {
  const char* image_path = image_word(args);
  if (image_path == nullptr) return;
  const char* new_path = arg_get(args, NEW_IMAGE_WORD);
  if (new_path == nullptr) {
    report_error("No new disc image name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  if (!new_image_name_free(new_path)) return;
  DiscImagePtr source(image_open(image_path, true));
  if (!source) return;
  const ImageFormat format = raw_mode != 0 ? ImageFormat::Raw : ImageFormat::Dsk;
  // Only RAW is limited in geometry: 80 tracks on two sides fit, 40 on two do not.
  if (format == ImageFormat::Raw && !image_raw_can_hold(image_tracks(*source), image_sides(*source))) {
    report_error("A RAW dump cannot hold the geometry of '%s'", image_path, ErrorClass::File);
    return;
  }
  ImageCopy copy = copy_image(source.get(), format);
  DiscImagePtr image = new_image_start(copy, new_path);
  if (!image) return;
  // Has to come before the next call, which moves copy away; losses are named only once the new
  // image has been started.
  report_copy_losses(copy);
  new_image_complete(image.get(), std::move(copy), new_path, nullptr);
}

}  // namespace

void cmd_copy(ArgVector* args, CommandMode mode) {
  // In Syntax and Help modes args holds no words, so copy_disc must not run.
  if (!answer_help_mode(COPY_TEXT, mode)) copy_disc(args);
}

}  // namespace korlix
