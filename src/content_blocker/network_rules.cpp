/*
 * Stores compiled network rules and finds one that matches a request. RuleSetBuilder gathers the
 * rules with add, and finish gives each a key: its host, its rarest token or the sites it is
 * limited to, with a plain list for the rest. At match time a MatchContext holds the prepared
 * address and its hashes, and RuleSet::find tries the indexes from the cheapest to the full list.
 * Keys are only hints, so each candidate is checked in full before it is returned. Patterns,
 * expressions and domain lists stay in the RuleStore, which must be the one the rules were built
 * with.
 */
#include "content_blocker/network_rules.h"

#include <algorithm>
#include <cstring>

#include "content_blocker/host_names.h"
#include "content_blocker/pattern_match.h"

namespace kavri::content_blocker {
namespace {

using namespace rule_flags;

// A token this common is a poor key when the rule also names the sites it is limited to.
constexpr uint32_t kCommonToken = 256;

// A binary search, so the range must be in ascending order. An empty range gives false.
bool contains_sorted(const uint64_t* begin, const uint64_t* end, uint64_t value) {
  const uint64_t* at = std::lower_bound(begin, end, value);
  return at != end && *at == value;
}

// A list is stored as two counts, then the include hashes, then the exclude hashes. An exclusion
// wins at whatever level it matches: with "a.com|~b.a.com" the source x.b.a.com is refused
// although a.com is included. With no includes, all sources but the excluded ones pass; a source
// without hashes passes only then.
bool domains_allow(const RuleStore& store, uint32_t list, bool entities, MatchContext& context) {
  const uint64_t* words = store.domain_words.data() + store.domain_lists[list];
  const uint64_t includes = words[0];
  const uint64_t excludes = words[1];
  const uint64_t* include_begin = words + 2;
  const uint64_t* exclude_begin = include_begin + includes;
  size_t count = 0;
  const uint64_t* hashes = context.source_hashes(entities, count);
  bool included = includes == 0;
  for (size_t i = 0; i < count; ++i) {
    if (excludes != 0 && contains_sorted(exclude_begin, exclude_begin + excludes, hashes[i])) {
      return false;
    }
    if (!included && contains_sorted(include_begin, include_begin + includes, hashes[i])) {
      included = true;
    }
  }
  return included;
}

// Two hosts share a registrable domain only when they share at least its two last labels, so
// most third-party requests are told apart without asking the public-suffix list.
bool differ_in_site(std::string_view host, std::string_view source) {
  // A request without a source counts as first-party, and so does one to the very same host.
  if (source.empty() || host == source) return false;
  if (host.empty() || is_ip_literal(host) || is_ip_literal(source)) return true;
  size_t common = 0;
  size_t labels = 0;
  while (common < host.size() && common < source.size() &&
         host[host.size() - 1 - common] == source[source.size() - 1 - common]) {
    ++common;
    if (host[host.size() - common] == '.') ++labels;
  }
  // The leftmost shared label has no dot of its own to count, so it counts only if it is complete
  // in both hosts. "notexample.com" against "example.com" stays at one label, because a 't' stands
  // before the shared text.
  bool whole_label = (common == host.size() || host[host.size() - common - 1] == '.') &&
                     (common == source.size() || source[source.size() - common - 1] == '.');
  if (whole_label && common > 0) ++labels;
  if (labels < 2) return true;
  return cached_registrable_domain(host) != cached_registrable_domain(source);
}

// The suffix must start at a label: "example.com" fits "ads.example.com" but not "badexample.com".
bool host_has_suffix(std::string_view host, std::string_view suffix) {
  if (host.size() < suffix.size()) return false;
  if (std::memcmp(host.data() + host.size() - suffix.size(), suffix.data(), suffix.size()) != 0) {
    return false;
  }
  return host.size() == suffix.size() || host[host.size() - suffix.size() - 1] == '.';
}

}  // namespace

size_t RuleStore::memory_bytes() const {
  size_t bytes = patterns.capacity() + domain_words.capacity() * sizeof(uint64_t) +
                 domain_lists.capacity() * sizeof(uint32_t) +
                 regexes.capacity() * sizeof(std::unique_ptr<RE2>);
  // An estimate of the compiled programs from their instruction counts. Each entry is
  // dereferenced, so the list may hold no null pointer.
  for (const auto& regex : regexes)
    bytes += sizeof(RE2) + static_cast<size_t>(regex->ProgramSize()) * 16;
  return bytes;
}

MatchContext::MatchContext(const url::Url& address, std::string_view source_host, RequestType type)
    : url_(address.href()), source_host_(source_host), type_(type_bit(type)) {
  std::string_view hostname = address.hostname();
  // The subtraction is valid only because the host name is a view into the same buffer as href().
  host_begin_ = static_cast<size_t>(hostname.data() - address.href().data());
  host_end_ = host_begin_ + hostname.size();
  // A fully qualified host ("example.com.") is the same host to the rules.
  while (host_end_ > host_begin_ && url_[host_end_ - 1] == '.') --host_end_;
  prepare(address.scheme());
}

MatchContext::MatchContext(std::string_view raw_address, std::string_view source_host,
                           RequestType type)
    : url_(raw_address), source_host_(source_host), type_(type_bit(type)) {
  // Only the scheme is taken from a raw address; no host range is set.
  size_t colon = raw_address.find(':');
  prepare(colon == std::string_view::npos ? std::string_view() : raw_address.substr(0, colon));
}

// Does the work shared by all rules once per request. The constructors must set the host range
// first, because the host hashes are made here. lower_ points into this object's own buffer, so a
// plain member-by-member copy would still refer to the original's.
void MatchContext::prepare(std::string_view scheme) {
  const std::string_view url = url_;
  char* lower;
  if (url.size() <= kInlineUrl) {
    lower = inline_lower_;
  } else {
    long_lower_.resize(url.size());
    lower = long_lower_.data();
  }
  std::memcpy(lower, url.data(), url.size());
  ascii_lower_in_place(lower, url.size());
  lower_ = std::string_view(lower, url.size());
  websocket_scheme_ = scheme == "ws" || scheme == "wss";

  for_each_suffix_hash(host(), kDomainHashSeed, [this](uint64_t hash) {
    if (host_hash_count_ < kMaxLabels) host_hashes_[host_hash_count_++] = hash;
  });
  for_each_suffix_hash(source_host_, kDomainHashSeed, [this](uint64_t hash) {
    if (source_plain_count_ < kMaxLabels) source_hashes_[source_plain_count_++] = hash;
  });
  source_all_count_ = source_plain_count_;

  // Addresses longer than the token buffer are tokenised again for each rule set.
  tokens_overflow_ = for_each_address_token(lower_, [this](uint32_t hash) {
    // Stopping at the first token that finds no room makes the walk report overflow: exactly
    // kMaxTokens tokens still fit, one more does not.
    if (token_count_ == kMaxTokens) return true;
    tokens_[token_count_++] = hash;
    return false;
  });
}

bool MatchContext::third_party() {
  // A negative value means not yet decided, so the comparison, which may need the public-suffix
  // list, runs at most once and only if a rule asks.
  if (third_party_ < 0) third_party_ = differ_in_site(host(), source_host_) ? 1 : 0;
  return third_party_ == 1;
}

// Entity hashes are appended behind the plain ones in the same array, and the count decides how
// much of it the caller sees.
const uint64_t* MatchContext::source_hashes(bool entities, size_t& count) {
  if (entities && !entities_ready_) {
    entities_ready_ = true;
    size_t suffix = public_suffix_length(source_host_);
    if (suffix > 0 && suffix < source_host_.size()) {
      std::string_view stem = source_host_.substr(0, source_host_.size() - suffix - 1);
      for_each_suffix_hash(stem, kEntityHashSeed, [this](uint64_t hash) {
        if (source_all_count_ < 2 * kMaxLabels) source_hashes_[source_all_count_++] = hash;
      });
    }
  }
  count = entities ? source_all_count_ : source_plain_count_;
  return source_hashes_;
}

// The checks of rule_matches without the address text, for host rules, whose host the caller has
// already compared.
bool options_match(const NetworkRule& rule, const RuleStore& store, MatchContext& context) {
  if ((rule.types & context.type()) == 0) return false;
  if ((rule.flags & (kFirstParty | kThirdParty)) != (kFirstParty | kThirdParty)) {
    bool third = context.third_party();
    if (!(rule.flags & (third ? kThirdParty : kFirstParty))) return false;
  }
  // The list number is stored plus one, so that zero can mean a rule without a domain list.
  return rule.domains == 0 ||
         domains_allow(store, rule.domains - 1, (rule.flags & kEntityDomains) != 0, context);
}

// The type and party tests come before the text search, so most of the costly work is avoided for
// rules that cannot apply.
bool rule_matches(const NetworkRule& rule, const RuleStore& store, MatchContext& context) {
  const uint16_t flags = rule.flags;
  if ((rule.types & context.type()) == 0 && !(flags & kWebsocketScheme)) return false;
  if ((flags & (kFirstParty | kThirdParty)) != (kFirstParty | kThirdParty)) {
    bool third = context.third_party();
    if (!(flags & (third ? kThirdParty : kFirstParty))) return false;
  }
  if (flags & kHostSuffix) {
    if (!host_has_suffix(context.host(), store.pattern(rule))) return false;
  } else if (flags & kWebsocketScheme) {
    bool websocket = (context.type() & type_bit(RequestType::kWebsocket)) != 0;
    // A websocket request passes whatever its address; one of another type needs a ws or wss
    // scheme and its own type in the mask.
    if (!context.websocket_scheme() && !websocket) return false;
    if (!websocket && (rule.types & context.type()) == 0) return false;
  } else if (flags & kRegex) {
    // For an expression pattern_offset is an index into regexes, not a position in the pattern
    // text. The address is searched in its original case, so ignoring case is up to the compiled
    // expression.
    if (!RE2::PartialMatch(context.url(), *store.regexes[rule.pattern_offset])) return false;
  } else {
    std::string_view text = (flags & kMatchCase) ? context.url() : context.lower_url();
    if (!pattern_matches(store.pattern(rule), flags, text, context.host_begin(),
                         context.host_end())) {
      return false;
    }
  }
  if (rule.domains != 0 &&
      !domains_allow(store, rule.domains - 1, (flags & kEntityDomains) != 0, context)) {
    return false;
  }
  return true;
}

// Looks up the hash of each stored suffix of the host. The result is a shared options record
// without a pattern, so it does not tell which host matched.
const NetworkRule* RuleSet::find_host_rule(const RuleStore& store, MatchContext& context) const {
  const NetworkRule* found = nullptr;
  const std::string_view host = context.host();
  auto try_host = [&](uint32_t index) {
    const HostRule& rule = host_rules_[index];
    std::string_view suffix(store.patterns.data() + rule.host_offset, rule.host_length);
    // Keys have 32 bits, and two hosts can share one; this comparison rejects the wrong one.
    if (!host_has_suffix(host, suffix)) return false;
    const NetworkRule& options = host_options_[rule.options];
    if (!options_match(options, store, context)) return false;
    found = &options;
    return true;
  };
  size_t count = 0;
  const uint64_t* hashes = context.host_hashes(count);
  for (size_t i = 0; i < count; ++i) {
    if (by_host_.find_first(index_key(hashes[i]), try_host)) return found;
  }
  return nullptr;
}

// Returns the first match in the order of the indexes, which need not be the order of the list.
// The pointer refers to a record of this set and is good only while the set is unchanged.
const NetworkRule* RuleSet::find(const RuleStore& store, MatchContext& context) const {
  if (!by_host_.empty()) {
    if (const NetworkRule* rule = find_host_rule(store, context)) return rule;
  }
  if (rules_.empty()) return nullptr;
  const NetworkRule* found = nullptr;
  auto try_rule = [&](uint32_t index) {
    const NetworkRule& rule = rules_[index];
    if (rule_matches(rule, store, context)) {
      found = &rule;
      return true;
    }
    return false;
  };
  if (!by_token_.empty() && context.for_each_token([&](uint32_t token) {
        return by_token_.find_first(token, try_rule);
      })) {
    return found;
  }
  if (!by_source_domain_.empty()) {
    size_t count = 0;
    // Entity hashes are requested only if some key needs them, which spares other sets the
    // public-suffix lookup.
    const uint64_t* hashes = context.source_hashes(has_entity_keys_, count);
    for (size_t i = 0; i < count; ++i) {
      if (by_source_domain_.find_first(index_key(hashes[i]), try_rule)) return found;
    }
  }
  for (uint32_t index : unindexed_) {
    if (try_rule(index)) return found;
  }
  return nullptr;
}

size_t RuleSet::memory_bytes() const {
  return rules_.capacity() * sizeof(NetworkRule) + host_rules_.capacity() * sizeof(HostRule) +
         host_options_.capacity() * sizeof(NetworkRule) + by_host_.memory_bytes() +
         by_token_.memory_bytes() + by_source_domain_.memory_bytes() +
         unindexed_.capacity() * sizeof(uint32_t);
}

// A slot holds the token in its upper half and the count in its lower half, and a zero count marks
// it free. The size stays a power of two, because the mask replaces a division.
void TokenHistogram::grow() {
  std::vector<uint64_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 4096 : old.size() * 2, 0);
  used_ = 0;
  for (uint64_t entry : old) {
    if (static_cast<uint32_t>(entry) == 0) continue;
    size_t mask = slots_.size() - 1;
    // Must give the same position as add and count, or moved entries could not be found again. Old
    // entries are distinct, so no token is compared here.
    size_t slot = ((entry >> 32) * 0x9E3779B1u) & mask;
    while (static_cast<uint32_t>(slots_[slot]) != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
    ++used_;
  }
}

void TokenHistogram::add(uint32_t token) {
  // Keeps at least half of the slots free, which also ensures that each probe ends. With 4096
  // slots, 2048 tokens fit and the next call doubles the table, even for a known token. The first
  // call creates it.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  size_t slot = (static_cast<uint64_t>(token) * 0x9E3779B1u) & mask;
  while (true) {
    uint64_t entry = slots_[slot];
    if (static_cast<uint32_t>(entry) == 0) {
      slots_[slot] = (static_cast<uint64_t>(token) << 32) | 1;
      ++used_;
      return;
    }
    if (static_cast<uint32_t>(entry >> 32) == token) {
      ++slots_[slot];
      return;
    }
    slot = (slot + 1) & mask;
  }
}

uint32_t TokenHistogram::count(uint32_t token) const {
  if (slots_.empty()) return 0;
  size_t mask = slots_.size() - 1;
  size_t slot = (static_cast<uint64_t>(token) * 0x9E3779B1u) & mask;
  while (true) {
    uint64_t entry = slots_[slot];
    if (static_cast<uint32_t>(entry) == 0) return 0;
    if (static_cast<uint32_t>(entry >> 32) == token) return static_cast<uint32_t>(entry);
    slot = (slot + 1) & mask;
  }
}

// Takes a rule into the compact form if it can, otherwise into the general one. The parsed rule
// must be the one this record was made from, as the host and domain keys come from it.
void RuleSetBuilder::add(const NetworkRule& rule, const ParsedNetworkRule& parsed,
                         const uint32_t* tokens, size_t token_count) {
  // host_length is one byte, hence the limit of 255.
  if ((rule.flags & kHostSuffix) && rule.pattern_length <= 255) {
    // Options records are shared by value: types, flags and the domain list's number.
    uint64_t signature = (static_cast<uint64_t>(rule.types) << 48) |
                         (static_cast<uint64_t>(rule.flags) << 32) | rule.domains;
    auto found = host_option_ids_.find(signature);
    // Record numbers have 16 bits. Once the table is full, a host rule with a known set of options
    // still gets the compact form, and one with a new set goes the general way.
    if (found == host_option_ids_.end() && host_options_.size() < 0xFFFF) {
      NetworkRule options = rule;
      options.pattern_offset = 0;
      options.pattern_length = 0;
      options.flags &= static_cast<uint16_t>(~kHostSuffix);
      found =
          host_option_ids_.emplace(signature, static_cast<uint16_t>(host_options_.size())).first;
      host_options_.push_back(options);
    }
    if (found != host_option_ids_.end()) {
      HostRule host;
      host.host_offset = rule.pattern_offset;
      host.host_length = static_cast<uint8_t>(rule.pattern_length);
      host.options = found->second;
      Pending pending;
      pending.host_rule = static_cast<uint32_t>(host_rules_.size());
      pending.host_key = index_key(domain_hash(parsed.pattern));
      host_rules_.push_back(host);
      pending_.push_back(std::move(pending));
      return;
    }
  }
  Pending pending;
  pending.rule = rule;
  pending.token_begin = static_cast<uint32_t>(tokens_.size());
  pending.token_count = static_cast<uint32_t>(token_count);
  tokens_.insert(tokens_.end(), tokens, tokens + token_count);
  // Only included sites become keys; an exclusion says where a rule fails, not where to look for
  // it.
  if (rule.flags & kHostSuffix) pending.host_key = index_key(domain_hash(parsed.pattern));
  for (uint64_t hash : parsed.include_domains) pending.domain_keys.push_back(index_key(hash));
  pending_.push_back(std::move(pending));
}

// Chooses the keys after all rules are in, when the histogram can tell rare tokens from common
// ones. The builder is empty afterwards.
void RuleSetBuilder::finish(const TokenHistogram& histogram, RuleSet& out) {
  std::vector<std::pair<uint32_t, uint32_t>> by_host;
  std::vector<std::pair<uint32_t, uint32_t>> by_token;
  std::vector<std::pair<uint32_t, uint32_t>> by_domain;
  out.rules_.reserve(pending_.size() - host_rules_.size());
  for (const Pending& pending : pending_) {
    if (pending.host_rule != UINT32_MAX) {
      by_host.emplace_back(pending.host_key, pending.host_rule);
      continue;
    }
    uint32_t index = static_cast<uint32_t>(out.rules_.size());
    out.rules_.push_back(pending.rule);
    if (pending.rule.flags & kHostSuffix) {
      // A host rule whose host is too long for the compact form: tried for every request.
      out.unindexed_.push_back(index);
      continue;
    }
    // The rarest token wins, and the first one on a tie, which keeps the candidate lists short.
    uint32_t best = 0;
    uint32_t best_count = UINT32_MAX;
    for (uint32_t i = 0; i < pending.token_count; ++i) {
      uint32_t token = tokens_[pending.token_begin + i];
      uint32_t count = histogram.count(token);
      if (count < best_count) {
        best = token;
        best_count = count;
      }
    }
    bool has_token = best_count != UINT32_MAX;
    // With a domain list, a token counted 300 times gives way to the sites, while one counted 200
    // times is kept. The rule is entered under each included site, since a match on any one of
    // them must find it.
    if (!pending.domain_keys.empty() && (!has_token || best_count > kCommonToken)) {
      for (uint32_t key : pending.domain_keys) by_domain.emplace_back(key, index);
      if (pending.rule.flags & kEntityDomains) out.has_entity_keys_ = true;
    } else if (has_token) {
      by_token.emplace_back(best, index);
    } else {
      out.unindexed_.push_back(index);
    }
  }
  // Swapping with an empty vector gives the memory back at once, which clear() would not, and so
  // lowers the peak while the indexes are built.
  std::vector<Pending>().swap(pending_);
  std::vector<uint32_t>().swap(tokens_);
  host_rules_.shrink_to_fit();
  host_options_.shrink_to_fit();
  out.host_rules_ = std::move(host_rules_);
  out.host_options_ = std::move(host_options_);
  host_rules_ = {};
  host_options_ = {};
  host_option_ids_.clear();
  out.by_host_.build(by_host);
  out.by_token_.build(by_token);
  out.by_source_domain_.build(by_domain);
  out.rules_.shrink_to_fit();
  out.unindexed_.shrink_to_fit();
}

}  // namespace kavri::content_blocker
