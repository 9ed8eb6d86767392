// The outside programs that check DRAW's pictures and pages as their
// readers see them: xmllint (libxml2-utils) for well-formed XML,
// rsvg-convert (librsvg2-bin) to render a picture, and Debian's headless
// Chromium (chromium-headless-shell) to open a page as a browser does.
// Each runs as a process with a fixed argument vector and no shell.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/run_process.h"

namespace korlix::testing {

// Empty when xmllint and rsvg-convert are there (and, with `browser`,
// chromium-headless-shell); otherwise what is missing and how to install
// it, for GTEST_SKIP.
std::string missing_markup_tools(bool browser);

// xmllint --noout on the file: status 0 when it is well-formed XML.
ProcessResult xml_check(const std::filesystem::path& file);

// Renders an SVG file to a PNG file with rsvg-convert.
ProcessResult svg_to_png(const std::filesystem::path& svg, const std::filesystem::path& png);

// Empty when the PNG file decodes and holds pixels of more than one colour
// (something was drawn); otherwise why not. Decoded by python3's zlib.
std::string png_blank_reason(const std::filesystem::path& png);

// A page as headless Chromium shows it: a screenshot of its first screen
// and the DOM it built, serialised. The browser runs without a sandbox (the
// suites run as root), in a fresh profile, with background networking off.
struct BrowserView {
  ProcessResult run;  // its output is the DOM
  std::filesystem::path screenshot;
};
BrowserView browser_open(const std::filesystem::path& page, const std::filesystem::path& screenshot);

}  // namespace korlix::testing
