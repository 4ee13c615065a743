/*
 * Turns filter-list texts into a read-only FilterEngine and answers queries against it. Building
 * takes two passes: the first collects the rules that badfilter lines cancel, the second sends
 * each remaining rule line to the cosmetic builder or to the network builders, whose rules share
 * one RuleStore for patterns, regular expressions and domain lists. Request checks try important
 * rules, then blocking rules, then exceptions. Selector lookups first ask three separate rule sets
 * whether the page is exempt from all, generic or specific hiding.
 */
#include "content_blocker/filter_engine.h"

#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "content_blocker/host_names.h"
#include "url/url.h"

namespace kavri::content_blocker {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view trim(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

template <typename F>
void for_each_line(std::string_view text, F&& f) {
  // A last line without a newline is still passed on, and a closing newline adds no empty line.
  // For "a\nb" the starts are 0 and 2, then 4, which is past the size of 3 and ends the loop.
  size_t start = 0;
  while (start < text.size()) {
    const void* hit = std::memchr(text.data() + start, '\n', text.size() - start);
    size_t end =
        hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

// The page's host. Requests of one page come one after another with the same page address, so
// each thread keeps the last one it parsed.
std::string_view page_host(std::string_view source_url) {
  struct Last {
    std::string url;
    std::string host;
    bool valid = false;
  };
  // The returned view points into this cache, so it holds only until the same thread asks for
  // another page address. An address that does not parse is cached as well, with an empty host.
  thread_local Last last;
  if (last.valid && last.url == source_url) return last.host;
  last.url.assign(source_url);
  last.host.clear();
  if (auto parsed = url::Url::parse(source_url); parsed.ok()) {
    std::string_view host = parsed->hostname();
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    last.host.assign(host);
  }
  last.valid = true;
  return last.host;
}

}  // namespace

// Fills one engine. The calls must come in this order: collect_badfilters for every list, add_list
// for every list, then finish once.
class FilterEngineBuilder {
 public:
  explicit FilterEngineBuilder(FilterEngine& engine) : engine_(engine) {}

  void add_list(std::string_view text) {
    for_each_line(text, [this](std::string_view raw) {
      std::string_view line = trim(raw);
      if (line.empty() || line.front() == '!' || line.front() == '[') return;
      add_line(line);
    });
  }

  void collect_badfilters(std::string_view text) {
    // One search over the whole text spares lists without such rules the walk through their lines.
    if (text.find("badfilter") == std::string_view::npos) return;
    std::string cancelled;
    for_each_line(text, [&](std::string_view raw) {
      std::string_view line = trim(raw);
      if (line.find("badfilter") == std::string_view::npos) return;
      // Cancelling goes by exact text: if the stripped rule reads "||a.example^$image,script", a
      // line with "$script,image" is not cancelled by it.
      if (strip_badfilter_option(line, cancelled)) badfilters_.insert(cancelled);
    });
  }

  void finish() {
    // The order must match the set numbers given to add_to: 0 important, 1 blocking, 2 exceptions,
    // 3 elemhide, 4 generichide, 5 specifichide.
    RuleSet* sets[] = {&engine_.important_, &engine_.blocking_,    &engine_.exceptions_,
                       &engine_.elemhide_,  &engine_.generichide_, &engine_.specifichide_};
    // The histogram is shared by the six builders, so they can be finished only after the rules of
    // all lists have been counted in it.
    for (size_t i = 0; i < 6; ++i) builders_[i].finish(histogram_, *sets[i]);
    cosmetic_.finish(engine_.cosmetic_);
    engine_.store_.patterns.shrink_to_fit();
    engine_.store_.domain_words.shrink_to_fit();
    engine_.store_.domain_lists.shrink_to_fit();
    FilterEngineStats& stats = engine_.stats_;
    stats.memory_bytes = engine_.store_.memory_bytes() + engine_.cosmetic_.memory_bytes();
    for (RuleSet* set : sets) stats.memory_bytes += set->memory_bytes();
  }

 private:
  void add_line(std::string_view line) {
    // Cosmetic lines are settled first and return below, so they reach neither the badfilter test
    // nor the network parser.
    CosmeticMarker marker = find_cosmetic_marker(line);
    FilterEngineStats& stats = engine_.stats_;
    if (marker.kind != CosmeticMarker::kNone) {
      switch (cosmetic_.add(line, marker)) {
        case ParseOutcome::kRule:
          ++stats.cosmetic_rules;
          break;
        case ParseOutcome::kInert:
          ++stats.inert_rules;
          break;
        case ParseOutcome::kSkipped:
          ++stats.skipped_rules;
          break;
      }
      return;
    }
    if (!badfilters_.empty() &&
        (line.find("badfilter") != std::string_view::npos || badfilters_.count(line) != 0)) {
      // A $badfilter rule itself, or a rule that one of them cancels.
      std::string stripped;
      // A line that merely contains the word "badfilter", without being cancelled and without an
      // option to strip, falls through and is parsed as a normal rule.
      if (badfilters_.count(line) != 0 || strip_badfilter_option(line, stripped)) {
        ++stats.inert_rules;
        return;
      }
    }
    switch (parse_network_rule(line, parsed_)) {
      case ParseOutcome::kRule:
        if (add_network_rule()) {
          ++stats.network_rules;
        } else {
          ++stats.skipped_rules;
        }
        break;
      case ParseOutcome::kInert:
        ++stats.inert_rules;
        break;
      case ParseOutcome::kSkipped:
        ++stats.skipped_rules;
        break;
    }
  }

  // Stores the rule held in parsed_ and adds it to its rule sets. It answers false only for a
  // regular expression RE2 rejects, and does so before anything is stored, so the caller can count
  // the line as skipped.
  bool add_network_rule() {
    RuleStore& store = engine_.store_;
    NetworkRule rule;
    rule.flags = parsed_.flags;
    rule.types = parsed_.types;
    if (parsed_.flags & rule_flags::kRegex) {
      RE2::Options options;
      options.set_log_errors(false);
      options.set_case_sensitive((parsed_.flags & rule_flags::kMatchCase) != 0);
      // 256 KiB for each expression; one that needs more to compile makes ok() false and is
      // dropped.
      options.set_max_mem(256 << 10);
      auto regex = std::make_unique<RE2>(parsed_.pattern, options);
      if (!regex->ok()) return false;
      // For a regex rule the offset is an index into regexes, not a text position; the kRegex flag
      // tells the two apart.
      rule.pattern_offset = static_cast<uint32_t>(store.regexes.size());
      store.regexes.push_back(std::move(regex));
    } else {
      // Read before the append: with 120 bytes already stored, a pattern of 9 bytes gets offset
      // 120 and length 9.
      rule.pattern_offset = static_cast<uint32_t>(store.patterns.size());
      rule.pattern_length = static_cast<uint16_t>(parsed_.pattern.size());
      store.patterns.append(parsed_.pattern);
    }
    if (!parsed_.domain_option.empty()) rule.domains = domain_list();
    tokens_.clear();
    rule_tokens(parsed_, tokens_);
    // Counted once for the rule, even if it is added to several sets below.
    for (uint32_t token : tokens_) histogram_.add(token);
    // A rule with cosmetic exceptions may enter up to three of these sets but never the network
    // ones, so it does not unblock requests.
    if (parsed_.cosmetic_exceptions != 0) {
      if (parsed_.cosmetic_exceptions & cosmetic_exception::kElemHide) add_to(3, rule);
      if (parsed_.cosmetic_exceptions & cosmetic_exception::kGenericHide) add_to(4, rule);
      if (parsed_.cosmetic_exceptions & cosmetic_exception::kSpecificHide) add_to(5, rule);
      return true;
    }
    switch (parsed_.role) {
      case RuleRole::kImportant:
        add_to(0, rule);
        break;
      case RuleRole::kBlock:
        add_to(1, rule);
        break;
      case RuleRole::kException:
        add_to(2, rule);
        break;
    }
    return true;
  }

  void add_to(size_t set, const NetworkRule& rule) {
    builders_[set].add(rule, parsed_, tokens_.data(), tokens_.size());
  }

  // Lists given by the same option text are stored once.
  uint32_t domain_list() {
    // The key is the option's text, so the same domains written in another order make a second
    // list.
    auto found = domain_lists_.find(parsed_.domain_option);
    if (found != domain_lists_.end()) return found->second;
    RuleStore& store = engine_.store_;
    std::sort(parsed_.include_domains.begin(), parsed_.include_domains.end());
    std::sort(parsed_.exclude_domains.begin(), parsed_.exclude_domains.end());
    // A list is laid out as include count, exclude count, includes, excludes, and domain_lists
    // keeps its start. Two includes and one exclude added at word 10 store 2 and 1 in words 10 and
    // 11, the includes in 12 and 13 and the exclude in 14.
    store.domain_lists.push_back(static_cast<uint32_t>(store.domain_words.size()));
    store.domain_words.push_back(parsed_.include_domains.size());
    store.domain_words.push_back(parsed_.exclude_domains.size());
    store.domain_words.insert(store.domain_words.end(), parsed_.include_domains.begin(),
                              parsed_.include_domains.end());
    store.domain_words.insert(store.domain_words.end(), parsed_.exclude_domains.begin(),
                              parsed_.exclude_domains.end());
    // Taken after the push, so ids begin at 1 and list n has its start in domain_lists[n - 1].
    uint32_t id = static_cast<uint32_t>(store.domain_lists.size());
    domain_lists_.emplace(parsed_.domain_option, id);
    return id;
  }

  FilterEngine& engine_;
  ParsedNetworkRule parsed_;
  std::vector<uint32_t> tokens_;
  TokenHistogram histogram_;
  RuleSetBuilder builders_[6];
  CosmeticRulesBuilder cosmetic_;
  // The keys are views: the option text they point to must stay alive and unchanged while the
  // builder is in use.
  std::unordered_map<std::string_view, uint32_t> domain_lists_;
  // Together with equal_to<> this lets a string_view be looked up without first making a
  // std::string of each line.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_set<std::string, TextHash, std::equal_to<>> badfilters_;
};

std::shared_ptr<const FilterEngine> FilterEngine::build(std::span<const std::string_view> lists) {
  auto engine = std::make_shared<FilterEngine>();
  FilterEngineBuilder builder(*engine);
  // A separate pass, because a badfilter rule may stand after the rule it cancels, or in another
  // list.
  for (std::string_view list : lists) builder.collect_badfilters(list);
  for (std::string_view list : lists) builder.add_list(list);
  builder.finish();
  return engine;
}

std::shared_ptr<const FilterEngine> FilterEngine::build(std::string_view list) {
  return build(std::span<const std::string_view>(&list, 1));
}

NetworkVerdict FilterEngine::evaluate(std::string_view address, std::string_view source_url,
                                      RequestType type, bool always_exceptions) const {
  NetworkVerdict verdict;
  std::string_view source_host = page_host(source_url);
  auto parsed = url::Url::parse(address);
  // Optional only to delay construction: an address that does not parse is still matched, from its
  // raw text.
  std::optional<MatchContext> made;
  if (parsed.ok()) {
    made.emplace(*parsed, source_host, type);
  } else {
    made.emplace(address, source_host, type);
  }
  MatchContext& context = *made;
  if (important_.find(store_, context) != nullptr) {
    verdict.matched = true;
    verdict.important = true;
  } else if (blocking_.find(store_, context) != nullptr) {
    verdict.matched = true;
  }
  // Without a blocking match the exceptions are skipped unless asked for, which saves a lookup.
  // After an important match they are still consulted, but blocked() then ignores the result.
  if ((verdict.matched || always_exceptions) && exceptions_.find(store_, context) != nullptr) {
    verdict.exception = true;
  }
  return verdict;
}

NetworkVerdict FilterEngine::check(std::string_view url, std::string_view source_url,
                                   RequestType type) const {
  return evaluate(url, source_url, type, false);
}

NetworkVerdict FilterEngine::check_all(std::string_view url, std::string_view source_url,
                                       RequestType type) const {
  return evaluate(url, source_url, type, true);
}

std::vector<std::string> FilterEngine::cosmetic_selectors(std::string_view page_url) const {
  std::vector<std::string> out;
  auto parsed = url::Url::parse(page_url);
  if (!parsed.ok()) return out;
  std::string host(parsed->hostname());
  while (!host.empty() && host.back() == '.') host.pop_back();
  bool generic = true;
  bool specific = true;
  // The context is needed only for page exceptions, so it is not built when none are loaded.
  if (!elemhide_.empty() || !generichide_.empty() || !specifichide_.empty()) {
    MatchContext context(*parsed, host, RequestType::kDocument);
    // An elemhide exception ends the lookup with no selectors at all; the next two each switch off
    // just one kind.
    if (elemhide_.find(store_, context) != nullptr) return out;
    generic = generichide_.find(store_, context) == nullptr;
    specific = specifichide_.find(store_, context) == nullptr;
  }
  std::vector<std::string_view> selectors;
  cosmetic_.selectors_for(host, generic, specific, selectors);
  out.reserve(selectors.size());
  // Copied, because the views point into the engine's own text and the caller may keep the result
  // longer than the engine.
  for (std::string_view selector : selectors) out.emplace_back(selector);
  return out;
}

}  // namespace kavri::content_blocker
