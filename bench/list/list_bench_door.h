// The door the list benchmark opens into the real program, compiled only into its own build of it
// (bench_list_app): a WebDriver session may drive the main view, and the page scheme serves the
// benchmark's bare floor page at kFloorPath beside the program's own page, on the same origin, so
// that both run in the same view and reach the same bridge. The program's own build has none of
// this.
#pragma once

#include "app/run_hooks.h"

namespace kavri::bench_list {

inline constexpr const char* kFloorPath = "/bench-list-floor.html";

// The bare page (floor.html), built into the program so that nothing is read at run time.
extern const char kFloorPage[];

class ListBenchDoor final : public app::RunHooks {
 public:
  void adjust_page(platform::MainPageOptions& page) override;
};

}  // namespace kavri::bench_list
