// The one refusal -json adds to GET and DELGET: file data written to a
// device or a pipe (/dev/stdout, a FIFO that a script reads) could mix into
// the JSON line or into what reads it, so under -json a destination must be
// a folder, a regular file or nothing yet.
#pragma once

namespace korlix {

// Under -json, true after the report "Destination '%s' is neither a
// regular file nor a folder; -json cannot write to it" (class Syntax) when
// `destination` (null: none given) exists and is neither a folder nor a
// regular file, a symbolic link counting as what it points to. Otherwise
// false, reporting nothing. Called before the image is opened.
bool json_destination_refused(const char* destination);

}  // namespace korlix
