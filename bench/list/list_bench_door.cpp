/*
 * Wraps the page handler so that one path answers with the built-in floor page, while other
 * requests pass to the handler that was installed before.
 */
#include "list_bench_door.h"

#include <string>
#include <utility>

namespace kavri::bench_list {

void ListBenchDoor::adjust_page(platform::MainPageOptions& page) {
  page.automation = true;
  platform::SchemeHandler program_page = std::move(page.page);
  page.page = [program_page](const platform::SchemeRequest& request) {
    if (request.path == kFloorPath) {
      return platform::SchemeReply{
          200, {{"Content-Type", "text/html; charset=utf-8"}}, std::string(kFloorPage)};
    }
    return program_page(request);
  };
}

}  // namespace kavri::bench_list
