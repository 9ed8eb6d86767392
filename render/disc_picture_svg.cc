/*
 * Draws a disc as SVG text: each side a set of concentric rings, each ring a track cut into
 * sectors, with a legend beside them. The legend is gathered first, because its length helps to
 * set the height; then come one shape per cylinder, the sectors as turned copies of those shapes,
 * the marks over them and the legend. Colours, turns and hatching are not in the picture itself
 * but in a style sheet and patterns that it refers to by class and id. A standalone picture
 * carries its own; a page writes them once for all its pictures.
 */
#include "render/disc_picture_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/number_text.h"
#include "render/markup_text.h"

namespace korlix {
namespace {

// The layout of a picture, in pixels. A ring is one cylinder wide; the
// hole in the middle leaves the innermost rings room to be told apart.
constexpr double RING_WIDTH = 6.0;
constexpr double HOLE_RADIUS = 30.0;
constexpr std::int32_t MARGIN = 20;
constexpr std::int32_t TITLE_HEIGHT = 48;  // two lines of title
constexpr std::int32_t SIDE_LABEL_HEIGHT = 18;
constexpr std::int32_t LEGEND_WIDTH = 250;
constexpr std::int32_t LEGEND_ROW = 18;
constexpr double PI = 3.14159265358979323846;
constexpr double SECTOR_DEGREES = 360.0 / PICTURE_SECTORS;

// The colours of what a sector holds, other than a file's bytes.
constexpr const char* SYSTEM_COLOUR = "#455a64";
constexpr const char* DIRECTORY_COLOUR = "#fdd835";
constexpr const char* SHARED_COLOUR = "#d81b60";
constexpr const char* BEYOND_COLOUR = "#9e9e9e";
constexpr const char* FREE_COLOUR = "#eceff1";

// Twelve colours far apart from each other and from those above; a disc
// of more files takes hues around the circle by the golden angle, each a
// different one.
constexpr std::array<const char*, 12> FILE_PALETTE = {
    "#1e88e5", "#43a047", "#fb8c00", "#8e24aa", "#00acc1", "#6d4c41",
    "#7cb342", "#3949ab", "#f4511e", "#00897b", "#c0ca33", "#1b5e20",
};

// These words serve twice, as a sector's data-holds value and, after "k-", as the class of a
// legend swatch. The selectors in append_picture_style spell them out again, so a word changed
// here must change there, or the sector loses its colour.
const char* holds_word(SectorHolds holds) {
  switch (holds) {
    case SectorHolds::System: return "system";
    case SectorHolds::Directory: return "directory";
    case SectorHolds::File: return "file";
    case SectorHolds::PastEnd: return "past-end";
    case SectorHolds::Shared: return "shared";
    case SectorHolds::BeyondDataArea: return "beyond-data-area";
    case SectorHolds::Free: break;
  }
  return "free";
}

// Both ways of being absent share one word here, as they share one mark and one legend row; only
// the tooltip, through state_phrase, tells them apart.
const char* state_word(PieceStatus state) {
  switch (state) {
    case PieceStatus::Sound: break;
    case PieceStatus::ReadError: return "read-error";
    case PieceStatus::MissingFromImage:
    case PieceStatus::OutsideImage: return "not-in-image";
  }
  return "sound";
}

// What a tooltip says of a sector's state, after what it holds.
const char* state_phrase(PieceStatus state) {
  switch (state) {
    case PieceStatus::Sound: break;
    case PieceStatus::ReadError: return ", recorded with a read error";
    case PieceStatus::MissingFromImage: return ", missing from the image";
    case PieceStatus::OutsideImage: return ", outside the image";
  }
  return "";
}

// A coordinate with one decimal, as "%.1f" gives it, in whole tenths: a
// picture has a thousand of them, and printf's floating point costs a
// fifth of drawing a disc.
void append_fixed(std::string& out, double value) {
  const long tenths = std::lround(value * 10);
  // The sign is written by itself because the whole part can lose it: -0.4 is -4 tenths, whose
  // whole part is 0.
  if (tenths < 0) out += '-';
  const long magnitude = tenths < 0 ? -tenths : tenths;
  append_decimal(out, static_cast<std::int32_t>(magnitude / 10));
  out += '.';
  out += static_cast<char>('0' + magnitude % 10);
}

// The mark drawn over a sector, by its class; none for a sound sector that
// one file or none holds.
const char* mark_class(const PictureSector& sector) {
  // The order sets the priority: a shared sector that also has a read error is hatched, not
  // outlined, since a sector takes one mark at most.
  if (sector.state == PieceStatus::ReadError) return "mr";
  if (sector.state != PieceStatus::Sound) return "mm";
  if (sector.holds == SectorHolds::Shared) return "ms";
  return nullptr;
}

// The measurements that the title, sides and legend are placed by, worked out once by layout_of so
// that they agree. The radius is that of the outermost ring's outer edge.
struct Layout {
  std::int32_t cylinders = 0;
  std::int32_t sides = 1;
  double radius = HOLE_RADIUS;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t legend_rows = 0;
};

// The entries of the legend: what the sectors hold and the marks, each
// shown where the picture has one.
struct LegendEntry {
  // Can name two classes: "k-read-error mr" takes its fill from the mark's rule, which stands
  // later in the style sheet, so the swatch shows the same hatch as the disc.
  std::string swatch_class;  // the swatch's fill, as the sectors'
  std::string words;  // escaped
};

std::vector<LegendEntry> legend_entries(const DiscPicture& picture) {
  // Indexed by the enumerator's own value, so it must be as long as SectorHolds has enumerators;
  // one added there needs a longer table here.
  std::array<bool, 7> holds_used{};
  std::array<bool, 3> marks_used{};  // read error, not in the image, shared
  for (const PictureTrack& track : picture.track_sides) {
    for (const PictureSector& sector : track.sectors) {
      holds_used[static_cast<std::size_t>(sector.holds)] = true;
      if (sector.state == PieceStatus::ReadError) marks_used[0] = true;
      if (sector.state == PieceStatus::MissingFromImage || sector.state == PieceStatus::OutsideImage)
        marks_used[1] = true;
      if (sector.holds == SectorHolds::Shared) marks_used[2] = true;
    }
  }
  std::vector<LegendEntry> entries;
  const auto add_holds = [&](SectorHolds holds, const char* words) {
    if (holds_used[static_cast<std::size_t>(holds)]) entries.push_back({std::string("k-") + holds_word(holds), words});
  };
  add_holds(SectorHolds::System, "system tracks");
  add_holds(SectorHolds::Directory, "directory");
  add_holds(SectorHolds::Free, "free");
  add_holds(SectorHolds::BeyondDataArea, "beyond the data area");
  add_holds(SectorHolds::Shared, "shared by two or more files (outlined)");
  add_holds(SectorHolds::PastEnd, "a file past its end (its colour, paler)");
  if (marks_used[0]) entries.push_back({"k-read-error mr", "recorded with a read error (hatched)"});
  if (marks_used[1]) entries.push_back({"k-not-in-image mm", "not in the image (cross-hatched)"});
  // The file's place in the list is its colour class, the same number that a sector's claim
  // carries, so this loop must keep the list's order. SectorHolds::File has no row of its own
  // because these rows stand for it.
  for (std::size_t file = 0; file < picture.files.size(); ++file) {
    std::string words;
    append_entry_name(words, picture.files[file].name);
    if (picture.files[file].user != 0) words += " (user " + std::to_string(picture.files[file].user) + ")";
    entries.push_back({"f" + std::to_string(file), words});
  }
  return entries;
}

Layout layout_of(const DiscPicture& picture, std::int32_t legend_rows) {
  Layout layout;
  layout.sides = picture.sides == 2 ? 2 : 1;
  // The list holds a track for each side of each cylinder, so 80 entries on two sides make 40
  // cylinders.
  layout.cylinders = static_cast<std::int32_t>(picture.track_sides.size()) / layout.sides;
  layout.radius = HOLE_RADIUS + RING_WIDTH * layout.cylinders;
  const auto diameter = static_cast<std::int32_t>(std::ceil(2 * layout.radius));
  layout.legend_rows = legend_rows;
  // With 40 cylinders the radius is 30 + 6 * 40 = 270 and the diameter 540, so one side makes a
  // picture 20 + 560 + 250 = 830 wide, two sides 1390.
  layout.width = MARGIN + layout.sides * (diameter + MARGIN) + LEGEND_WIDTH;
  // The taller of disc and legend decides the height. For 40 cylinders the disc needs 18 + 540 =
  // 558, which a legend of 30 rows just equals; from 31 rows on the legend sets it.
  const std::int32_t drawing = std::max(SIDE_LABEL_HEIGHT + diameter, (legend_rows + 1) * LEGEND_ROW);
  layout.height = TITLE_HEIGHT + drawing + MARGIN;
  return layout;
}

// One ring's sector at the top of the disc, centred on the origin: an
// annulus piece from 12 o'clock clockwise; the others are turned from it.
void append_ring_shape(std::string& out, std::string_view prefix, std::int32_t cylinder, const Layout& layout) {
  // Cylinder 0 is the outermost ring. Of 40 cylinders it spans radius 264 to 270, and cylinder 39
  // spans 30 to 36, against the hole.
  const double outer = HOLE_RADIUS + RING_WIDTH * (layout.cylinders - cylinder);
  const double inner = outer - RING_WIDTH;
  const double angle = SECTOR_DEGREES * PI / 180.0;
  out += "<path id=\"";
  out += prefix;
  out += 'r';
  append_decimal(out, cylinder);
  // The path runs clockwise along the outer arc, in to the inner one and back anticlockwise, which
  // is why the two sweep flags differ. The large-arc flag of 0 holds only while a sector spans
  // less than half a circle. Heights are negated because y grows downwards in SVG.
  out += "\" d=\"M0,";
  append_fixed(out, -outer);
  out += "A";
  append_fixed(out, outer);
  out += ',';
  append_fixed(out, outer);
  out += " 0 0,1 ";
  append_fixed(out, outer * std::sin(angle));
  out += ',';
  append_fixed(out, -outer * std::cos(angle));
  out += "L";
  append_fixed(out, inner * std::sin(angle));
  out += ',';
  append_fixed(out, -inner * std::cos(angle));
  out += "A";
  append_fixed(out, inner);
  out += ',';
  append_fixed(out, inner);
  out += " 0 0,0 0,";
  append_fixed(out, -inner);
  out += "Z\"/>\n";
}

// "Track 05 (cylinder 2, side 1)", or "Track 04" on a one-sided disc.
void append_track_words(std::string& out, const PictureTrack& track, std::int32_t sides) {
  out += "Track ";
  append_decimal(out, track.linear, 2);
  if (sides == 2) {
    out += " (cylinder ";
    append_decimal(out, track.cylinder);
    out += ", side ";
    append_decimal(out, track.side);
    out += ')';
  }
}

void append_claim(std::string& out, const DiscPicture& picture, const SectorClaim& claim) {
  // A claim whose file number is not in the list adds no words, rather than reading outside the
  // list.
  if (claim.file < 0 || claim.file >= static_cast<std::int32_t>(picture.files.size())) return;
  append_entry_name(out, picture.files[static_cast<std::size_t>(claim.file)].name);
  if (claim.past_end) {
    out += ", past its end";
    return;
  }
  out += " bytes ";
  append_decimal(out, claim.first_byte);
  out += '-';
  append_decimal(out, claim.last_byte);
}

// What the sectors from `first` to `last` of a run hold, as their tooltip
// says it: the run shares what it holds and its state; a file's run names
// its bytes from the first sector's first to the last sector's last.
void append_holds_words(std::string& out, const DiscPicture& picture, const PictureSector& first,
                        const PictureSector& last) {
  switch (first.holds) {
    case SectorHolds::System: out += "system track"; break;
    case SectorHolds::Directory:
      out += "directory, entries ";
      append_decimal(out, first.sector * 16);
      out += '-';
      append_decimal(out, last.sector * 16 + 15);
      break;
    case SectorHolds::File: {
      // A file's sector may also be claimed past the end of another file. The claim on real bytes
      // is the one to name, and the first claim is only a fallback. Sectors held as File or
      // PastEnd must have at least one claim, since front() of an empty list is undefined.
      const SectorClaim* own = &first.claims.front();
      for (const SectorClaim& claim : first.claims) {
        if (!claim.past_end) own = &claim;
      }
      // A copy, because its end is moved: a run whose sectors hold bytes 0-511 and 512-1023 reads
      // "bytes 0-1023". continues_run joins a file's sectors only when their bytes follow on, so
      // the range has no gap.
      SectorClaim run = *own;
      for (const SectorClaim& claim : last.claims) {
        if (!claim.past_end) run.last_byte = claim.last_byte;
      }
      append_claim(out, picture, run);
      break;
    }
    case SectorHolds::PastEnd: append_claim(out, picture, first.claims.front()); break;
    case SectorHolds::Shared: {
      out += "shared by ";
      for (std::size_t index = 0; index < first.claims.size(); ++index) {
        // Three claims read "A, B and C".
        if (index > 0) out += index + 1 == first.claims.size() ? " and " : ", ";
        append_claim(out, picture, first.claims[index]);
      }
      break;
    }
    case SectorHolds::BeyondDataArea: out += "beyond the data area"; break;
    case SectorHolds::Free: out += "free"; break;
  }
  // A damaged entry can name a block of the system tracks or the directory.
  if ((first.holds == SectorHolds::System || first.holds == SectorHolds::Directory) && !first.claims.empty()) {
    // Only the first claim is named here, however many there are.
    out += "; also named by ";
    append_claim(out, picture, first.claims.front());
  }
}

// True when sector `next` continues the run that `last` ends on one tooltip:
// both sound, holding the same, and for a file's bytes the next of them.
bool continues_run(const PictureSector& last, const PictureSector& next) {
  // An unsound sector always stands alone, which lets append_track take the state of a run from
  // its first sector.
  if (last.state != PieceStatus::Sound || next.state != PieceStatus::Sound || last.holds != next.holds) return false;
  switch (last.holds) {
    // Each shared sector lists its own claims with their bytes, so no two can go under one
    // tooltip.
    case SectorHolds::Shared: return false;
    case SectorHolds::File:
    case SectorHolds::PastEnd:
      // A sector with a second claim is kept out of runs, as the joined tooltip names a single
      // file.
      if (last.claims.size() != 1 || next.claims.size() != 1 || last.claims[0].file != next.claims[0].file)
        return false;
      // After bytes 0-511 only a sector that starts at byte 512 continues the run. On a track
      // whose ids are interleaved, neighbours under the head are often not neighbours in the file,
      // and the run ends. Bytes past the end have no numbers in the tooltip, so there the same
      // file is enough.
      return last.holds == SectorHolds::PastEnd || next.claims[0].first_byte == last.claims[0].last_byte + 1;
    case SectorHolds::System:
    case SectorHolds::Directory:
    case SectorHolds::BeyondDataArea:
    // A system or directory sector that a file's entry also names needs the extra words in its
    // tooltip, so it does not join its neighbours.
    case SectorHolds::Free: return last.claims.empty() && next.claims.empty();
  }
  return false;
}

// "sector 03", "sectors 02-05", or the ids of a run that does not count up
// one by one: "sectors 00, 05, 01".
void append_sector_words(std::string& out, const PictureTrack& track, std::size_t first, std::size_t last) {
  if (first == last) {
    out += "sector ";
    append_decimal(out, track.sectors[first].sector, 2);
    return;
  }
  // The arguments are places in the track's list, not sector ids; whether the ids count up has to
  // be known before the first is written, since it picks the separator.
  bool counting = true;
  for (std::size_t place = first + 1; place <= last; ++place)
    counting = counting && track.sectors[place].sector == track.sectors[place - 1].sector + 1;
  out += "sectors ";
  for (std::size_t place = first; place <= last; ++place) {
    // In a counting run only the ends are written: ids 2, 3, 4, 5 give "02", then "-05".
    if (counting && place != first && place != last) continue;
    if (place != first) out += counting ? "-" : ", ";
    append_decimal(out, track.sectors[place].sector, 2);
  }
}

void append_sector_element(std::string& out, std::string_view prefix, const PictureTrack& track,
                           std::size_t place) {
  // The place in the list decides the angle, while the sector's id goes only into data-sector and
  // the tooltip. So a track listed as 0, 5, 1 shows sector 5 in the second position.
  const PictureSector& sector = track.sectors[place];
  out += "<use href=\"#";
  out += prefix;
  out += 'r';
  append_decimal(out, track.cylinder);
  out += '"';
  const bool file_colour = sector.holds == SectorHolds::File || sector.holds == SectorHolds::PastEnd;
  // Place 0 needs no turning class, because the ring shape already lies there. What is neither a
  // file's nor past a file's end needs no colour class: its data-holds value selects the fill.
  if (place > 0 || file_colour) {
    out += " class=\"";
    if (place > 0) {
      out += 'p';
      append_decimal(out, static_cast<std::int32_t>(place));
    }
    if (file_colour) {
      if (place > 0) out += ' ';
      out += 'f';
      // The choice matches append_holds_words, a claim on real bytes before one past the end, so
      // that the colour and the tooltip speak of the same file.
      std::int32_t file = sector.claims.front().file;
      for (const SectorClaim& claim : sector.claims) {
        if (!claim.past_end) file = claim.file;
      }
      append_decimal(out, file);
    }
    out += '"';
  }
  out += " data-track=\"";
  append_decimal(out, track.linear);
  out += "\" data-sector=\"";
  append_decimal(out, sector.sector);
  out += "\" data-state=\"";
  out += state_word(sector.state);
  out += "\" data-holds=\"";
  out += holds_word(sector.holds);
  out += "\"/>";
}

// One track's sectors, each run that shares a tooltip in a group under it.
void append_track(std::string& out, const DiscPicture& picture, std::string_view prefix, const PictureTrack& track) {
  // The step is at the end of the body: a run covers at least its first sector, so the next run
  // starts further on and the loop ends. Sectors are compared pair by pair, each with the one just
  // before it.
  for (std::size_t first = 0; first < track.sectors.size();) {
    std::size_t last = first;
    while (last + 1 < track.sectors.size() && continues_run(track.sectors[last], track.sectors[last + 1])) ++last;
    out += "<g><title>";
    append_track_words(out, track, picture.sides);
    out += ", ";
    append_sector_words(out, track, first, last);
    out += ": ";
    append_holds_words(out, picture, track.sectors[first], track.sectors[last]);
    out += state_phrase(track.sectors[first].state);
    out += "</title>";
    for (std::size_t place = first; place <= last; ++place) append_sector_element(out, prefix, track, place);
    out += "</g>\n";
    first = last + 1;
  }
}

// The marks over the unsound and shared sectors of one side, drawn after
// all its sectors so that no ring covers them; they take no pointer, so
// the tooltip is the sector's.
void append_marks(std::string& out, const DiscPicture& picture, std::string_view prefix, std::int32_t side) {
  for (const PictureTrack& track : picture.track_sides) {
    if (track.side != side) continue;
    for (std::size_t place = 0; place < track.sectors.size(); ++place) {
      const char* mark = mark_class(track.sectors[place]);
      if (mark == nullptr) continue;
      // The mark is the sector's own shape again, with the same turning class, so it covers that
      // sector exactly.
      out += "<use href=\"#";
      out += prefix;
      out += 'r';
      append_decimal(out, track.cylinder);
      out += "\" class=\"";
      if (place > 0) {
        out += 'p';
        append_decimal(out, static_cast<std::int32_t>(place));
        out += ' ';
      }
      out += mark;
      out += "\"/>\n";
    }
  }
}

void append_side(std::string& out, const DiscPicture& picture, std::string_view prefix, const Layout& layout,
                 std::int32_t side) {
  // Rounded up as in layout_of, which reserved the width; the two must agree, or the second disc
  // drifts from its place. With 40 cylinders, side 1 is centred at 20 + 560 + 270 = 850 across and
  // 48 + 18 + 270 = 336 down.
  const double diameter = std::ceil(2 * layout.radius);
  const double centre_x = MARGIN + side * (diameter + MARGIN) + layout.radius;
  const double centre_y = TITLE_HEIGHT + SIDE_LABEL_HEIGHT + layout.radius;
  out += "<text x=\"";
  append_fixed(out, centre_x);
  out += "\" y=\"";
  append_decimal(out, TITLE_HEIGHT + SIDE_LABEL_HEIGHT - 5);
  out += "\" text-anchor=\"middle\">Side ";
  append_decimal(out, side);
  // The group moves the origin to the disc's centre. The ring shapes are drawn about the origin
  // and the style sheet's rotations turn about it, so both depend on this.
  out += "</text>\n<g transform=\"translate(";
  append_fixed(out, centre_x);
  out += ',';
  append_fixed(out, centre_y);
  out += ")\">\n";
  for (const PictureTrack& track : picture.track_sides) {
    if (track.side == side) append_track(out, picture, prefix, track);
  }
  append_marks(out, picture, prefix, side);
  out += "</g>\n";
}

void append_legend(std::string& out, const std::vector<LegendEntry>& entries, const Layout& layout) {
  const std::int32_t left = layout.width - LEGEND_WIDTH;
  // Puts the bottom of the first swatch, 14 high, level with the top of the discs: 52 + 14 = 48 +
  // 18.
  std::int32_t top = TITLE_HEIGHT + SIDE_LABEL_HEIGHT - 14;
  for (const LegendEntry& entry : entries) {
    out += "<rect x=\"";
    append_decimal(out, left);
    out += "\" y=\"";
    append_decimal(out, top);
    out += "\" width=\"14\" height=\"14\" class=\"";
    out += entry.swatch_class;
    out += "\"/><text x=\"";
    append_decimal(out, left + 20);
    out += "\" y=\"";
    append_decimal(out, top + 12);
    out += "\">";
    out += entry.words;
    out += "</text>\n";
    top += LEGEND_ROW;
  }
}

void append_title(std::string& out, const DiscPicture& picture) {
  out += "<text class=\"t\" x=\"";
  append_decimal(out, MARGIN);
  out += "\" y=\"20\">";
  append_shown_bytes(out, picture.path);
  out += "</text>\n<text x=\"";
  append_decimal(out, MARGIN);
  out += "\" y=\"38\">";
  // An unreadable image gets the reader's reports in place of its geometry, all on this one line
  // of text.
  if (!picture.readable) {
    out += "Cannot be read";
    for (const ErrorReport& report : picture.errors) {
      out += ": ";
      append_shown_bytes(out, error_line(report));
    }
  } else {
    append_escaped(out, geometry_words(picture));
    out += picture.format == ImageFormat::Raw ? "; sectors in id order (a RAW dump records no order)"
                                              : "; sectors in the order each track lists them";
  }
  out += "</text>\n";
}

void hsl_to_hex(double hue, double saturation, double lightness, std::string& out) {
  // Hue is in degrees from 0, saturation and lightness run from 0 to 1, and `out` is replaced, not
  // added to. Chroma is the gap between the strongest and weakest channel, and base lifts all
  // three to the wanted lightness. Hue 15, saturation 0.6 and lightness 0.38 give chroma 0.456,
  // part 0.114 and base 0.152, hence red 155, green 68 and blue 39.
  const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double part = chroma * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
  const double base = lightness - chroma / 2;
  std::array<double, 3> rgb{};
  const auto sextant = static_cast<std::int32_t>(hue / 60.0) % 6;
  switch (sextant) {
    case 0: rgb = {chroma, part, 0}; break;
    case 1: rgb = {part, chroma, 0}; break;
    case 2: rgb = {0, chroma, part}; break;
    case 3: rgb = {0, part, chroma}; break;
    case 4: rgb = {part, 0, chroma}; break;
    default: rgb = {chroma, 0, part}; break;
  }
  out = "#";
  for (const double channel : rgb) {
    const auto value = static_cast<std::uint32_t>(std::lround((channel + base) * 255));
    append_hex(out, std::min<std::uint32_t>(value, 255), 2);
  }
}

// The colour of a file past the palette: each step of the golden angle
// lands on a hue no earlier step took; the lightness steps apart the few
// that come near each other.
std::string golden_angle_colour(std::int32_t file) {
  // File 12 is the first beyond the palette and gets hue 15; files 13, 14 and 15 get about 152.5,
  // 290 and 67.5. Lightness goes 0.38, 0.48, 0.58 and then starts again.
  const std::int32_t beyond = std::max(file, 0) - static_cast<std::int32_t>(FILE_PALETTE.size());
  std::string colour;
  hsl_to_hex(std::fmod(15.0 + beyond * 137.508, 360.0), 0.6, 0.38 + (beyond % 3) * 0.1, colour);
  return colour;
}

}  // namespace

std::string picture_file_colour(std::int32_t file) {
  // The colour depends on the number alone, so the style sheet, the legend and the swatches in a
  // page's file table agree without passing colours around.
  if (file >= 0 && file < static_cast<std::int32_t>(FILE_PALETTE.size()))
    return FILE_PALETTE[static_cast<std::size_t>(file)];
  return golden_angle_colour(file);
}

void append_picture_style(std::string& out, std::int32_t files) {
  // `files` must be at least the file count of the fullest disc drawn with this sheet, which is
  // why a page passes the most of any disc added. A sector whose file has no rule would fall back
  // to SVG's black fill.
  out += "text{font:12px sans-serif;fill:#222}.t{font-weight:bold;font-size:14px}"
         "use{stroke:#fff;stroke-width:.4}";
  for (std::int32_t place = 1; place < PICTURE_SECTORS; ++place) {
    out += ".p";
    append_decimal(out, place);
    out += "{transform:rotate(";
    // Place 3 is turned by 108 degrees. The step of 36 is a tenth of a circle and has to equal
    // SECTOR_DEGREES, which shapes the rings, or sectors would overlap or leave gaps.
    append_decimal(out, place * 36);
    out += "deg)}";
  }
  // Each pair of selectors colours the sectors by attribute and the legend's swatches by class.
  out += "[data-holds=system],.k-system{fill:";
  out += SYSTEM_COLOUR;
  out += "}[data-holds=directory],.k-directory{fill:";
  out += DIRECTORY_COLOUR;
  out += "}[data-holds=shared],.k-shared{fill:";
  out += SHARED_COLOUR;
  out += "}[data-holds=beyond-data-area],.k-beyond-data-area{fill:";
  out += BEYOND_COLOUR;
  out += "}[data-holds=free],.k-free,.k-read-error,.k-not-in-image{fill:";
  out += FREE_COLOUR;
  // The swatch borrows the first palette colour, as it stands for no one file. A sector past the
  // end keeps its file's colour from its "f" class and is only made paler.
  out += "}.k-past-end{fill:";
  out += FILE_PALETTE[0];
  out += ";fill-opacity:.35}[data-holds=past-end]{fill-opacity:.35}";
  for (std::int32_t file = 0; file < files; ++file) {
    out += ".f";
    append_decimal(out, file);
    out += "{fill:";
    out += picture_file_colour(file);
    out += '}';
  }
  // The marks' rules must follow the "k-" rules: both are single classes of equal weight, so the
  // later one wins on a swatch that has both. The outline for shared sectors has no fill, which
  // leaves the colour beneath it visible.
  out += "rect{stroke:#555;stroke-width:.5}"
         ".mr,.mm,.ms{pointer-events:none}.mr{fill:url(#hatch-read-error)}.mm{fill:url(#hatch-not-in-image)}"
         ".ms{fill:none;stroke:#000;stroke-width:1.5}\n";
}

void append_picture_patterns(std::string& out, bool in_page) {
  // The pattern ids carry no prefix, so a document should hold them once. In a page they sit in an
  // SVG of no size, taken out of the flow, where every picture can refer to them; in a standalone
  // picture they go inside its own element.
  if (in_page) out += "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\">";
  out += "<defs>"
         "<pattern id=\"hatch-read-error\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"1.6\" height=\"4\" fill=\"#b71c1c\" stroke=\"none\"/></pattern>"
         "<pattern id=\"hatch-not-in-image\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0,0L4,4M4,0L0,4\" stroke=\"#000\" stroke-width=\"1\"/></pattern>"
         "</defs>";
  if (in_page) out += "</svg>";
  out += '\n';
}

std::string error_line(const ErrorReport& report) {
  // The message is not escaped here: append_title and the page's section both put the line through
  // append_shown_bytes.
  return std::string(error_class_word(report.error_class)) + " Error -> " + report.message;
}

std::string warning_line(const ReaderWarning& warning) {
  std::string line;
  // Made of fixed words and numbers only, so the page adds it to its list without escaping. Any
  // kind other than TrackInvalid gets the second wording, such as "Track 03, sector 07 not found".
  if (warning.kind == ReaderWarningKind::TrackInvalid) {
    line = "Warning track ";
    append_decimal(line, warning.cylinder);
    line += " is invalid (and has been reset)";
  } else {
    line = "Track ";
    append_decimal(line, warning.cylinder, 2);
    line += ", sector ";
    append_decimal(line, warning.sector, 2);
    line += " not found";
  }
  return line;
}

std::string geometry_words(const DiscPicture& picture) {
  std::string words;
  append_decimal(words, picture.tracks);
  // Any count but 2 reads as single sided, as layout_of draws it.
  words += picture.sides == 2 ? " tracks, double sided, " : " tracks, single sided, ";
  switch (picture.format) {
    case ImageFormat::Raw: words += "RAW disc dump"; break;
    case ImageFormat::StandardDsk: words += "standard DSK"; break;
    case ImageFormat::Dsk:
    case ImageFormat::Unknown: words += "extended DSK"; break;
  }
  return words;
}

void append_disc_picture(std::string& out, const DiscPicture& picture, std::string_view id_prefix,
                         bool standalone) {
  // `id_prefix` must differ between pictures in one document: the sectors find their ring shapes
  // by id, and ids are looked up across the whole document, so a second picture with the same
  // prefix could be drawn with the rings of the first.
  const std::vector<LegendEntry> legend = legend_entries(picture);
  // An unreadable image shows neither discs nor legend, so no rows are reserved.
  const Layout layout = layout_of(picture, picture.readable ? static_cast<std::int32_t>(legend.size()) : 0);
  out += "<svg";
  if (standalone) out += " xmlns=\"http://www.w3.org/2000/svg\"";
  out += " width=\"";
  append_decimal(out, layout.width);
  out += "\" height=\"";
  append_decimal(out, layout.height);
  out += "\" viewBox=\"0 0 ";
  append_decimal(out, layout.width);
  out += ' ';
  append_decimal(out, layout.height);
  out += "\" role=\"img\">\n<title>";
  append_shown_bytes(out, picture.path);
  out += "</title>\n";
  if (standalone) {
    out += "<style>";
    append_picture_style(out, static_cast<std::int32_t>(picture.files.size()));
    out += "</style>\n";
    append_picture_patterns(out, false);
  }
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\" stroke=\"none\"/>\n";
  append_title(out, picture);
  if (picture.readable) {
    out += "<defs>\n";
    // One shape per cylinder serves both sides, since its id names only the cylinder.
    for (std::int32_t cylinder = 0; cylinder < layout.cylinders; ++cylinder)
      append_ring_shape(out, id_prefix, cylinder, layout);
    out += "</defs>\n";
    for (std::int32_t side = 0; side < layout.sides; ++side) append_side(out, picture, id_prefix, layout, side);
    append_legend(out, legend, layout);
  }
  out += "</svg>\n";
}

std::string disc_picture_document(const DiscPicture& picture) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  append_disc_picture(out, picture, "", true);
  return out;
}

}  // namespace korlix
