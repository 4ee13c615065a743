// KAVRI's Adblock Plus filter engine. No engine for this syntax is packaged for C or C++, so this
// one is our own; it leans on libpsl for the public-suffix list, RE2 for the regular-expression
// rules of downloaded lists (linear time, bounded memory) and ICU for internationalised domain
// names in rules.
//
// Built once from list texts and then read-only: any number of threads may ask it at once, and it
// is shared by reference count between the content blocker's state, the article browser's
// request filter and the hiding script's builder.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content_blocker/cosmetic_rules.h"
#include "content_blocker/network_rules.h"
#include "content_blocker/request_type.h"

namespace kavri::content_blocker {

// The answer of the network check for one request.
struct NetworkVerdict {
  bool matched = false;    // a blocking rule matches
  bool exception = false;  // an exception rule matches (asked only after a match)
  bool important = false;  // the matching blocking rule is $important: exceptions do not apply
  bool blocked() const { return matched && (important || !exception); }
};

struct FilterEngineStats {
  size_t network_rules = 0;   // kept: blocking, important and exception rules
  size_t cosmetic_rules = 0;  // kept hiding rules and hiding exceptions
  size_t inert_rules = 0;     // understood but never applicable here (pop-up rules, ...)
  size_t skipped_rules = 0;   // unsupported options or forms
  size_t memory_bytes = 0;    // what the built engine holds
};

class FilterEngine {
 public:
  // Parses each text as a filter list with network and cosmetic rules; lines that cannot be
  // parsed are skipped. Cannot fail.
  static std::shared_ptr<const FilterEngine> build(std::span<const std::string_view> lists);
  static std::shared_ptr<const FilterEngine> build(std::string_view list);

  // `source_url` is the page or frame that made the request (empty when none).
  NetworkVerdict check(std::string_view url, std::string_view source_url, RequestType type) const;
  bool should_block(std::string_view url, std::string_view source_url, RequestType type) const {
    return check(url, source_url, type).blocked();
  }
  // Also reports a matching exception when no blocking rule matches (for tests of single rules).
  NetworkVerdict check_all(std::string_view url, std::string_view source_url,
                           RequestType type) const;

  // The CSS selectors to hide on the page at `page_url`, after hiding exceptions and
  // $elemhide / $generichide / $specifichide exceptions for that page.
  std::vector<std::string> cosmetic_selectors(std::string_view page_url) const;

  const FilterEngineStats& stats() const { return stats_; }

  FilterEngine() = default;
  FilterEngine(const FilterEngine&) = delete;
  FilterEngine& operator=(const FilterEngine&) = delete;

 private:
  friend class FilterEngineBuilder;
  NetworkVerdict evaluate(std::string_view url, std::string_view source_url, RequestType type,
                          bool always_exceptions) const;

  RuleStore store_;
  RuleSet important_;
  RuleSet blocking_;
  RuleSet exceptions_;
  RuleSet elemhide_;
  RuleSet generichide_;
  RuleSet specifichide_;
  CosmeticRules cosmetic_;
  FilterEngineStats stats_;
};

}  // namespace kavri::content_blocker
