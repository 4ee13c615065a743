// Element-hiding rules ("##" and "#@#") kept for the page-address lookup of the hiding script.
// Only plain CSS selectors are kept: procedural and scriptlet forms (":has-text()", "+js()", "#?#",
// "#$#") cannot be expressed as a style sheet and are skipped. Generic selectors keyed by a class
// or an id (".ad", "#banner") are not kept either: the lookup is given the page's address alone,
// never its class and id names, so such selectors would have to be sent to every page; the hiding
// script carries its own short list of the common ones instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content_blocker/network_rule_parser.h"

namespace kavri::content_blocker {

// Where a cosmetic rule's separator lies in a line, if the line is a cosmetic rule at all.
struct CosmeticMarker {
  enum Kind { kNone, kHide, kUnhide, kUnsupported };
  Kind kind = kNone;
  size_t at = 0;
  size_t length = 0;
};
CosmeticMarker find_cosmetic_marker(std::string_view line);

// Whether `selector` is plain CSS a style sheet can take (and cannot break out of its rule).
bool is_plain_css_selector(std::string_view selector);

class CosmeticRules {
 public:
  // The selectors to hide on `host`, after exceptions, in no particular order.
  void selectors_for(std::string_view host, bool generic, bool specific,
                     std::vector<std::string_view>& out) const;
  size_t selector_count() const { return selector_spans_.size(); }
  size_t memory_bytes() const;

 private:
  friend class CosmeticRulesBuilder;
  struct Span {
    uint32_t offset;
    uint32_t length;
  };
  struct Specific {
    uint64_t host;
    uint32_t selector;
    uint32_t excludes;  // 0: none, else 1 + list number
  };
  struct Negated {
    uint32_t selector;
    uint32_t excludes;
  };
  std::string_view selector(uint32_t id) const {
    return std::string_view(selectors_)
        .substr(selector_spans_[id].offset, selector_spans_[id].length);
  }
  bool excluded(uint32_t list, const std::vector<uint64_t>& host_keys) const;

  std::string selectors_;
  std::vector<Span> selector_spans_;
  std::vector<uint64_t> selector_hashes_;
  std::vector<uint32_t> generic_;
  std::vector<Negated> negated_generic_;
  std::vector<Specific> specific_;                              // sorted by host
  std::vector<uint64_t> exclude_words_;                         // [count, hashes...] per list
  std::vector<uint64_t> generic_unhide_;                        // selector hashes, sorted
  std::vector<std::pair<uint64_t, uint64_t>> specific_unhide_;  // (host, selector hash), sorted
};

class CosmeticRulesBuilder {
 public:
  // Answers kRule when the rule was kept, kSkipped when its form is not supported.
  ParseOutcome add(std::string_view line, const CosmeticMarker& marker);
  void finish(CosmeticRules& out);

 private:
  uint32_t intern(std::string_view selector);
  CosmeticRules rules_;
  std::unordered_map<std::string_view, uint32_t> interned_;
  std::vector<uint64_t> includes_;
  std::vector<uint64_t> excludes_;
};

uint64_t selector_hash(std::string_view selector);

// Hashes of a host and its parent domains, then of its "name.*" forms.
void host_keys(std::string_view host, std::vector<uint64_t>& out);

}  // namespace kavri::content_blocker
