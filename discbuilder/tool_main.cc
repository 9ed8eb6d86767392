/*
 * Flushes the console on both the normal and the std::exception path before giving the exit
 * status; anything else thrown passes through unflushed.
 */
#include "discbuilder/tool_main.h"

#include <exception>

#include "base/console.h"

namespace korlix::discbuilder {

int run_tool(std::string_view tool, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    console_write(tool);
    console_printf(": ");
    console_write(error.what());
    console_printf("\n");
    console_flush();
    return 1;
  }
  console_flush();
  return 0;
}

}  // namespace korlix::discbuilder
