/*
 * Runs outside programs through run_process to judge drawn files. Call missing_markup_tools first,
 * since the other functions assume that their program is installed. Both functions that return a
 * plain string use an empty one for success, while the rest hand back the process result for the
 * test to inspect.
 */
#include "tests/support/markup_tools.h"

#include <cstdlib>

#include "discbuilder/host_files.h"

namespace korlix::testing {
namespace {

constexpr const char* CHROMIUM = "/usr/bin/chromium-headless-shell";

bool on_path(const std::string& program) {
  // `command` is built into the shell, so a shell is needed to ask it. The name becomes part of
  // the shell text and must be a plain word, as the callers' literals are.
  return run_process({"sh", "-c", "command -v " + program + " >/dev/null"}).status == 0;
}

// Reads a PNG's chunks, inflates its image data, undoes each row's filter
// and compares every pixel with the first. A PNG of one colour throughout
// is blank, whatever compression made of it.
constexpr const char* PNG_CHECK = R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
if data[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit('not a PNG file')
at, idat, header = 8, b'', None
while at + 8 <= len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b'IHDR':
        header = struct.unpack('>IIBBBBB', body)
    elif kind == b'IDAT':
        idat += body
    at += 12 + length
width, height, depth, colour = header[:4]
if depth != 8 or colour not in (0, 2, 4, 6):
    sys.exit('unexpected PNG format')
channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
raw = zlib.decompress(idat)
stride = width * channels
previous = bytearray(stride)
pixels = set()
for row in range(height):
    kind = raw[row * (stride + 1)]
    line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
    for i in range(stride):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + left) & 255
        elif kind == 2: line[i] = (line[i] + up) & 255
        elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    for i in range(0, stride, channels):
        pixels.add(bytes(line[i:i + channels]))
    previous = line
    if len(pixels) > 1:
        sys.exit(0)
sys.exit('every pixel has one colour')
)PY";

}  // namespace

std::string missing_markup_tools(bool browser) {
  std::string missing;
  // Each addition is a Debian package name with a leading space, so the names join into one
  // install command: without xmllint and python3 the text ends in "install libxml2-utils python3".
  if (!on_path("xmllint")) missing += " libxml2-utils";
  if (!on_path("rsvg-convert")) missing += " librsvg2-bin";
  if (!on_path("python3")) missing += " python3";
  if (browser && !std::filesystem::exists(CHROMIUM)) missing += " chromium-headless-shell";
  if (missing.empty()) return {};
  return "not installed; apt-get install" + missing;
}

ProcessResult xml_check(const std::filesystem::path& file) { return run_process({"xmllint", "--noout", file.string()}); }

ProcessResult svg_to_png(const std::filesystem::path& svg, const std::filesystem::path& png) {
  return run_process({"rsvg-convert", svg.string(), "-o", png.string()});
}

std::string png_blank_reason(const std::filesystem::path& png) {
  // The script stops with status 0 at the first row that brings a second colour; sys.exit with a
  // text prints it to standard error and gives status 1. It accepts only 8-bit grey or true
  // colour, with or without alpha, and a difference in alpha alone counts as a colour. An RGBA
  // picture 100 pixels wide has rows of 401 bytes: one for the filter kind, then 400 of pixels.
  const ProcessResult run = run_process({"python3", "-c", PNG_CHECK, png.string()});
  if (run.status == 0) return {};
  // A failure without a message still needs some text, because an empty result means the picture
  // is good.
  return run.errors.empty() ? "python3 failed" : run.errors;
}

BrowserView browser_open(const std::filesystem::path& page, const std::filesystem::path& screenshot) {
  const discbuilder::ScratchDir profile;
  BrowserView view;
  // The path is filled in whether or not the browser wrote the file, so check the run's status
  // first.
  view.screenshot = screenshot;
  // The page path is made absolute because a file URL has no working folder to resolve a relative
  // one against.
  view.run = run_process({CHROMIUM, "--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
                          "--no-first-run", "--user-data-dir=" + profile.path().string(), "--window-size=1200,1600",
                          "--screenshot=" + screenshot.string(), "--dump-dom",
                          "file://" + std::filesystem::absolute(page).string()});
  return view;
}

}  // namespace korlix::testing
