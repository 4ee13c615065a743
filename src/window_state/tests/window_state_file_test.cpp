/*
 * Pins the JSON form of the saved state from both sides: the exact text written, the looser forms
 * the reader takes, and the documents it refuses. Parsing and acceptance are tested as separate
 * steps, since a document may parse well and still hold values that must not be used.
 */
#include "window_state/window_state_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavri::window_state {
namespace {

TEST(WindowStateFile, WritesAllElevenKeysAndReadsThemBack) {
  PersistedWindowState state;
  state.mode = WindowMode::kMaximized;
  state.normal = {-20, 40, 1380, 860, 1.25, "DP-1", 0, -1080};
  const std::string text = window_state_to_json(state);
  // Compared as a whole, so key order, the two-space indent and the missing final newline are all
  // fixed.
  EXPECT_EQ(text,
            "{\n  \"version\": 1,\n  \"mode\": \"maximized\",\n  \"normal\": {\n"
            "    \"x\": -20,\n    \"y\": 40,\n    \"width\": 1380,\n    \"height\": 860,\n"
            "    \"scale_factor\": 1.25,\n    \"monitor_name\": \"DP-1\",\n"
            "    \"monitor_x\": 0,\n    \"monitor_y\": -1080\n  }\n}");
  auto back = window_state_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, state);

  PersistedWindowState empty_monitor;
  // Unset monitor fields are written as null rather than left out, and null reads back as unset.
  empty_monitor.normal = {1, 2, 300, 400, 1.0, std::nullopt, std::nullopt, std::nullopt};
  const std::string nulls = window_state_to_json(empty_monitor);
  EXPECT_NE(nulls.find("\"monitor_name\": null"), std::string::npos);
  auto again = window_state_from_json(nulls);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, empty_monitor);
}

TEST(WindowStateFile, ReadsTheAcceptedForms) {
  // Keys may come in another order, both objects may be arrays read by position, and the mode may
  // be an object with a null value. Unknown keys are skipped and absent monitor fields stay unset.
  const std::vector<std::string> accepted = {
      R"({"version":1,"mode":"windowed","normal":{"x":1,"y":2,"width":300,"height":400,"scale_factor":1}})",
      R"({"normal":[1,2,300,400,1],"mode":{"windowed":null},"version":1,"extra":[1]})",
      R"([1,"windowed",{"x":1,"y":2,"width":300,"height":400,"scale_factor":1.0,"monitor_name":null,"more":0}])",
  };
  for (const std::string& text : accepted) {
    auto state = window_state_from_json(text);
    ASSERT_TRUE(state.ok()) << text << ": " << state.error().message;
    EXPECT_EQ(state->normal, (NormalBounds{1, 2, 300, 400, 1.0, {}, {}, {}})) << text;
  }
  auto fullscreen =
      window_state_from_json(R"({"version":2,"mode":"fullscreen","normal":[0,0,100,100,1]})");
  ASSERT_TRUE(fullscreen.ok());
  EXPECT_EQ(fullscreen->mode, WindowMode::kFullscreen);
  // Reading succeeds for version 2, so a caller has to ask is_acceptable_window_state() before
  // using the result.
  EXPECT_FALSE(is_acceptable_window_state(*fullscreen)) << "version 2 is not used";
}

TEST(WindowStateFile, RefusesBadDocuments) {
  // Each text breaks one rule. A width must be a whole number without a fraction part, so 1380.0
  // fails where 1380 passes; mode names are case-sensitive; a byte order mark, a second value
  // after the document or a repeated key refuses it all. Null suits monitor_name but not
  // scale_factor.
  const std::vector<std::string> refused = {
      R"({"version":1,"mode":"windowed","normal":{"x":1,"y":2,"width":1380.0,"height":400,"scale_factor":1}})",
      R"({"version":1,"mode":"windowed","normal":{"x":1,"y":2,"width":-5,"height":400,"scale_factor":1}})",
      R"({"version":256,"mode":"windowed","normal":[1,2,300,400,1]})",
      R"({"version":1,"mode":"Windowed","normal":[1,2,300,400,1]})",
      R"({"version":1,"mode":"windowed","normal":[1,2,300,400]})",
      R"({"version":1,"mode":"windowed","normal":[1,2,300,400,1]} {})",
      "\xEF\xBB\xBF{\"version\":1,\"mode\":\"windowed\",\"normal\":[1,2,300,400,1]}",
      R"({"version":1,"mode":{"windowed":1},"normal":[1,2,300,400,1]})",
      R"({"version":1,"mode":"windowed","normal":{"x":1,"y":2,"width":3,"height":4,"scale_factor":1,"monitor_x":1,"monitor_x":2}})",
      R"({"version":1,"mode":"windowed","normal":{"x":1,"y":2,"width":300,"height":400,"scale_factor":null}})",
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(window_state_from_json(text).ok()) << text;
  }
}

TEST(WindowStateFile, Acceptance) {
  struct Case {
    std::uint32_t width;
    double scale;
    bool accepted;
  };
  // Both ends of the scale range, 0.25 and 8, are accepted, as is a width of exactly 100. NAN has
  // its own row because comparisons such as < and > are false for it, so a test for values outside
  // the range would let it pass.
  const std::vector<Case> cases = {{100, 1.0, true}, {99, 1.0, false},  {500, 0.25, true},
                                   {500, 8, true},   {500, 0.2, false}, {500, 9, false},
                                   {500, NAN, false}};
  for (const Case& c : cases) {
    PersistedWindowState state;
    // The height stays at 100, so width and scale alone decide each row.
    state.normal = {0, 0, c.width, 100, c.scale, {}, {}, {}};
    EXPECT_EQ(is_acceptable_window_state(state), c.accepted) << c.width << " " << c.scale;
  }
}

}  // namespace
}  // namespace kavri::window_state
