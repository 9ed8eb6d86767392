#include "render/json_renderer.h"

#include <span>
#include <utility>

#include "base/console.h"
#include "base/report.h"
#include "render/json_text.h"
#include "dosdir/name_key.h"

namespace korlix {
namespace {

// An empty object with room for `keys` keys. The object keeps its keys in
// order in one vector, and a key is const, so each regrowth would copy
// every key and value held so far; most objects know their keys up front.
Json object_with_room(std::size_t keys) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(keys);
  return object;
}

// Adds `key`, which the object does not hold yet, at the end of its keys.
template <typename Value>
void add_key(Json& object, const char* key, Value&& value) {
  object[key] = std::forward<Value>(value);
}

const char* layout_word(ImageFormat format) {
  switch (format) {
    case ImageFormat::Raw: return "raw";
    case ImageFormat::Dsk: return "dsk";
    case ImageFormat::StandardDsk: return "standard_dsk";
    case ImageFormat::Unknown: break;
  }
  return "unknown";
}

const char* piece_word(PieceStatus status) {
  switch (status) {
    case PieceStatus::Sound: return "sound";
    case PieceStatus::OutsideImage: return "outside_image";
    case PieceStatus::MissingFromImage: return "missing_from_image";
    case PieceStatus::ReadError: return "read_error";
  }
  return "sound";
}

const char* section_word(CompSection section) {
  switch (section) {
    case CompSection::Geometry: return "geometry";
    case CompSection::DosSectors: return "dos_sectors";
    case CompSection::Directory: return "directory";
    case CompSection::File: return "file";
  }
  return "file";
}

const char* finding_word(CompFinding finding) {
  switch (finding) {
    case CompFinding::Tracks: return "tracks";
    case CompFinding::Sides: return "sides";
    case CompFinding::DosSector: return "dos_sector";
    case CompFinding::OnlyInImage1: return "only_in_image1";
    case CompFinding::OnlyInImage2: return "only_in_image2";
    case CompFinding::Sizes: return "sizes";
    case CompFinding::Bytes: return "bytes";
  }
  return "bytes";
}

// An entry's name three ways: its name and extension fields as ASCII, and
// its 12 bytes exactly, the user byte first.
void put_name(Json& object, const RecordName& name) {
  const std::span<const std::uint8_t> bytes(name);
  add_key(object, "name", field_shown(bytes.subspan(NAME_KEY_NAME, NAME_KEY_NAME_BYTES)));
  add_key(object, "ext", field_shown(bytes.subspan(NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES)));
  add_key(object, "name_hex", hex_of(bytes));
}

Json track_sector(const TrackSector& where) { return Json{{"track", where.track}, {"sector", where.sector}}; }

// The image object of word `word` of the run, with its path alone until
// the reader opens it.
void put_image_path(Json& object, const char* key, const ArgVector* args, std::int32_t word) {
  const char* path = arg_get(args, word);
  if (path == nullptr) return;
  Json image = Json::object();
  json_put_text(image, "path", path);
  object[key] = std::move(image);
}

void put_geometry(Json& image, ImageFormat format, std::int32_t tracks, std::int32_t sides) {
  image["layout"] = layout_word(format);
  image["tracks"] = tracks;
  image["sides"] = sides;
}

Json& array_at(Json& object, const char* key) {
  Json& value = object[key];
  if (!value.is_array()) value = Json::array();
  return value;
}

const char* problem_word(FileProblemKind kind) {
  switch (kind) {
    case FileProblemKind::OverfullExtent: return "overfull_extent";
    case FileProblemKind::DirectoryBlock: return "directory_block";
    case FileProblemKind::BeyondDataArea: return "beyond_data_area";
    case FileProblemKind::SharedBlock: return "shared_block";
    case FileProblemKind::UnsoundPiece: return "unsound_piece";
    case FileProblemKind::MissingExtent: return "missing_extent";
  }
  return "unsound_piece";
}

const char* verdict_word(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::Ok: return "ok";
    case CheckVerdict::Empty: return "empty";
    case CheckVerdict::Damaged: return "damaged";
  }
  return "damaged";
}

const char* merge_outcome_word(MergeOutcome outcome) {
  switch (outcome) {
    case MergeOutcome::Sound: return "sound";
    case MergeOutcome::Contested: return "contested";
    case MergeOutcome::Unconfirmed: return "unconfirmed";
    case MergeOutcome::ReadError: return "read_error";
    case MergeOutcome::Missing: return "missing";
  }
  return "missing";
}

const char* outcome_word(ExtractOutcome outcome) {
  switch (outcome) {
    case ExtractOutcome::Written: return "written";
    case ExtractOutcome::IsTheImage: return "is_the_image";
    case ExtractOutcome::IsAnArchiveImage: return "is_an_archive_image";
    case ExtractOutcome::NotOpened: return "not_opened";
    case ExtractOutcome::NotWrittenWhole: return "not_written_whole";
  }
  return "not_opened";
}

// One problem of a file, with the facts its kind has: the block and the
// other file, the piece's place and state, or the extent and its count.
Json problem_object(const FileProblem& problem) {
  Json object = object_with_room(6);
  add_key(object, "kind", problem_word(problem.kind));
  add_key(object, "first_byte", problem.first_byte);
  add_key(object, "last_byte", problem.last_byte);
  switch (problem.kind) {
    case FileProblemKind::DirectoryBlock:
    case FileProblemKind::BeyondDataArea: add_key(object, "block", problem.block); break;
    case FileProblemKind::SharedBlock: {
      add_key(object, "block", problem.block);
      Json other = object_with_room(3);
      put_name(other, problem.other);
      add_key(object, "other", std::move(other));
      break;
    }
    case FileProblemKind::UnsoundPiece:
      add_key(object, "track", problem.where.track);
      add_key(object, "sector", problem.where.sector);
      add_key(object, "state", piece_word(problem.piece));
      break;
    case FileProblemKind::OverfullExtent:
      add_key(object, "extent", problem.extent);
      add_key(object, "records", problem.value);
      break;
    case FileProblemKind::MissingExtent:
      add_key(object, "extent", problem.extent);
      add_key(object, "next_extent", problem.value);
      break;
  }
  return object;
}

}  // namespace

void json_put_text(Json& object, std::string_view key, std::string_view bytes) {
  std::string shown;
  const bool valid = utf8_shown(bytes, shown);
  std::string name(key);
  object[name] = shown;
  if (valid) return;
  name += "_hex";
  object[name] = hex_of(bytes);
}

// A fresh object for a run of the command, its format and command first.
void JsonRenderer::begin_object() {
  extracting_ = false;
  images_opened_ = 0;
  // Room for as many keys as any command gives, so that it never regrows.
  object_ = object_with_room(12);
  object_["format"] = JSON_FORMAT;
  object_["command"] = command_;
}

void JsonRenderer::begin_command(const char* command, const CommandWords& words, const ArgVector* args) {
  command_begun_ = true;
  command_ = command;
  begin_object();
  const ReportedImages images = words.images;
  const std::int32_t image_word = first_image_word(images);
  const char* word = arg_get(args, image_word);
  image_word_ = word != nullptr ? word : "";
  // MERGE's reads are told one by one as they are opened (MergeRead).
  merging_ = images == ReportedImages::Reads;
  reading_ = false;
  if (merging_) {
    object_["reads"] = Json::array();
    images_read_ = 0;
  } else {
    put_image_path(object_, "image", args, image_word);
    images_read_ = images == ReportedImages::FirstTwoWords ? 2 : 1;
    if (images_read_ == 2) put_image_path(object_, "image2", args, 2);
  }
  object_["warnings"] = Json::array();
  object_["errors"] = Json::array();
}

// The images the command reads, in the order it opens them.
void JsonRenderer::take(const OpenedImage& record) {
  if (reading_) {
    put_geometry(object_["reads"].back(), record.format, record.tracks, record.sides);
    return;
  }
  if (images_opened_ >= images_read_) return;
  const char* key = images_opened_++ == 0 ? "image" : "image2";
  Json& image = object_[key];
  if (!image.is_object()) image = Json::object();
  if (!image.contains("path")) json_put_text(image, "path", record.path);
  put_geometry(image, record.format, record.tracks, record.sides);
}

// CHECK states the image it reports on, which the reader has opened and
// the image object already describes.
void JsonRenderer::take(const ImageAnnounced& /*record*/) {}

void JsonRenderer::take(const CreatedImage& record) {
  reading_ = false;
  Json created = Json::object();
  json_put_text(created, "path", record.path);
  put_geometry(created, record.format, record.tracks, record.sides);
  object_["created"] = std::move(created);
  object_["made"] = false;  // until the image has its name
}

void JsonRenderer::take(const ReaderWarning& record) {
  Json warning = object_with_room(3);
  switch (record.kind) {
    case ReaderWarningKind::TrackInvalid:
      warning["kind"] = "track_invalid";
      warning["cylinder"] = record.cylinder;
      break;
    case ReaderWarningKind::SectorNotFound:
      warning["kind"] = "sector_not_found";
      warning["cylinder"] = record.cylinder;
      warning["sector"] = record.sector;
      break;
  }
  if (reading_) object_["reads"].back()["warnings"].push_back(warning);
  array_at(object_, "warnings").push_back(std::move(warning));
}

void JsonRenderer::take(const PieceWarning& record) {
  Json warning = object_with_room(4);
  warning["kind"] = "piece";
  warning["track"] = record.where.track;
  warning["sector"] = record.where.sector;
  warning["state"] = piece_word(record.status);
  // A piece GET or DELGET could not read stands under its file too.
  if (extracting_) array_at(object_["extracted"].back(), "pieces").push_back(warning);
  array_at(object_, "warnings").push_back(std::move(warning));
}

void JsonRenderer::take(const DirectorySectorFinding& record) {
  Json finding = object_with_room(4);
  finding["number"] = record.number;
  finding["track"] = record.where.track;
  finding["sector"] = record.where.sector;
  finding["state"] = record.unreadable ? "unreadable" : "read_error";
  array_at(object_, "directory_sectors").push_back(std::move(finding));
}

void JsonRenderer::take(const OrphanExtents& record) {
  Json orphan = object_with_room(4);
  put_name(orphan, record.name);
  orphan["extents"] = record.extents;
  array_at(object_, "orphan_extents").push_back(std::move(orphan));
}

void JsonRenderer::take(const CheckedFile& record) {
  Json file = object_with_room(6);
  put_name(file, record.name);
  add_key(file, "size", record.bytes);
  add_key(file, "verdict", verdict_word(record.verdict));
  add_key(file, "problems", Json::array());
  Json& problems = file.get_ref<Json::object_t&>().back().second;
  for (const FileProblem& problem : record.problems) problems.push_back(problem_object(problem));
  array_at(object_, "checked").push_back(std::move(file));
}

void JsonRenderer::take(const CheckSummary& record) {
  object_["check"] = Json{{"checked", record.checked}, {"damaged", record.damaged}};
}

void JsonRenderer::take(const ExtractStart& record) {
  Json file = Json::object();
  put_name(file, record.name);
  json_put_text(file, "path", record.path);
  file["problems"] = Json::array();
  file["pieces"] = Json::array();
  array_at(object_, "extracted").push_back(std::move(file));
  extracting_ = true;
}

void JsonRenderer::take(const EntryProblem& record) {
  if (extracting_) array_at(object_["extracted"].back(), "problems").push_back(problem_object(record.problem));
}

void JsonRenderer::take(const ExtractEnd& record) {
  if (extracting_) {
    Json& file = object_["extracted"].back();
    file["outcome"] = outcome_word(record.outcome);
    file["written"] = record.outcome == ExtractOutcome::Written;
  }
  extracting_ = false;
}

void JsonRenderer::take(const ExtractSummary& record) { object_["extracted_count"] = record.written; }

// Each image of an archive starts the object its run alone would start,
// its path the one its "Image:" line shows.
void JsonRenderer::take(const ArchiveImage& record) {
  begin_object();
  Json image = Json::object();
  json_put_text(image, "path", record.path);
  object_["image"] = std::move(image);
  object_["warnings"] = Json::array();
  object_["errors"] = Json::array();
}

// The image is done: its line goes out now, so that the archive's lines
// come as its images are read and only one image's findings are held.
void JsonRenderer::take(const ArchiveImageEnd& record) {
  object_["status"] = record.status;
  console_write(line());
  begin_object();
}

// The run's own object names the folder as typed and what its images came
// to; the run's status follows when it ends.
void JsonRenderer::take(const ArchiveSummary& record) {
  begin_object();
  Json archive = Json::object();
  json_put_text(archive, "path", image_word_);
  archive["images"] = record.images;
  archive["with_errors"] = record.with_errors;
  object_["archive"] = std::move(archive);
}

void JsonRenderer::take(const CopyLoss& record) {
  // A read's track of other sectors belongs to the read.
  if (reading_ && record.kind == CopyLossKind::ForeignSectors) {
    object_["reads"].back()["foreign_sector_tracks"].push_back(record.where.track);
    return;
  }
  Json loss = Json::object();
  loss["kind"] = record.kind == CopyLossKind::ForeignSectors ? "foreign_sectors" : "piece";
  loss["track"] = record.where.track;
  if (record.kind == CopyLossKind::Piece) {
    loss["sector"] = record.where.sector;
    loss["state"] = piece_word(record.piece);
  }
  array_at(object_, "losses").push_back(std::move(loss));
}

void JsonRenderer::take(const PutSkipped& record) {
  Json skipped = Json::object();
  json_put_text(skipped, "path", record.path);
  skipped["reason"] = record.reason == PutSkipReason::Hidden ? "hidden" : "not_regular";
  array_at(object_, "skipped").push_back(std::move(skipped));
}

void JsonRenderer::take(const PutOverwritten& record) {
  Json file = Json::object();
  put_name(file, record.name);
  array_at(object_, "overwritten").push_back(std::move(file));
}

void JsonRenderer::take(const FilePut& record) {
  Json file = Json::object();
  put_name(file, record.name);
  json_put_text(file, "pc_path", record.pc_path);
  file["length"] = record.length;
  file["records"] = record.records;
  file["blocks"] = record.blocks;
  file["entries"] = record.entries;
  array_at(object_, "put").push_back(std::move(file));
}

void JsonRenderer::take(const PutSummary& record) { object_["put_count"] = record.files; }

void JsonRenderer::take(const ImageMade& /*record*/) { object_["made"] = true; }

void JsonRenderer::take(const MergeRead& record) {
  Json read = Json::object();
  read["number"] = record.number;
  json_put_text(read, "path", record.path);
  read["warnings"] = Json::array();
  read["foreign_sector_tracks"] = Json::array();
  read["counts_once_as"] = nullptr;
  array_at(object_, "reads").push_back(std::move(read));
  reading_ = true;
}

void JsonRenderer::take(const MergeDuplicate& record) {
  Json& reads = array_at(object_, "reads");
  const auto index = static_cast<std::size_t>(record.read - 1);
  if (index < reads.size()) reads[index]["counts_once_as"] = record.same_as;
}

void JsonRenderer::take(const MergedSector& record) {
  Json sector = object_with_room(8);
  add_key(sector, "track", record.where.track);
  add_key(sector, "sector", record.where.sector);
  add_key(sector, "outcome", merge_outcome_word(record.outcome));
  if (record.taken_from > 0) {
    add_key(sector, "taken_from", record.taken_from);
  } else {
    add_key(sector, "taken_from", nullptr);
  }
  add_key(sector, "agreed", record.agreed);
  add_key(sector, "differed", record.differed);
  if (record.outcome == MergeOutcome::Contested) {
    add_key(sector, "holders", record.holders);
    add_key(sector, "sound_reads", record.sound_reads);
  }
  array_at(object_, "sectors").push_back(std::move(sector));
}

void JsonRenderer::take(const MergeSummary& record) {
  Json counts = object_with_room(8);
  add_key(counts, "reads", record.reads);
  add_key(counts, "sectors", record.sectors);
  add_key(counts, "sound_in_every_read", record.sound_in_every_read);
  add_key(counts, "mended", record.mended);
  add_key(counts, "contested", record.contested);
  add_key(counts, "unconfirmed", record.unconfirmed);
  add_key(counts, "read_error", record.read_error);
  add_key(counts, "missing", record.missing);
  object_["merged"] = std::move(counts);
  array_at(object_, "sectors");
}

void JsonRenderer::take(const MergedFile& record) {
  Json file = object_with_room(7);
  put_name(file, record.name);
  add_key(file, "size", record.bytes);
  add_key(file, "verdict", verdict_word(record.verdict));
  add_key(file, "whole_in", record.whole_in);
  Json problems = Json::array();
  for (const FileProblem& problem : record.problems) problems.push_back(problem_object(problem));
  add_key(file, "problems", std::move(problems));
  array_at(object_, "files").push_back(std::move(file));
}

void JsonRenderer::take(const ReadDirectoryOnly& record) {
  Json file = object_with_room(4);
  put_name(file, record.name);
  add_key(file, "read", record.read);
  array_at(object_, "read_directory_only").push_back(std::move(file));
}

namespace {

Json track_list(const std::vector<std::int32_t>& tracks, std::int32_t sides) {
  Json list = Json::array();
  for (const std::int32_t track : tracks) {
    list.push_back(Json{{"track", track},
                        {"cylinder", sides == 2 ? track / 2 : track},
                        {"side", sides == 2 ? track % 2 : 0}});
  }
  return list;
}

}  // namespace

// The last of the new image's findings: every list MERGE gives is there
// from now on, empty or not.
void JsonRenderer::take(const ReadAgain& record) {
  array_at(object_, "files");
  array_at(object_, "read_directory_only");
  object_["read_again"] = Json{{"for_files", track_list(record.for_files, record.sides)},
                               {"for_free_space", track_list(record.for_free_space, record.sides)}};
}

void JsonRenderer::take(const ErrorReport& record) {
  Json error = object_with_room(3);
  error["class"] = error_class_word(record.error_class);
  json_put_text(error, "message", record.message);
  array_at(object_, "errors").push_back(std::move(error));
}

void JsonRenderer::take(const RunEnd& record) {
  if (!command_begun_) return;
  object_["status"] = record.status;
}

void JsonRenderer::take(const DirFile& record) {
  Json file = object_with_room(10);
  put_name(file, record.name);
  add_key(file, "user", record.user);
  add_key(file, "read_only", record.read_only);
  add_key(file, "system", record.system);
  add_key(file, "extents", record.extents);
  add_key(file, "records", record.records);
  add_key(file, "size", record.bytes);
  add_key(file, "blocks", record.blocks);
  array_at(object_, "files").push_back(std::move(file));
}

// The count is the length of the list; a listing that found nothing still
// has one.
void JsonRenderer::take(const DirSummary& /*record*/) { array_at(object_, "files"); }

void JsonRenderer::take(const MapBegin& record) {
  object_["map"] = Json{{"blocks", record.blocks}, {"owners", Json::array()}};
}

// Each block's owner: the file's number, or null for a free block.
void JsonRenderer::take(const MapRow& record) {
  Json& owners = object_["map"]["owners"];
  for (std::int32_t cell = 0; cell < record.count && cell < MAP_ROW_BLOCKS; ++cell) {
    const std::int32_t owner = record.owners[static_cast<std::size_t>(cell)];
    if (owner >= 0) {
      owners.push_back(owner);
    } else {
      owners.push_back(nullptr);
    }
  }
}

void JsonRenderer::take(const MapEnd& /*record*/) {}

// The section a difference or an end belongs to: the last one, while it
// is still open, or a new one.
Json& JsonRenderer::section_being_compared(CompSection section, const RecordName& name) {
  Json& sections = array_at(object_, "comparison");
  if (sections.empty() || sections.back().contains("same")) {
    Json opened = Json::object();
    opened["section"] = section_word(section);
    if (section == CompSection::File) put_name(opened, name);
    opened["differences"] = Json::array();
    sections.push_back(std::move(opened));
  }
  return sections.back();
}

void JsonRenderer::take(const CompDifference& record) {
  Json difference = Json::object();
  difference["finding"] = finding_word(record.finding);
  switch (record.finding) {
    case CompFinding::Tracks:
    case CompFinding::Sides:
    case CompFinding::Sizes:
      difference["image1"] = record.value1;
      difference["image2"] = record.value2;
      break;
    case CompFinding::DosSector: difference["sector"] = record.sector; break;
    case CompFinding::OnlyInImage1:
    case CompFinding::OnlyInImage2: put_name(difference, record.name); break;
    case CompFinding::Bytes:
      difference["offset"] = record.offset;
      difference["image1"] = track_sector(record.where1);
      difference["image2"] = track_sector(record.where2);
      break;
  }
  section_being_compared(record.section, record.name)["differences"].push_back(std::move(difference));
}

void JsonRenderer::take(const CompSectionEnd& record) {
  Json& section = section_being_compared(record.section, record.name);
  section["compared"] = record.compared;
  section["same"] = record.compared && record.differences == 0;
}

// DRAW's records. Each image's line is the object its CHECK would give,
// its path the one its "Drawing:" line shows; the run's own object is the
// summary, with the file drawn.
void JsonRenderer::take(const DrawImage& record) {
  begin_object();
  Json image = Json::object();
  json_put_text(image, "path", record.path);
  object_["image"] = std::move(image);
  object_["warnings"] = Json::array();
  object_["errors"] = Json::array();
}

void JsonRenderer::take(const DrawnImage& record) {
  for (const DirectorySectorFinding& finding : record.directory_sectors) take(finding);
  for (const OrphanExtents& orphan : record.orphans) take(orphan);
  array_at(object_, "checked");
  for (const CheckedFile& file : record.files) take(file);
  take(CheckSummary{static_cast<std::int32_t>(record.files.size()), record.damaged});
  object_["status"] = record.status;
  console_write(line());
  // What comes after the last image (a report that the file could not be
  // made) belongs to the summary.
  begin_object();
  object_["errors"] = Json::array();
}

void JsonRenderer::take(const DrawSummary& record) {
  // A folder without images: no image came, and the summary is all.
  if (record.images == 0) begin_object();
  Json archive = Json::object();
  json_put_text(archive, "path", image_word_);
  archive["images"] = record.images;
  archive["with_errors"] = record.with_errors;
  object_["archive"] = std::move(archive);
  Json drawing = Json::object();
  json_put_text(drawing, "path", record.path);
  drawing["kind"] = record.kind == DrawingKind::Svg ? "svg" : "html";
  object_["drawing"] = std::move(drawing);
  object_["made"] = record.made;
  array_at(object_, "errors");
}

std::string JsonRenderer::line() const {
  if (!command_begun_) return {};
  // Every string was made valid UTF-8 on the way in; the handler is only a
  // guard that a slip cannot turn into an exception at the end of a run.
  std::string line = object_.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += '\n';
  return line;
}

}  // namespace korlix
