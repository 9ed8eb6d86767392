// The body of main for the programs that write discs with the builder (the
// sample discs, the benchmark's discs): their work, and its failure told
// the one way they all tell it.
#pragma once

#include <functional>
#include <string_view>

namespace korlix::discbuilder {

// Runs work, then hands pending output to the system. Returns the exit
// status: 0 when work returned, 1 when it threw a std::exception, after the
// line "<tool>: <what went wrong>" on standard output.
int run_tool(std::string_view tool, const std::function<void()>& work);

}  // namespace korlix::discbuilder
