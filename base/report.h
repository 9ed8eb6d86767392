// The error reporter: the one way a failure is reported to the user. The
// report goes to the run's sink as a record (base/record_sink.h); the text
// renderer prints it at once.
#pragma once

#include <cstdint>

namespace korlix {

// The class a failure is reported under; the printed word is chosen by
// value (1 Resource, 2 File, 3 and 4 Einstein, anything else Syntax), so a
// value outside the four names prints a word too.
enum class ErrorClass : std::int32_t { Syntax = 0, Resource = 1, File = 2, Einstein = 3 };

// Where the paths a message names came from: typed by the user (or there
// are none), or found by KORLIX in a folder, whose bytes no one typed: the
// text renderer shows a found path's control characters as '?'.
enum class PathOrigin : std::int32_t { Typed, Found };

// Reports a failure: hands the run's sink an ErrorReport of this class
// (the text renderer prints "*** KORLIX HALTED ***" and "<class> Error ->
// <message>"). format holds at most one "%s", replaced by argument; with a
// null argument the format stands as it is. The message has no length limit
// and the argument is data, never read as a format. Marks the run as failed
// (see run_failed). `paths` says where the paths the message names came
// from.
void report_error(const char* format, const char* argument, ErrorClass error_class,
                  PathOrigin paths = PathOrigin::Typed);

// Reports one more failure of the halt that report_error began, to be
// told with it (PUT names every file it cannot put): the text renderer
// prints its "<class> Error -> <message>" line with no second "*** KORLIX
// HALTED ***" above it.
void report_further_error(const char* format, const char* argument, ErrorClass error_class,
                          PathOrigin paths = PathOrigin::Typed);

// The word a report of this class is printed under, chosen by value (see
// ErrorClass).
const char* error_class_word(ErrorClass error_class);

// Run-wide failure flag read by the entry point: set by report_error and by
// commands that could not do part of their work (a PC file not written).
void mark_run_failed();
bool run_failed();
void reset_run_status();

// Set by CHECK when its file specification matched no file on the disc:
// nothing asked for was checked there. Over an archive such an image is no
// image with errors, but a specification that matched on no image at all
// fails the run. Cleared by reset_run_status.
void mark_nothing_matched();
bool nothing_matched();

}  // namespace korlix
