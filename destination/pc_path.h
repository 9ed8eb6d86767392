// Where GET and DELGET write: the PC file name made from a directory entry,
// the destination word, and the path of each file in a run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "dosdir/directory.h"

namespace korlix {

// The PC file name of an entry, "NAME.EXT", made safe for the platform.
std::string pc_file_name(const DirEntry& entry);

// What the destination word names.
enum class DestinationKind {
  OwnName,  // no destination: each file under its own name in the current folder
  Folder,   // each file under its own name in this folder
  File,     // one file named by the user
};

struct Destination {
  DestinationKind kind = DestinationKind::OwnName;
  std::string path;            // the folder or the file; empty for OwnName
  bool must_create = false;    // a folder named by its trailing separator that does not exist yet
};

// The destination word, or null for none. A word that ends in a separator
// names a folder, whether or not it exists; a word naming an existing folder
// does too; any other word names a file. One trailing separator is dropped,
// except from a root ("/", "\", "C:\"), which keeps it.
Destination destination_from_word(const char* word);

// True when the destination names one PC file that only one disc file can
// go to: a file destination (no folder, no trailing separator), not a
// drive ("A:" on Windows), that leads to a regular file or to nothing yet.
// A device or a FIFO takes any number of files, one after another.
bool destination_names_one_file(const Destination& destination);

// True for a path that is a root: one separator, on Windows also after a
// drive ("C:\").
bool is_root_path(std::string_view path);

// The path an entry's file goes to, before any collision in the run.
std::string destination_path(const Destination& destination, const DirEntry& entry);

// The PC paths a run has written, as their texts: a set, so that a new path
// is checked against them without a pass over every one.
using WrittenPaths = std::unordered_set<std::string>;

// path itself, or when it names a file written earlier in this run (the same
// text, or the same file by the platform's test), the first of path.1,
// path.2, ... that names none.
std::string unwritten_path(const std::string& path, const WrittenPaths& written);

}  // namespace korlix
