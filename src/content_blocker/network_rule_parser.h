// Reading one network rule of Adblock Plus syntax (with the uBlock Origin aliases that EasyList
// uses). A rule whose options the engine does not fully understand is skipped, never applied with
// the unknown part left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content_blocker/request_type.h"

namespace kavri::content_blocker {

namespace rule_flags {
constexpr uint16_t kLeftAnchor = 1 << 0;
constexpr uint16_t kRightAnchor = 1 << 1;
constexpr uint16_t kHostAnchor = 1 << 2;
constexpr uint16_t kHostSuffix = 1 << 3;  // "||host^": the pattern is a bare host name
constexpr uint16_t kRegex = 1 << 4;
constexpr uint16_t kMatchCase = 1 << 5;
constexpr uint16_t kFirstParty = 1 << 6;       // applies to first-party requests
constexpr uint16_t kThirdParty = 1 << 7;       // applies to third-party requests
constexpr uint16_t kWebsocketScheme = 1 << 8;  // "|ws://": any websocket
constexpr uint16_t kEntityDomains = 1 << 9;    // the domain list holds "name.*" entries
}  // namespace rule_flags

enum class RuleRole : uint8_t { kBlock, kImportant, kException };

// Exception kinds that switch cosmetic hiding off for a page ($elemhide and friends).
namespace cosmetic_exception {
constexpr uint8_t kElemHide = 1;
constexpr uint8_t kGenericHide = 2;
constexpr uint8_t kSpecificHide = 4;
}  // namespace cosmetic_exception

struct ParsedNetworkRule {
  RuleRole role = RuleRole::kBlock;
  uint8_t cosmetic_exceptions = 0;
  uint16_t flags = 0;
  TypeMask types = kDefaultTypes;
  std::string pattern;
  std::string_view domain_option;         // the raw value of domain=, for sharing identical lists
  std::vector<uint64_t> include_domains;  // hashes (domain_hash or entity seed)
  std::vector<uint64_t> exclude_domains;
  void clear();
};

enum class ParseOutcome {
  kRule,     // `out` holds the rule
  kInert,    // understood, but it can never apply here (pop-ups only)
  kSkipped,  // an option or a form the engine does not support
};

// `line` is trimmed, not empty, not a comment and not a cosmetic rule.
ParseOutcome parse_network_rule(std::string_view line, ParsedNetworkRule& out);

// The line without its "badfilter" option, for matching the rules that a $badfilter rule cancels.
bool strip_badfilter_option(std::string_view line, std::string& out);

// Characters that end a token: the index keys rules by tokens of [a-z0-9%].
inline bool is_token_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || c >= 0x80;
}

inline uint32_t token_hash_step(uint32_t hash, unsigned char c) { return (hash * 33u) ^ c; }
constexpr uint32_t kTokenHashSeed = 5381;

// Tokens that any address matched by the rule must contain whole; appended to `out`.
void rule_tokens(const ParsedNetworkRule& rule, std::vector<uint32_t>& out);

}  // namespace kavri::content_blocker
