// The compiled network rules: a compact record per rule over shared arenas, grouped into rule
// sets (blocking, important, exceptions, cosmetic switches), each indexed three ways so that a
// request is compared only with the rules that can concern it:
// - rules of the form "||host^" by the host name and each of its parent domains;
// - other rules by their rarest token, looked up with the tokens of the address;
// - rules without a usable token but with $domain= by the domains they are limited to.
// Only the few rules that fit none of these are tried for every request.
#pragma once

#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content_blocker/key_index.h"
#include "content_blocker/network_rule_parser.h"
#include "content_blocker/request_type.h"
#include "url/url.h"

namespace kavri::content_blocker {

struct NetworkRule {
  uint32_t pattern_offset = 0;  // for a regular expression: its number
  uint16_t pattern_length = 0;
  uint16_t flags = 0;
  TypeMask types = 0;
  uint16_t unused = 0;
  uint32_t domains = 0;  // 0: no $domain=, else 1 + the list's number
};

// "||host^" rules, nine in ten of the real lists, keep only their host and share the record of
// their options with every other host rule that has the same options.
struct HostRule {
  uint32_t host_offset = 0;
  uint8_t host_length = 0;
  uint8_t unused = 0;
  uint16_t options = 0;  // number of the shared options record
};

// Shared storage of every rule set of one engine.
struct RuleStore {
  std::string patterns;
  // Each domain list: [include count, exclude count, includes sorted..., excludes sorted...].
  std::vector<uint64_t> domain_words;
  std::vector<uint32_t> domain_lists;  // offset of each list in domain_words
  std::vector<std::unique_ptr<RE2>> regexes;

  std::string_view pattern(const NetworkRule& rule) const {
    return std::string_view(patterns).substr(rule.pattern_offset, rule.pattern_length);
  }
  size_t memory_bytes() const;
};

// What one request looks like to the rules. Built once per request; the party and the entity
// forms of the page's host are worked out only when a rule asks.
class MatchContext {
 public:
  // `address` and `source_host` must stay alive while the context is used.
  MatchContext(const url::Url& address, std::string_view source_host, RequestType type);
  // An address the URL parser refuses ("https://" alone) is matched as text, without a host.
  MatchContext(std::string_view raw_address, std::string_view source_host, RequestType type);
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;

  std::string_view url() const { return url_; }
  std::string_view lower_url() const { return lower_; }
  std::string_view host() const { return lower_.substr(host_begin_, host_end_ - host_begin_); }
  size_t host_begin() const { return host_begin_; }
  size_t host_end() const { return host_end_; }
  std::string_view source_host() const { return source_host_; }
  TypeMask type() const { return type_; }
  bool websocket_scheme() const { return websocket_scheme_; }

  bool third_party();
  // Hashes of the page's host and its parents; with `entities`, also the "name.*" forms.
  const uint64_t* source_hashes(bool entities, size_t& count);
  const uint64_t* host_hashes(size_t& count) const {
    count = host_hash_count_;
    return host_hashes_;
  }
  template <typename F>
  bool for_each_token(F&& f) const;

 private:
  void prepare(std::string_view scheme);
  static constexpr size_t kMaxLabels = 128;
  static constexpr size_t kInlineUrl = 1024;
  static constexpr size_t kMaxTokens = 256;
  std::string_view url_;
  std::string_view lower_;
  char inline_lower_[kInlineUrl];
  std::string long_lower_;
  size_t host_begin_ = 0;
  size_t host_end_ = 0;
  std::string_view source_host_;
  TypeMask type_;
  bool websocket_scheme_ = false;
  int8_t third_party_ = -1;
  bool entities_ready_ = false;
  uint64_t host_hashes_[kMaxLabels];
  size_t host_hash_count_ = 0;
  uint64_t source_hashes_[2 * kMaxLabels];
  size_t source_plain_count_ = 0;
  size_t source_all_count_ = 0;
  uint32_t tokens_[kMaxTokens];
  size_t token_count_ = 0;
  bool tokens_overflow_ = false;
};

class RuleSet {
 public:
  struct Pending {
    NetworkRule rule;
    uint32_t host_rule = UINT32_MAX;  // for a host rule: its number in host_rules_
    uint32_t token_begin = 0;
    uint32_t token_count = 0;
    uint32_t host_key = 0;
    std::vector<uint32_t> domain_keys;  // index keys of the included domains
  };

  bool empty() const { return rules_.empty() && host_rules_.empty(); }
  size_t size() const { return rules_.size() + host_rules_.size(); }
  size_t memory_bytes() const;

  // The first rule of the set that matches, or null.
  const NetworkRule* find(const RuleStore& store, MatchContext& context) const;

 private:
  friend class RuleSetBuilder;
  const NetworkRule* find_host_rule(const RuleStore& store, MatchContext& context) const;

  std::vector<NetworkRule> rules_;
  std::vector<HostRule> host_rules_;
  std::vector<NetworkRule> host_options_;
  KeyIndex by_host_;
  KeyIndex by_token_;
  KeyIndex by_source_domain_;
  std::vector<uint32_t> unindexed_;
  bool has_entity_keys_ = false;
};

// Token frequencies over every rule of an engine, to index each rule by its rarest token.
class TokenHistogram {
 public:
  void add(uint32_t token);
  uint32_t count(uint32_t token) const;

 private:
  void grow();
  std::vector<uint64_t> slots_;  // token << 32 | count; count 0 = empty
  size_t used_ = 0;
};

class RuleSetBuilder {
 public:
  // `tokens` are the rule's candidate tokens (also added to the histogram by the caller).
  void add(const NetworkRule& rule, const ParsedNetworkRule& parsed, const uint32_t* tokens,
           size_t token_count);
  void finish(const TokenHistogram& histogram, RuleSet& out);

 private:
  using Pending = RuleSet::Pending;
  std::vector<Pending> pending_;
  std::vector<uint32_t> tokens_;
  std::vector<HostRule> host_rules_;
  std::vector<NetworkRule> host_options_;
  std::unordered_map<uint64_t, uint16_t> host_option_ids_;
};

bool rule_matches(const NetworkRule& rule, const RuleStore& store, MatchContext& context);
// The options of a rule (types, party, domains) without its pattern.
bool options_match(const NetworkRule& rule, const RuleStore& store, MatchContext& context);

// Calls f(hash) for each token of an address (each run of token characters) until f answers
// true; answers whether it did.
template <typename F>
bool for_each_address_token(std::string_view text, F&& f) {
  size_t i = 0;
  while (i < text.size()) {
    if (!is_token_char(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    uint32_t hash = kTokenHashSeed;
    while (i < text.size() && is_token_char(static_cast<unsigned char>(text[i]))) {
      hash = token_hash_step(hash, static_cast<unsigned char>(text[i]));
      ++i;
    }
    if (f(hash)) return true;
  }
  return false;
}

template <typename F>
bool MatchContext::for_each_token(F&& f) const {
  if (!tokens_overflow_) {
    for (size_t i = 0; i < token_count_; ++i) {
      if (f(tokens_[i])) return true;
    }
    return false;
  }
  return for_each_address_token(lower_, f);
}

}  // namespace kavri::content_blocker
