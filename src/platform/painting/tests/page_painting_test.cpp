/*
 * Checks the painting decision as a table of cases, then the probe and the environment variable
 * against the real machine. The tests that call choose_page_painting change the environment of the
 * whole process, so each first puts the variable into the state it needs.
 */
#include "platform/painting/page_painting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kavri::platform {
namespace {

bool has_render_node() {
  // With an error code passed in, a missing /dev/dri gives an empty walk instead of an exception,
  // and the answer is false.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

TEST(PagePainting, OnlyASoftwareOnlySystemThatTheUserLeftAloneIsPaintedOnTheProcessor) {
  struct Case {
    GraphicsDevices devices;
    bool chosen_in_environment;
    bool on_processor;
  };
  for (const Case& c : {Case{GraphicsDevices::kSoftwareOnly, false, true},
                        Case{GraphicsDevices::kSoftwareOnly, true, false},
                        Case{GraphicsDevices::kHardware, false, false},
                        Case{GraphicsDevices::kUnknown, false, false}}) {
    EXPECT_EQ(paints_pages_on_processor(c.devices, c.chosen_in_environment), c.on_processor)
        << static_cast<int>(c.devices) << " " << c.chosen_in_environment;
  }
}

// Without a render node Mesa has no device but its software rasteriser, and this machine must be
// told from one with a graphics card.
TEST(PagePainting, ASystemWithoutARenderNodeIsSoftwareOnlyAndGetsProcessorPainting) {
  if (has_render_node()) GTEST_SKIP() << "this machine has a render node";
  // A variable left over from the caller's environment would make choose_page_painting return
  // before it probes.
  unsetenv(kProcessorPaintingVariable);
  EXPECT_EQ(probe_graphics_devices(), GraphicsDevices::kSoftwareOnly);
  choose_page_painting();
  const char* value = std::getenv(kProcessorPaintingVariable);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "1");
}

TEST(PagePainting, TheUsersOwnChoiceStands) {
  // "0" differs from the "1" the program writes, so an overwritten value would show.
  setenv(kProcessorPaintingVariable, "0", 1);
  choose_page_painting();
  EXPECT_STREQ(std::getenv(kProcessorPaintingVariable), "0");
}

}  // namespace
}  // namespace kavri::platform
