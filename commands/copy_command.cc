// COPY: every track of a disc image into a new image, DSK or RAW.
#include <cstdint>
#include <utility>

#include "base/report.h"
#include "commands/commands.h"
#include "commands/handler_common.h"
#include "image/image_copy.h"
#include "dosdir/new_image.h"

namespace korlix {
namespace {

// The first text is the parameter line: the help screens print it straight after the command word,
// so it must end its own line. The second is the long help.
constexpr CommandText COPY_TEXT = {
    "<image> <new image>\n",
    "Copies every track of an Einstein disc image into a new image.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "   <new image>    Einstein disc image file to be made\n"
    "\n"
    "The new image is a RAW dump when its name ends in .IMG or .RAW (a RAW dump\n"
    "holds 40 tracks on one side, 80 on one or 80 on two), an extended .DSK image\n"
    "when it ends in .DSK, and otherwise an extended .DSK image, or a RAW dump\n"
    "with -raw (which a .DSK name refuses). A DSK track of Einstein sectors alone\n"
    "is copied with its missing sectors and read errors (byte for byte from an\n"
    "extended DSK image); anything the new image cannot hold (sectors that are\n"
    "not Einstein sectors, a sector cut short, a RAW dump's missing or unreadable\n"
    "sector) is named, the image is made without it, and the exit status is then\n"
    "2. An existing file is never written over.\n"
    "\n"
    "Examples:\n"
    "  KORLIX COPY backup.img backup.dsk\n"
    "  KORLIX COPY backup.dsk backup.img\n",
};

// Word 0 is the command itself and word 1 the image, so in "COPY a.img b.dsk" word 2 is b.dsk.
constexpr std::int32_t NEW_IMAGE_WORD = 2;

// Each step returns early on failure, and both names are dealt with before the source image is
// opened.
void copy_disc(ArgVector* args) {
  const char* image_path = image_word(args);
  if (image_path == nullptr) return;
  const char* new_path = arg_get(args, NEW_IMAGE_WORD);
  // The dispatcher turns away only surplus words, so a missing one has to be caught here.
  if (new_path == nullptr) {
    report_error("No new disc image name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  ImageFormat layout = ImageFormat::Dsk;
  if (!new_image_name(new_path, &layout)) return;
  DiscImagePtr source(image_open(image_path, true));
  // The null test must come first, since the second test dereferences source.
  if (!source || !new_image_holds(layout, *source, image_path)) return;
  ImageCopy copy = copy_image(source.get(), layout);
  DiscImagePtr image = new_image_start(copy, new_path);
  if (!image) return;
  // Losses are reported only once the new image has been started; a failed start returns above
  // without listing them.
  report_copy_losses(copy);
  if (new_image_complete(image.get(), std::move(copy), new_path, nullptr)) new_image_made(copy, new_path);
}

}  // namespace

void cmd_copy(ArgVector* args, CommandMode mode) {
  // Help modes arrive with null args, so copy_disc runs only when no help was asked for.
  if (!answer_help_mode(COPY_TEXT, mode)) copy_disc(args);
}

}  // namespace korlix
