/*
 * Turns element-hiding lines into compact sorted tables and looks up the selectors for a page's
 * host. A line goes through find_cosmetic_marker and then the builder's add; finish sorts the
 * tables and hands them over, which must happen before selectors_for, as it uses binary search.
 * Hosts are kept only as 64-bit hashes: a rule stores the hash of its domain, and a page produces
 * the hashes of its host's suffixes to match against. Exceptions are not applied while parsing but
 * at lookup, so the order of lines and lists does not matter to them.
 */
#include "content_blocker/cosmetic_rules.h"

#include <algorithm>
#include <array>

#include "content_blocker/host_names.h"

namespace kavri::content_blocker {
namespace {

// The size must equal the number of entries. A larger one would leave empty names at the end, and
// a bare colon in a selector would then match one of them.
constexpr std::array<std::string_view, 52> kCssPseudos = {
    "not",           "is",
    "where",         "has",
    "first-child",   "last-child",
    "only-child",    "first-of-type",
    "last-of-type",  "only-of-type",
    "nth-child",     "nth-last-child",
    "nth-of-type",   "nth-last-of-type",
    "empty",         "root",
    "link",          "visited",
    "hover",         "active",
    "focus",         "focus-within",
    "focus-visible", "target",
    "checked",       "disabled",
    "enabled",       "required",
    "optional",      "read-only",
    "read-write",    "placeholder-shown",
    "lang",          "dir",
    "before",        "after",
    "first-line",    "first-letter",
    "placeholder",   "selection",
    "marker",        "any-link",
    "defined",       "default",
    "indeterminate", "valid",
    "invalid",       "in-range",
    "out-of-range",  "scope",
    "backdrop",      "autofill",
};

// Takes unsigned char so that the bytes of non-ASCII UTF-8 letters, 0x80 and up, compare correctly
// where plain char is signed.
bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '\\' ||
         c >= 0x80;
}

bool is_host_entry_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// A generic selector that begins with a class or an id: looked up by class and id names only.
bool keyed_by_class_or_id(std::string_view selector) {
  // ".ad" and "#ad" qualify; ".5x" does not, as an identifier cannot begin with a bare digit.
  return selector.size() >= 2 && (selector[0] == '.' || selector[0] == '#') &&
         is_ident_start(static_cast<unsigned char>(selector[1]));
}

}  // namespace

// Uses the same steps as domain hashing, but selector hashes are compared only with each other,
// never with host keys.
uint64_t selector_hash(std::string_view selector) {
  uint64_t hash = kDomainHashSeed;
  for (unsigned char c : selector) hash = domain_hash_step(hash, c);
  return hash;
}

void host_keys(std::string_view host, std::vector<uint64_t>& out) {
  out.clear();
  for_each_suffix_hash(host, kDomainHashSeed, [&](uint64_t hash) { out.push_back(hash); });
  // Entity rules such as "example.*" match what precedes the public suffix. With co.uk as the
  // suffix of "ads.example.co.uk", 17 - 5 - 1 leaves the 11 characters "ads.example". The separate
  // seed keeps "example.*" apart from a host named "example", and a host that is itself a public
  // suffix gets no entity keys.
  size_t suffix = public_suffix_length(host);
  if (suffix > 0 && suffix < host.size()) {
    std::string_view stem = host.substr(0, host.size() - suffix - 1);
    for_each_suffix_hash(stem, kEntityHashSeed, [&](uint64_t hash) { out.push_back(hash); });
  }
}

CosmeticMarker find_cosmetic_marker(std::string_view line) {
  CosmeticMarker marker;
  // The first '#' that begins a marker wins, and any later one belongs to the selector:
  // "a.com##div#x" splits at 5 with length 2. A '#' that begins no marker is passed over.
  for (size_t i = line.find('#'); i != std::string_view::npos; i = line.find('#', i + 1)) {
    std::string_view rest = line.substr(i);
    if (rest.starts_with("##")) {
      marker = {CosmeticMarker::kHide, i, 2};
    } else if (rest.starts_with("#@#")) {
      marker = {CosmeticMarker::kUnhide, i, 3};
    } else if (rest.starts_with("#?#") || rest.starts_with("#$#") || rest.starts_with("#%#")) {
      marker = {CosmeticMarker::kUnsupported, i, 3};
    } else if (rest.starts_with("#@?#") || rest.starts_with("#@$#") || rest.starts_with("#@%#")) {
      marker = {CosmeticMarker::kUnsupported, i, 4};
    } else {
      continue;
    }
    return marker;
  }
  return marker;
}

bool is_plain_css_selector(std::string_view selector) {
  if (selector.empty() || selector.size() > 4096) return false;
  // These openings belong to scriptlet and HTML filtering syntax, not to CSS.
  if (selector.starts_with("+js(") || selector.front() == '^' || selector.front() == '+') {
    return false;
  }
  char quote = 0;
  int brackets = 0;
  for (size_t i = 0; i < selector.size(); ++i) {
    char c = selector[i];
    if (quote != 0) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string. Outside
        // strings the same step keeps an escaped colon from being read as a pseudo-class.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '{':
      case '}':
      case ';':
        // Outside a string these characters would open or close a block or end a declaration if
        // the selector were placed in a stylesheet.
        return false;
      case '"':
      case '\'':
        quote = c;
        break;
      case '\\':
        ++i;
        break;
      case '[':
        ++brackets;
        break;
      case ']':
        --brackets;
        break;
      case ':': {
        // Inside an attribute test a colon is part of the value.
        if (brackets > 0) break;
        size_t start = i + 1;
        if (start < selector.size() && selector[start] == ':') ++start;
        size_t end = start;
        while (end < selector.size() &&
               (is_host_entry_char(static_cast<unsigned char>(selector[end])) ||
                (selector[end] >= 'A' && selector[end] <= 'Z'))) {
          ++end;
        }
        std::string_view name = selector.substr(start, end - start);
        // Extended forms such as :has-text are not in the table, so a selector using one is
        // refused. Arguments in parentheses pass through this same loop, which catches a nested
        // one as well.
        if (std::find(kCssPseudos.begin(), kCssPseudos.end(), name) == kCssPseudos.end()) {
          return false;
        }
        i = end - 1;
        break;
      }
      default:
        break;
    }
  }
  return quote == 0 && brackets == 0;
}

// Gives each distinct selector one id, which indexes both the spans and the hashes, so the two
// must grow together. Spans hold offsets rather than views because appending may move the text
// buffer.
uint32_t CosmeticRulesBuilder::intern(std::string_view selector) {
  auto found = interned_.find(selector);
  if (found != interned_.end()) return found->second;
  uint32_t id = static_cast<uint32_t>(rules_.selector_spans_.size());
  rules_.selector_spans_.push_back(
      {static_cast<uint32_t>(rules_.selectors_.size()), static_cast<uint32_t>(selector.size())});
  rules_.selectors_.append(selector);
  rules_.selector_hashes_.push_back(selector_hash(selector));
  interned_.emplace(selector, id);
  return id;
}

// Reads the whole line into scratch lists before touching the tables, so a skipped line leaves
// nothing behind.
ParseOutcome CosmeticRulesBuilder::add(std::string_view line, const CosmeticMarker& marker) {
  if (marker.kind == CosmeticMarker::kUnsupported) return ParseOutcome::kSkipped;
  std::string_view domains = line.substr(0, marker.at);
  std::string_view selector = line.substr(marker.at + marker.length);
  while (!selector.empty() && (selector.front() == ' ' || selector.front() == '\t')) {
    selector.remove_prefix(1);
  }
  if (!is_plain_css_selector(selector)) return ParseOutcome::kSkipped;

  includes_.clear();
  excludes_.clear();
  size_t start = 0;
  while (!domains.empty() && start <= domains.size()) {
    size_t comma = domains.find(',', start);
    if (comma == std::string_view::npos) comma = domains.size();
    std::string_view entry = domains.substr(start, comma - start);
    start = comma + 1;
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    // The tilde goes first and the ".*" ending second, so "~example.*" becomes an exclusion of the
    // entity "example".
    bool negated = !entry.empty() && entry.front() == '~';
    if (negated) entry.remove_prefix(1);
    bool entity = entry.size() > 2 && entry.substr(entry.size() - 2) == ".*";
    if (entity) entry.remove_suffix(2);
    std::string host = host_to_ascii(entry);
    // One bad entry drops the whole line. Ignoring just that entry could widen the rule, for
    // instance by losing an exclusion or by turning a rule for one site into a generic one.
    if (host.empty()) return ParseOutcome::kSkipped;
    for (unsigned char c : host) {
      if (!is_host_entry_char(c)) return ParseOutcome::kSkipped;
    }
    uint64_t hash = domain_hash(host, entity ? kEntityHashSeed : kDomainHashSeed);
    (negated ? excludes_ : includes_).push_back(hash);
    if (comma == domains.size()) break;
  }

  if (marker.kind == CosmeticMarker::kUnhide) {
    if (!excludes_.empty()) return ParseOutcome::kSkipped;
    // Stored by hash, not by id, since the selector may appear in a later line or in no hiding
    // rule.
    uint64_t hash = selector_hash(selector);
    if (includes_.empty()) {
      rules_.generic_unhide_.push_back(hash);
    } else {
      for (uint64_t host : includes_) rules_.specific_unhide_.emplace_back(host, hash);
    }
    return ParseOutcome::kRule;
  }

  // Leaves before anything is interned. "##.ad" is inert and takes no room, while "##div.ad" and
  // "example.com##.ad" are both kept.
  if (includes_.empty() && keyed_by_class_or_id(selector)) return ParseOutcome::kInert;
  uint32_t excludes = 0;
  if (!excludes_.empty()) {
    // A position plus one, so that 0 can mean no exclusions. The list is its length followed by
    // its hashes: with an empty table, two exclusions are stored as 2, h1, h2 under number 1, and
    // the next list gets number 4.
    excludes = static_cast<uint32_t>(rules_.exclude_words_.size()) + 1;
    rules_.exclude_words_.push_back(excludes_.size());
    rules_.exclude_words_.insert(rules_.exclude_words_.end(), excludes_.begin(), excludes_.end());
  }
  uint32_t id = intern(selector);
  if (includes_.empty()) {
    if (excludes == 0) {
      rules_.generic_.push_back(id);
    } else {
      rules_.negated_generic_.push_back({id, excludes});
    }
  } else {
    // One entry for each host; all of them share the selector id and the exclusion list.
    for (uint64_t host : includes_) rules_.specific_.push_back({host, id, excludes});
  }
  return ParseOutcome::kRule;
}

void CosmeticRulesBuilder::finish(CosmeticRules& out) {
  // Ids index the selector tables, which are not reordered, so sorting the rules leaves them
  // valid. negated_generic_ stays unsorted because lookup walks all of it.
  std::sort(rules_.specific_.begin(), rules_.specific_.end(),
            [](const auto& a, const auto& b) { return a.host < b.host; });
  std::sort(rules_.generic_.begin(), rules_.generic_.end());
  rules_.generic_.erase(std::unique(rules_.generic_.begin(), rules_.generic_.end()),
                        rules_.generic_.end());
  std::sort(rules_.generic_unhide_.begin(), rules_.generic_unhide_.end());
  std::sort(rules_.specific_unhide_.begin(), rules_.specific_unhide_.end());
  rules_.selectors_.shrink_to_fit();
  rules_.selector_spans_.shrink_to_fit();
  rules_.selector_hashes_.shrink_to_fit();
  rules_.specific_.shrink_to_fit();
  rules_.generic_.shrink_to_fit();
  rules_.exclude_words_.shrink_to_fit();
  interned_.clear();
  out = std::move(rules_);
  // Brings the moved-from tables back to a known empty state, so the builder can start on another
  // set.
  rules_ = CosmeticRules();
}

// The list number must not be 0, which would point before the table; callers test for it or hold
// only non-zero numbers. As the keys include parent domains, excluding example.com also covers its
// subdomains.
bool CosmeticRules::excluded(uint32_t list, const std::vector<uint64_t>& keys) const {
  const uint64_t* words = exclude_words_.data() + (list - 1);
  const uint64_t count = words[0];
  for (uint64_t i = 1; i <= count; ++i) {
    if (std::find(keys.begin(), keys.end(), words[i]) != keys.end()) return true;
  }
  return false;
}

void CosmeticRules::selectors_for(std::string_view host, bool generic, bool specific,
                                  std::vector<std::string_view>& out) const {
  std::vector<uint64_t> keys;
  host_keys(host, keys);
  std::vector<uint32_t> ids;
  if (specific) {
    for (uint64_t key : keys) {
      auto range =
          std::equal_range(specific_.begin(), specific_.end(), Specific{key, 0, 0},
                           [](const Specific& a, const Specific& b) { return a.host < b.host; });
      for (auto it = range.first; it != range.second; ++it) {
        if (it->excludes != 0 && excluded(it->excludes, keys)) continue;
        ids.push_back(it->selector);
      }
    }
  }
  if (generic) {
    ids.insert(ids.end(), generic_.begin(), generic_.end());
    for (const Negated& rule : negated_generic_) {
      if (!excluded(rule.excludes, keys)) ids.push_back(rule.selector);
    }
  }
  // A selector can arrive from several hosts and from the generic set. Sorting by id brings the
  // repeats together and gives the order in which selectors were first interned.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<uint64_t> unhidden;
  // Collected whatever the two flags say, and applied below to generic and specific selectors
  // alike. An exception without a domain removes its selector on every host.
  for (uint64_t key : keys) {
    auto range = std::equal_range(specific_unhide_.begin(), specific_unhide_.end(),
                                  std::pair<uint64_t, uint64_t>{key, 0},
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = range.first; it != range.second; ++it) unhidden.push_back(it->second);
  }
  for (uint32_t id : ids) {
    uint64_t hash = selector_hashes_[id];
    if (std::binary_search(generic_unhide_.begin(), generic_unhide_.end(), hash)) continue;
    if (std::find(unhidden.begin(), unhidden.end(), hash) != unhidden.end()) continue;
    // Appends without clearing, so earlier contents of out are kept.
    out.push_back(selector(id));
  }
}

// Counts capacity, the memory really reserved, since shrink_to_fit is only a request. The size of
// the object itself is not included.
size_t CosmeticRules::memory_bytes() const {
  return selectors_.capacity() + selector_spans_.capacity() * sizeof(Span) +
         selector_hashes_.capacity() * sizeof(uint64_t) + generic_.capacity() * sizeof(uint32_t) +
         negated_generic_.capacity() * sizeof(Negated) + specific_.capacity() * sizeof(Specific) +
         exclude_words_.capacity() * sizeof(uint64_t) +
         generic_unhide_.capacity() * sizeof(uint64_t) +
         specific_unhide_.capacity() * sizeof(std::pair<uint64_t, uint64_t>);
}

}  // namespace kavri::content_blocker
