// The filter-list parser and the matcher on arbitrary input: the text before the first empty
// line is a filter list, each later line an address and, after a space, the page that asked for
// it. Every request type and the hiding lookup are tried on each; the two records read from text
// and the rule counter get the whole input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content_blocker/article_web_message.h"
#include "content_blocker/cosmetic_script.h"
#include "content_blocker/filter_engine.h"
#include "content_blocker/filter_metadata.h"
#include "content_blocker/rule_counter.h"

using namespace kavri::content_blocker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)count_filter_rules(input);
  (void)filter_metadata_from_json(input);
  (void)article_web_message_from_json(input);

  size_t split = input.find("\n\n");
  std::string_view rules = input.substr(0, split);
  auto engine = FilterEngine::build(rules);
  if (split == std::string_view::npos) return 0;
  std::string_view requests = input.substr(split + 2);
  size_t start = 0;
  int lines = 0;
  while (start <= requests.size() && lines++ < 16) {
    size_t end = requests.find('\n', start);
    if (end == std::string_view::npos) end = requests.size();
    std::string_view line = requests.substr(start, end - start);
    size_t space = line.find(' ');
    std::string_view url = line.substr(0, space);
    std::string_view source = space == std::string_view::npos ? "" : line.substr(space + 1);
    for (int type = 0; type <= static_cast<int>(RequestType::kPopup); ++type) {
      (void)engine->check_all(url, source, static_cast<RequestType>(type));
    }
    (void)cosmetic_filter_script(*engine, url);
    start = end + 1;
  }
  return 0;
}
