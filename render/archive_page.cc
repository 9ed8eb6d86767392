#include "render/archive_page.h"

#include <algorithm>

#include "base/number_text.h"
#include "render/disc_picture_svg.h"
#include "render/markup_text.h"
#include "render/text_renderer.h"

namespace korlix {
namespace {

constexpr const char* PAGE_STYLE =
    "body{font:14px sans-serif;margin:1.5em;color:#222}"
    "table{border-collapse:collapse;margin:.5em 0 1em}"
    "th,td{border:1px solid #bbb;padding:.2em .5em;text-align:left;vertical-align:top}"
    "th{background:#eee}td.n{text-align:right}.bad{color:#b71c1c;font-weight:bold}"
    "section{border-top:2px solid #888;margin-top:2em}.sw{display:inline-block;width:1em;height:1em;"
    "border:1px solid #555;vertical-align:middle;margin-right:.4em}ul{margin:.2em 0}";

// What a section of tables and a row of the summary take, about, for a
// full disc of 64 files.
constexpr std::size_t SECTION_ROOM = 16 * 1024;
constexpr std::size_t ROW_ROOM = 256;

// The id of image number `number`'s section, and the prefix of its
// picture's ids.
std::string section_id(std::int32_t number) {
  std::string id = "disc";
  append_decimal(id, number);
  return id;
}

void append_list(std::string& out, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += "<ul>";
  for (const std::string& line : lines) {
    out += "<li>";
    out += line;
    out += "</li>";
  }
  out += "</ul>";
}

// What is wrong beyond the files: the reader's warnings, the directory's
// unreadable sectors and the extents no file reads, each escaped.
std::vector<std::string> disc_findings(const DiscPicture& picture) {
  std::vector<std::string> lines;
  for (const ReaderWarning& warning : picture.warnings) lines.push_back(warning_line(warning));
  for (const DirectorySectorFinding& finding : picture.directory_sectors) {
    std::string line = "Directory sector ";
    append_decimal(line, finding.number);
    line += " (track ";
    append_decimal(line, finding.where.track, 2);
    line += ", sector ";
    append_decimal(line, finding.where.sector, 2);
    line += finding.unreadable ? ") could not be read" : ") was recorded with a read error";
    lines.push_back(line);
  }
  for (const OrphanExtents& orphan : picture.orphans) {
    std::string line = "Extents of ";
    append_entry_name(line, orphan.name);
    line += " that no file reads:";
    for (const std::int32_t extent : orphan.extents) {
      line += ' ';
      append_decimal(line, extent);
    }
    lines.push_back(line);
  }
  return lines;
}

void append_flag_cell(std::string& out, bool flag) { out += flag ? "<td>yes</td>" : "<td></td>"; }

// With `drawn`, each name beside a swatch of its colour in the picture.
void append_files_table(std::string& out, const DiscPicture& picture, bool drawn) {
  out += "<h3>Files</h3>";
  if (picture.files.empty()) {
    out += "<p>No files.</p>";
    return;
  }
  out += "<table><tr><th>Name</th><th>User</th><th>Size</th><th>Read-only</th><th>System</th>"
         "<th>CHECK</th></tr>\n";
  for (std::size_t number = 0; number < picture.files.size(); ++number) {
    const PictureFile& file = picture.files[number];
    out += "<tr><td>";
    if (drawn) {
      out += "<span class=\"sw\" style=\"background:";
      out += picture_file_colour(static_cast<std::int32_t>(number));
      out += "\"></span>";
    }
    append_entry_name(out, file.name);
    out += "</td><td class=\"n\">";
    append_decimal(out, file.user);
    out += "</td><td class=\"n\">";
    append_decimal(out, file.bytes);
    out += "</td>";
    append_flag_cell(out, file.read_only);
    append_flag_cell(out, file.system);
    out += file.verdict == CheckVerdict::Damaged ? "<td class=\"bad\">" : "<td>";
    out += check_verdict_word(file.verdict);
    std::vector<std::string> problems;
    for (const FileProblem& problem : file.problems) {
      problems.emplace_back();
      append_file_problem(problems.back(), problem, append_entry_name);
    }
    append_list(out, problems);
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

void append_deleted_table(std::string& out, const DiscPicture& picture) {
  out += "<h3>Deleted files</h3>";
  if (picture.deleted.empty()) {
    out += "<p>No deleted files.</p>\n";
    return;
  }
  out += "<table><tr><th>Name</th><th>Size</th></tr>\n";
  for (const DirFile& file : picture.deleted) {
    out += "<tr><td>";
    append_entry_name(out, file.name);
    out += "</td><td class=\"n\">";
    append_decimal(out, file.bytes);
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

const char* disc_verdict(const DiscPicture& picture) {
  if (!picture.readable) return "cannot be read";
  return picture.has_errors() ? "DAMAGED" : "OK";
}

void append_row(ArchivePage& page, const DiscPicture& picture, const std::string& id) {
  std::string& out = page.rows;
  out += "<tr><td><a href=\"#";
  out += id;
  out += "\">";
  append_shown_bytes(out, picture.path);
  out += "</a></td><td>";
  if (picture.readable) append_escaped(out, geometry_words(picture));
  out += "</td><td class=\"n\">";
  append_decimal(out, static_cast<std::int32_t>(picture.files.size()));
  out += "</td><td class=\"n\">";
  append_decimal(out, picture.damaged_files);
  out += picture.has_errors() ? "</td><td class=\"bad\">" : "</td><td>";
  out += disc_verdict(picture);
  out += "</td></tr>\n";
}

void append_section(ArchivePage& page, const DiscPicture& picture, const std::string& id) {
  std::string& out = page.sections;
  out += "<section id=\"";
  out += id;
  out += "\"><h2>";
  append_shown_bytes(out, picture.path);
  out += "</h2>\n";
  if (!picture.readable) {
    out += "<p class=\"bad\">This image cannot be read.</p>";
    std::vector<std::string> lines;
    for (const ErrorReport& report : picture.errors) {
      lines.emplace_back();
      append_shown_bytes(lines.back(), error_line(report));
    }
    append_list(out, lines);
    out += "</section>\n";
    return;
  }
  out += "<p>";
  append_escaped(out, geometry_words(picture));
  out += ". CHECK: ";
  out += disc_verdict(picture);
  out += "</p>\n";
  append_list(out, disc_findings(picture));
  const bool drawn = page.images <= PAGE_PICTURES_FOR_ALL || picture.has_errors();
  if (drawn) {
    append_disc_picture(out, picture, id + "-", false);
  } else {
    out += "<p>No picture: this disc has no errors, and the page draws only discs with errors.</p>\n";
  }
  append_files_table(out, picture, drawn);
  append_deleted_table(out, picture);
  out += "</section>\n";
}

// Room for a section of tables and a row per image, of which only the pages
// written are taken from the system: a page of a large archive then grows
// in place, never copied to a buffer twice its size. Made once the first
// image has been read and let go: a block this large taken before it sat
// where the heap gives the images their buffers, and each image's buffer
// then came from fresh pages.
void make_room(ArchivePage& page) {
  const auto images = static_cast<std::size_t>(std::max(page.images, 0));
  page.sections.reserve(images * SECTION_ROOM);
  page.rows.reserve(images * ROW_ROOM);
}

}  // namespace

ArchivePage page_begin(const std::string& title, std::int32_t images) {
  ArchivePage page;
  page.title = title;
  page.images = images;
  return page;
}

void page_add(ArchivePage& page, const DiscPicture& picture) {
  if (page.added == 0) make_room(page);
  const std::string id = section_id(++page.added);
  page.most_files = std::max(page.most_files, static_cast<std::int32_t>(picture.files.size()));
  append_row(page, picture, id);
  append_section(page, picture, id);
}

std::string page_finish(ArchivePage&& page) {
  std::string out;
  out.reserve(page.rows.size() + 64 * 1024);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  append_shown_bytes(out, page.title);
  out += "</title>\n<style>";
  out += PAGE_STYLE;
  append_picture_style(out, page.most_files);
  out += "</style>\n</head>\n<body>\n";
  append_picture_patterns(out, true);
  out += "<h1>";
  append_shown_bytes(out, page.title);
  out += "</h1>\n<p>";
  append_decimal(out, page.added);
  out += page.added == 1 ? " disc image." : " disc images.";
  if (page.images > PAGE_PICTURES_FOR_ALL) {
    out += " More than ";
    append_decimal(out, PAGE_PICTURES_FOR_ALL);
    out += " images: only those with errors are drawn.";
  }
  out += "</p>\n<table><tr><th>Image</th><th>Geometry</th><th>Files</th><th>Damaged files</th>"
         "<th>CHECK</th></tr>\n";
  out += page.rows;
  out += "</table>\n";
  // The sections, the bulk of the page, stay where they were made: the
  // head goes in before them, within the room they were given.
  std::string document = std::move(page.sections);
  document.insert(0, out);
  document += "</body>\n</html>\n";
  return document;
}

}  // namespace korlix
