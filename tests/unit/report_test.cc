// The error reporter: the class word, the message formed without reading
// data as a format, and the run's failure status.
#include "base/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/printed_by.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {
namespace {

// The number is cast to the class, so values outside the named ones are covered too: 4 still gives
// "Einstein", while 5 and -1 fall back to "Syntax".
TEST(Reporter, ChoosesTheClassWordByValue) {
  struct ClassCase {
    std::int32_t value;
    const char* word;
  };
  const ClassCase cases[] = {{0, "Syntax"},   {1, "Resource"}, {2, "File"},   {3, "Einstein"},
                             {4, "Einstein"}, {5, "Syntax"},   {-1, "Syntax"}};
  for (const ClassCase& c : cases) {
    std::string out = printed_by(
        [&] { report_error("Disc image is too small", nullptr, static_cast<ErrorClass>(c.value)); });
    EXPECT_EQ(out, halted(c.word, "Disc image is too small")) << "class " << c.value;
  }
  // Uses the enumerator itself, which ties the name Resource to the value 1 of the table.
  EXPECT_EQ(printed_by([] { report_error("m", nullptr, ErrorClass::Resource); }), halted("Resource", "m"));
}

TEST(Reporter, FormsTheMessageWithoutReadingDataAsAFormat) {
  struct MessageCase {
    const char* label;
    const char* format;
    const char* argument;
    std::string message;
  };
  // Long enough to overrun a modest fixed buffer; the message must come out whole.
  const std::string long_path(5000, 'p');
  // A null argument leaves "%s" standing in the text. In "a%d%s%n.dsk" the percent signs are data:
  // a second pass through printf would look for arguments that were not given, and %n would write
  // to memory.
  const MessageCase cases[] = {
      {"argument in place", "Cannot open disc image '%s'", "x.dsk", "Cannot open disc image 'x.dsk'"},
      {"null argument keeps the place", "Cannot open disc image '%s'", nullptr,
       "Cannot open disc image '%s'"},
      {"percent in argument", "Cannot open disc image '%s'", "a%d%s%n.dsk",
       "Cannot open disc image 'a%d%s%n.dsk'"},
      {"argument of 5000 characters", "Cannot create disc image '%s'", long_path.c_str(),
       "Cannot create disc image '" + long_path + "'"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(printed_by([&] { report_error(c.format, c.argument, ErrorClass::File); }),
              halted("File", c.message))
        << c.label;
  }
}

TEST(Reporter, MarksTheRunAsFailedUntilReset) {
  // The status is shared by the whole process and earlier reports may have set it, so the test
  // clears it before looking.
  reset_run_status();
  EXPECT_FALSE(run_failed());
  // Only the side effect on the status matters here; printed_by keeps the report out of the test's
  // own output.
  printed_by([] { report_error("No disc image name supplied", nullptr, ErrorClass::Syntax); });
  EXPECT_TRUE(run_failed());
  reset_run_status();
  EXPECT_FALSE(run_failed());
}

}  // namespace
}  // namespace korlix::testing
