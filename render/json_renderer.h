// The JSON renderer: the records of a run (base/records.h) gathered into
// one JSON object, written as one line when the run ends, for scripts that
// read what KORLIX found rather than its listings. docs/json.md names every
// key. Each kind of record fills its own part of the object in one small
// function, so a command that hands up a new kind adds one function here.
//
// The object is the run's: its format version, the command, the image read,
// the reader's warnings, the command's findings, the reports and the exit
// status. Help and usage screens are text and bring no object. Over a
// folder of images (an archive) each image gets the object its run alone
// would give, written as its line as soon as the image is done, and the
// run's own object is the summary of the archive.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/command_words.h"

namespace korlix {

// The JSON values KORLIX makes: objects keep their keys in the order they
// were given, which is the order docs/json.md lists them in.
using Json = nlohmann::ordered_json;

// The version of the object's keys: a change that could break a script
// that reads them gets a new one.
inline constexpr const char* JSON_FORMAT = "korlix/1";

class JsonRenderer final : public RecordSink {
 public:
  // The command about to run, as the command table spells it, what its
  // words name (the images it reports on), and its words: the image paths
  // come from them even when an image cannot be opened.
  void begin_command(const char* command, const CommandWords& words, const ArgVector* args);

  // One function for each kind of record (base/records.h).
  KORLIX_RECORD_KINDS(KORLIX_SINK_DECLARES_TAKE)

  // The object as it stands (tests and the fuzzer read it in memory).
  const Json& object() const { return object_; }
  // The object as the one line the run prints, its line end included.
  std::string line() const;

 private:
  Json& section_being_compared(CompSection section, const RecordName& name);
  void begin_object();

  Json object_;
  bool command_begun_ = false;
  // The command as the table spells it, and the image word as typed (over
  // an archive, the folder).
  std::string command_;
  std::string image_word_;
  // Between a file's ExtractStart and its ExtractEnd: its pieces go under it.
  bool extracting_ = false;
  // The images the command reads (COMP two) and the OpenedImage records seen.
  std::int32_t images_read_ = 1;
  std::int32_t images_opened_ = 0;
  // MERGE: its reads, and while one is being opened (from its MergeRead to
  // the new image's CreatedImage) what the reader says goes under it too.
  bool merging_ = false;
  bool reading_ = false;
};

// Adds `key` (the text, U+FFFD for each invalid byte) to the object, and
// `key`_hex (the exact bytes) beside it when the bytes are not valid UTF-8.
void json_put_text(Json& object, std::string_view key, std::string_view bytes);

}  // namespace korlix
