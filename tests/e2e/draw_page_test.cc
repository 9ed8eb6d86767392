// DRAW's pages in a real browser: headless Chromium opens the page of the
// sample discs, of the folder of dumps in $KORLIX_DISCS and of a disc whose
// names and folder are made to look like markup, takes a screenshot that
// must show something, and hands back the DOM it built: one section per
// image, one row per file, and no element or attribute made from a name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/markup_tools.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

std::int32_t count_of(const std::string& text, const std::string& piece) {
  std::int32_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// The files DIR lists on every image of a folder, from its count lines.
std::int32_t files_listed(const fs::path& folder) {
  const RunResult run = run_korlix({"DIR", folder.string()});
  std::int32_t files = 0;
  for (std::size_t at = run.output.find(" files found."); at != std::string::npos;
       at = run.output.find(" files found.", at + 1)) {
    const std::size_t start = run.output.rfind(' ', at - 1) + 1;
    files += std::stoi(run.output.substr(start, at - start));
  }
  return files;
}

class DrawPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missing_markup_tools(true);
    if (!missing.empty()) GTEST_SKIP() << missing;
    if (korlix_is_windows_build()) GTEST_SKIP() << "the browser opens the Linux build's pages";
  }

  // Draws the folder into a page, opens it and checks what every page
  // must show; the DOM.
  std::string open_page(const fs::path& folder, std::int32_t images) {
    const fs::path page = scratch / "page.html";
    fs::remove(page);
    const RunResult run = run_korlix({"DRAW", folder.string(), page.string()});
    EXPECT_EQ(count_of(run.output, "Drawing: "), images) << run.output;
    const BrowserView view = browser_open(page, scratch / "screen.png");
    EXPECT_EQ(view.run.status, 0) << view.run.errors;
    EXPECT_EQ(png_blank_reason(view.screenshot), "");
    const std::string& dom = view.run.output;
    EXPECT_EQ(count_of(dom, "<section id=\"disc"), images);
    EXPECT_EQ(count_of(dom, "<tr><td><a href=\"#disc"), images);
    EXPECT_EQ(count_of(dom, "<script"), 0);
    return dom;
  }

  ScratchDir scratch;
};

TEST_F(DrawPage, TheSamplesOpenWithASectionPerImageAndARowPerFile) {
  const fs::path samples = KORLIX_SAMPLE_DIR;
  const std::string dom = open_page(samples, 5);
  EXPECT_EQ(count_of(dom, "<span class=\"sw\""), files_listed(samples));
  EXPECT_EQ(count_of(dom, "data-track=\""), 5 * 400);
}

TEST_F(DrawPage, TheFolderOfDumpsOpensWithASectionPerImageAndARowPerFile) {
  const char* dumps = std::getenv("KORLIX_DISCS");
  if (dumps == nullptr) GTEST_SKIP() << "KORLIX_DISCS names no folder of dumps";
  std::int32_t images = 0;
  for (const auto& entry : fs::directory_iterator(dumps)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".dsk" || extension == ".img") ++images;
  }
  const std::string dom = open_page(dumps, images);
  EXPECT_EQ(count_of(dom, "<span class=\"sw\""), files_listed(dumps));
}

// Names and a folder built to break out of text and attributes stay text.
TEST_F(DrawPage, NamesAndFoldersThatLookLikeMarkupStayText) {
  const fs::path folder = scratch / "\"><img src=x onerror=1>";
  fs::create_directories(folder);
  DiscBuilder disc;
  disc.add_file(disc_file("<SCRIPT>", "&AM", numbered_bytes(300, 1)));
  disc.add_file(disc_file("\"><IMG S", "RC=", numbered_bytes(300, 2)));
  disc.write(folder / "x.dsk", ImageFormat::Dsk);
  const std::string dom = open_page(folder, 1);
  EXPECT_EQ(count_of(dom, "<img"), 0);
  EXPECT_EQ(count_of(dom, "onerror=\""), 0);
  EXPECT_EQ(count_of(dom, "s.rc="), 0);
  EXPECT_NE(dom.find("&lt;SCRIPT&gt;.&amp;AM"), std::string::npos);
  EXPECT_NE(dom.find("\"&gt;&lt;IMG S.RC="), std::string::npos);
  EXPECT_NE(dom.find("\"&gt;&lt;img src=x onerror=1&gt;/x.dsk"), std::string::npos);
  EXPECT_EQ(count_of(dom, "<span class=\"sw\""), 2);
}

}  // namespace
}  // namespace korlix::testing
