// The door the list benchmark opens into the real program, compiled only into its own build of it
// (bench_list_app): a WebDriver session may drive the main view, and the page scheme serves the
// benchmark's bare floor page at kFloorPath beside the program's own page, on the same origin, so
// that both run in the same view and reach the same bridge. The program's own build has none of
// this.
#pragma once

#include "app/run_hooks.h"
#include "content_blocker/literal_address_list_client.h"

namespace kavri::bench_list {

inline constexpr const char* kFloorPath = "/bench-list-floor.html";

// The bare page (floor.html), built into the program so that nothing is read at run time.
extern const char kFloorPage[];

class ListBenchDoor final : public app::RunHooks {
 public:
  void adjust_page(platform::MainPageOptions& page) override;
  // The benchmark talks to no host: the filter lists are never downloaded.
  content_blocker::FilterListClientFactory filter_list_clients() override {
    return content_blocker::literal_address_list_clients(url::public_address_policy());
  }
};

}  // namespace kavri::bench_list
