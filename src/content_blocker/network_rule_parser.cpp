/*
 * Turns one line of a filter list into a ParsedNetworkRule and finds the tokens under which it can
 * be indexed. parse_network_rule cuts the line at its last '$', lets parse_options fill in role,
 * types, flags and domain hashes, then reads the anchors and brings the pattern to the form that
 * addresses have. rule_tokens works on that finished rule, as it relies on the anchor flags and
 * the cleaned pattern. A refused line can leave the output half filled, so the outcome must be
 * tested before the rule is used.
 */
#include "content_blocker/network_rule_parser.h"

#include <algorithm>
#include <array>

#include "base/hex.h"
#include "content_blocker/host_names.h"

namespace kavri::content_blocker {
namespace {

using namespace rule_flags;

struct TypeName {
  std::string_view name;
  TypeMask mask;
};

// A page script can send the same request through either interface, so one option name sets or
// clears both bits.
constexpr TypeMask kXhrAndFetch = type_bit(RequestType::kXhr) | type_bit(RequestType::kFetch);

// Aliases share a mask, so "css" and "stylesheet" give the same rule. Names are compared exactly,
// in lower case.
constexpr std::array<TypeName, 19> kTypeNames = {{
    {"script", type_bit(RequestType::kScript)},
    {"image", type_bit(RequestType::kImage)},
    {"stylesheet", type_bit(RequestType::kStylesheet)},
    {"css", type_bit(RequestType::kStylesheet)},
    {"object", type_bit(RequestType::kObject)},
    {"object-subrequest", type_bit(RequestType::kObject)},
    {"subdocument", type_bit(RequestType::kSubdocument)},
    {"frame", type_bit(RequestType::kSubdocument)},
    {"xmlhttprequest", kXhrAndFetch},
    {"xhr", kXhrAndFetch},
    {"websocket", type_bit(RequestType::kWebsocket)},
    {"media", type_bit(RequestType::kMedia)},
    {"font", type_bit(RequestType::kFont)},
    {"ping", type_bit(RequestType::kPing)},
    {"beacon", type_bit(RequestType::kPing)},
    {"other", type_bit(RequestType::kOther)},
    {"document", type_bit(RequestType::kDocument)},
    {"doc", type_bit(RequestType::kDocument)},
    {"popup", type_bit(RequestType::kPopup)},
}};

// Leaves the mask alone when the name is unknown, so parse_options can go on to try the options
// that are not request types.
bool lookup_type(std::string_view name, TypeMask& mask) {
  if (name == "all") {
    mask = kAllTypes;
    return true;
  }
  for (const TypeName& entry : kTypeNames) {
    if (entry.name == name) {
      mask = entry.mask;
      return true;
    }
  }
  return false;
}

// Upper-case letters fail here; patterns arrive lower-cased unless the rule is match-case.
bool is_host_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Reads "a.com|~b.com|c.*" into the rule's hash lists; false for a form it cannot honour.
bool parse_domain_list(std::string_view value, ParsedNetworkRule& rule) {
  if (value.empty()) return false;
  size_t start = 0;
  // The comparison is <= so that a value ending in '|' still yields its last, empty entry, which
  // is then tested instead of being dropped silently.
  while (start <= value.size()) {
    size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) bar = value.size();
    std::string_view entry = value.substr(start, bar - start);
    start = bar + 1;
    bool negated = !entry.empty() && entry.front() == '~';
    if (negated) entry.remove_prefix(1);
    // "c.*" is cut to "c" and hashed with its own seed, which keeps it apart from a plain domain
    // "c". A bare ".*" is too short to count as this form.
    bool entity = entry.size() > 2 && entry.substr(entry.size() - 2) == ".*";
    if (entity) entry.remove_suffix(2);
    std::string host = host_to_ascii(entry);
    if (host.empty()) return false;
    for (unsigned char c : host) {
      if (!is_host_char(c)) return false;
    }
    uint64_t hash = domain_hash(host, entity ? kEntityHashSeed : kDomainHashSeed);
    // The matcher computes the entity hashes of a source host only for rules with this flag;
    // without it a "c.*" entry would have nothing to match.
    if (entity) rule.flags |= kEntityDomains;
    (negated ? rule.exclude_domains : rule.include_domains).push_back(hash);
    if (bar == value.size()) break;
  }
  return true;
}

// The case of the digits has to follow the text the pattern is compared with: the lower-cased
// address for ordinary rules, where "%C3" has become "%c3", and the address as written for
// match-case rules.
void append_percent_encoded(std::string& out, unsigned char c, bool upper) {
  out.push_back('%');
  append_hex_byte(out, c, upper ? kUpperHexDigits : kLowerHexDigits);
}

// Browsers send hosts in punycode and paths percent-encoded, so a rule written with Unicode
// letters is brought into the same form before it is compared.
bool normalise_non_ascii(std::string& pattern, bool host_anchored, bool match_case) {
  std::string out;
  size_t rest = 0;
  if (host_anchored) {
    // The host part ends at the first character that cannot belong to a host name, wildcards and
    // the port colon included. Only a host-anchored pattern is known to begin with a host, so any
    // other is percent-encoded throughout.
    size_t host_end = pattern.find_first_of("/^*|?:", 0);
    if (host_end == std::string::npos) host_end = pattern.size();
    std::string_view host(pattern.data(), host_end);
    if (!is_ascii(host)) {
      std::string ascii = host_to_ascii(host);
      if (ascii.empty()) return false;
      out = ascii;
    } else {
      out.assign(host);
    }
    rest = host_end;
  }
  // Works byte by byte on UTF-8: "||bücher.de/ü" keeps its converted host and gets "/%c3%bc" as
  // its path when case is ignored.
  for (size_t i = rest; i < pattern.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c >= 0x80) {
      append_percent_encoded(out, c, match_case);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  pattern = std::move(out);
  return true;
}

// The text an expression stands for when it holds no operator at all ("\/" and "\." allowed).
bool regex_literal(std::string_view body, std::string& out) {
  out.clear();
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\\') {
      if (i + 1 == body.size()) return false;
      char escaped = body[++i];
      // "ads\.js" gives "ads.js", while "\d" or "\b" is an operator and refuses the whole text. No
      // '*', '^' or '|' gets through even when escaped, so the result cannot be misread as a
      // pattern with wildcards or anchors.
      if (std::string_view("/.-_:=&?%,;~@!").find(escaped) == std::string_view::npos) return false;
      out.push_back(escaped);
      continue;
    }
    if (std::string_view(".^$*+?()[]{}|").find(c) != std::string_view::npos) return false;
    out.push_back(c);
  }
  return !out.empty();
}

// Works in place, as the write position never passes the read position: "a**b***c" becomes
// "a*b*c". The caller relies on this when it removes just one star from each end.
void collapse_stars(std::string& pattern) {
  size_t write = 0;
  for (size_t read = 0; read < pattern.size(); ++read) {
    if (pattern[read] == '*' && write > 0 && pattern[write - 1] == '*') continue;
    pattern[write++] = pattern[read];
  }
  pattern.resize(write);
}

// Reads the comma-separated options after '$'. The role must already say whether the rule is an
// exception, because several options are valid only with or only without "@@". One unknown or
// contradictory option refuses the whole rule, and an empty one, as in "script,,image", counts as
// unknown.
bool parse_options(std::string_view options, ParsedNetworkRule& rule, bool& match_case) {
  TypeMask positive = 0;
  TypeMask negative = 0;
  bool first_only = false;
  bool third_only = false;
  bool redirect_like = false;
  size_t start = 0;
  while (start <= options.size()) {
    size_t comma = options.find(',', start);
    if (comma == std::string_view::npos) comma = options.size();
    std::string_view option = options.substr(start, comma - start);
    start = comma + 1;
    bool negated = !option.empty() && option.front() == '~';
    std::string_view name = negated ? option.substr(1) : option;
    std::string_view value;
    size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    TypeMask mask = 0;
    // A type name takes no value, so "script=x" is not accepted as "script". Plain and negated
    // types are gathered apart and combined after the loop, which makes their order irrelevant.
    if (equals == std::string_view::npos && lookup_type(name, mask)) {
      (negated ? negative : positive) |= mask;
    } else if (name == "third-party" || name == "3p") {
      (negated ? first_only : third_only) = true;
    } else if (name == "first-party" || name == "1p") {
      (negated ? third_only : first_only) = true;
    } else if (name == "match-case" && equals == std::string_view::npos) {
      match_case = !negated;
    } else if (name == "important" && !negated && equals == std::string_view::npos) {
      if (rule.role == RuleRole::kException) return false;
      rule.role = RuleRole::kImportant;
    } else if ((name == "domain" || name == "from") && !negated && !value.empty()) {
      // A second domain list is refused instead of merged, since domain_option can hold the raw
      // text of one list only.
      if (!rule.domain_option.empty()) return false;
      rule.domain_option = value;
      if (!parse_domain_list(value, rule)) return false;
    } else if ((name == "elemhide" || name == "ehide") && !negated) {
      rule.cosmetic_exceptions |= cosmetic_exception::kElemHide;
    } else if ((name == "generichide" || name == "ghide") && !negated) {
      rule.cosmetic_exceptions |= cosmetic_exception::kGenericHide;
    } else if ((name == "specifichide" || name == "shide") && !negated) {
      rule.cosmetic_exceptions |= cosmetic_exception::kSpecificHide;
    } else if ((name == "redirect" || name == "rewrite") && !negated && !value.empty()) {
      // KAVRI never substitutes resources: the request is refused instead.
      redirect_like = true;
    } else if ((name == "empty" || name == "mp4") && !negated && equals == std::string_view::npos) {
      redirect_like = true;
    } else if (name == "collapse" && equals == std::string_view::npos) {
      // Only changes how a blocked element is drawn.
    } else {
      return false;
    }
    if (comma == options.size()) break;
  }
  // These checks wait until all options are read, so "redirect=x,important" and the reverse order
  // are judged alike.
  if (first_only && third_only) return false;
  if (redirect_like && rule.role == RuleRole::kException) return false;
  if (rule.cosmetic_exceptions != 0 && rule.role != RuleRole::kException) return false;
  // clear() set both party bits, so a restriction takes one away. "~third-party" arrives here as
  // first_only.
  if (first_only) rule.flags = static_cast<uint16_t>((rule.flags & ~kThirdParty) | kFirstParty);
  if (third_only) rule.flags = static_cast<uint16_t>((rule.flags & ~kFirstParty) | kThirdParty);
  // Without a plain type the default set is the base: "~script" means the defaults less scripts,
  // "script,image" means just those two, and "script,~script" leaves zero, which the caller turns
  // into a skipped rule.
  rule.types = static_cast<TypeMask>((positive != 0 ? positive : kDefaultTypes) & ~negative);
  return true;
}

// Tokens of a regular expression that every match must contain: runs of literal token
// characters at the outermost level, bounded on both sides by a literal non-token character or
// an anchor. Anything less certain yields no token and leaves the rule to the wildcard list.
void regex_tokens(std::string_view source, std::vector<uint32_t>& out) {
  for (char c : source) {
    if (c == '|') return;  // alternation anywhere: no token is certain
  }
  enum Bound { kKnownSeparator, kUnknown };
  std::vector<uint32_t> found;
  uint32_t hash = kTokenHashSeed;
  size_t run = 0;
  Bound left = kUnknown;
  // Ends the current run of token characters and keeps its hash only when both sides are certain.
  // Addresses are indexed by whole runs, so a run that could continue in the address would give a
  // hash the address does not have, and the rule would be missed.
  auto close_run = [&](Bound right, bool last_optional) {
    if (run > 0 && !last_optional && left == kKnownSeparator && right == kKnownSeparator) {
      found.push_back(hash);
    }
    hash = kTokenHashSeed;
    run = 0;
  };
  size_t i = 0;
  if (!source.empty() && source[0] == '^') {
    // The start of the address: a token there is the first of the address.
    left = kKnownSeparator;
    i = 1;
  }
  while (i < source.size()) {
    unsigned char c = static_cast<unsigned char>(source[i]);
    unsigned char lowered = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    if (is_token_char(lowered) && lowered < 0x80) {
      // A quantifier that allows zero copies makes this character uncertain.
      char next = i + 1 < source.size() ? source[i + 1] : '\0';
      // In "^https?://ads\." the 's' may be absent, so "http" is dropped here. The ':' then makes
      // the left side certain again, and "ads" is kept when the escaped dot closes it.
      if (next == '?' || next == '*' || next == '{') {
        close_run(kUnknown, false);
        left = kUnknown;
        i += 2;
        continue;
      }
      // Hashed in lower case even for a match-case rule, because the tokens of an address are
      // taken from its lower-cased copy.
      hash = token_hash_step(hash, lowered);
      ++run;
      ++i;
      // One copy is certain but more may follow, so the run has an open right end and yields no
      // token.
      if (next == '+') {
        close_run(kUnknown, false);
        left = kUnknown;
        ++i;
      }
      continue;
    }
    // An escaped separator stands for itself and bounds a run. Other escapes, such as "\d" or
    // "\w", may stand for token characters and leave both neighbours uncertain.
    if (c == '\\' && i + 1 < source.size()) {
      char escaped = source[i + 1];
      bool literal_separator = escaped == '.' || escaped == '/' || escaped == '-' ||
                               escaped == '_' || escaped == '?' || escaped == '&' ||
                               escaped == '=' || escaped == ':';
      char after = i + 2 < source.size() ? source[i + 2] : '\0';
      bool optional = after == '?' || after == '*' || after == '{';
      if (literal_separator && !optional) {
        close_run(kKnownSeparator, false);
        left = kKnownSeparator;
      } else {
        close_run(kUnknown, false);
        left = kUnknown;
      }
      i += 2;
      continue;
    }
    // '$' is the end of the address only as the last character; elsewhere it falls to the
    // uncertain branch below.
    if (c == '$' && i + 1 == source.size()) {
      close_run(kKnownSeparator, false);
      break;
    }
    bool plain_separator = c == '/' || c == '-' || c == '_' || c == '=' || c == '&' || c == ':' ||
                           c == ';' || c == ',' || c == '~' || c == '!' || c == '@' || c == '\'' ||
                           c == '"' || c == '<' || c == '>';
    char after = i + 1 < source.size() ? source[i + 1] : '\0';
    bool optional = after == '?' || after == '*' || after == '{';
    if (plain_separator && !optional) {
      close_run(kKnownSeparator, false);
      left = kKnownSeparator;
    } else {
      // Groups, classes, '.', quantifiers: skip a bracketed part whole.
      close_run(kUnknown, false);
      left = kUnknown;
      // Stops on the closing ']', which the shared increment below then steps over. A backslash
      // skips its partner, so "\]" does not end the class.
      if (c == '[') {
        while (i < source.size() && source[i] != ']') {
          if (source[i] == '\\') ++i;
          ++i;
        }
      } else if (c == '(') {
        // Counts nested groups, so "(a(b)c)" is left at its last parenthesis. Nothing inside gives
        // a token, as the group may be optional.
        int depth = 0;
        while (i < source.size()) {
          if (source[i] == '\\') {
            ++i;
          } else if (source[i] == '(') {
            ++depth;
          } else if (source[i] == ')' && --depth == 0) {
            break;
          }
          ++i;
        }
      }
    }
    ++i;
  }
  close_run(kUnknown, false);
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

// Both party bits are set here, unlike in a default-constructed rule, whose flags are zero. The
// vectors keep their capacity, so one object can be reused for many lines without allocating each
// time.
void ParsedNetworkRule::clear() {
  role = RuleRole::kBlock;
  cosmetic_exceptions = 0;
  flags = kFirstParty | kThirdParty;
  types = kDefaultTypes;
  pattern.clear();
  domain_option = {};
  include_domains.clear();
  exclude_domains.clear();
}

// The output's domain_option is a view into this line, so the caller's text must stay in place for
// as long as that field is read.
ParseOutcome parse_network_rule(std::string_view line, ParsedNetworkRule& out) {
  out.clear();
  if (line.size() >= 2 && line[0] == '@' && line[1] == '@') {
    out.role = RuleRole::kException;
    line.remove_prefix(2);
  }
  std::string_view pattern = line;
  std::string_view options;
  // "/ads$/" ends in a slash, so its '$' belongs to the expression. "/ads\d/$script" does not, and
  // is cut at the last '$'.
  bool whole_regex = line.size() > 2 && line.front() == '/' && line.back() == '/';
  if (!whole_regex) {
    size_t dollar = line.rfind('$');
    if (dollar != std::string_view::npos) {
      pattern = line.substr(0, dollar);
      options = line.substr(dollar + 1);
      if (options.empty()) return ParseOutcome::kSkipped;
    }
  }
  bool match_case = false;
  if (!options.empty() && !parse_options(options, out, match_case)) return ParseOutcome::kSkipped;
  // Nothing but pop-ups, or nothing at all, is left to match. An exception that switches cosmetic
  // hiding off is still of use then and goes on.
  if ((out.types & ~type_bit(RequestType::kPopup)) == 0 && out.cosmetic_exceptions == 0) {
    return out.types == 0 ? ParseOutcome::kSkipped : ParseOutcome::kInert;
  }
  if (match_case) out.flags |= kMatchCase;

  // Declared outside the block because the pattern view may point into it until the text is copied
  // to the output.
  std::string literal;
  if (pattern.size() > 2 && pattern.front() == '/' && pattern.back() == '/') {
    std::string_view body = pattern.substr(1, pattern.size() - 2);
    if (!regex_literal(body, literal)) {
      out.flags |= kRegex;
      // The body is kept as written: no lower-casing, percent-encoding or anchor parsing, since
      // each could change what the expression means.
      out.pattern.assign(body);
      return ParseOutcome::kRule;
    }
    // An expression of literal characters only is an ordinary pattern, which can be indexed and
    // brought to the percent-encoded form of addresses.
    pattern = literal;
  }
  if (pattern.size() >= 2 && pattern[0] == '|' && pattern[1] == '|') {
    out.flags |= kHostAnchor;
    pattern.remove_prefix(2);
  } else if (!pattern.empty() && pattern[0] == '|') {
    out.flags |= kLeftAnchor;
    pattern.remove_prefix(1);
  }
  if (!pattern.empty() && pattern.back() == '|') {
    out.flags |= kRightAnchor;
    pattern.remove_suffix(1);
  }
  // Both anchors are gone by now, so a '|' in the middle has no meaning here and the line is not
  // guessed at.
  if (pattern.find('|') != std::string_view::npos) return ParseOutcome::kSkipped;
  out.pattern.assign(pattern);
  // Lower-casing comes before the conversion of non-ASCII text, which then adds its hex digits in
  // the matching case.
  if (!match_case) ascii_lower_in_place(out.pattern.data(), out.pattern.size());
  if (!is_ascii(out.pattern) &&
      !normalise_non_ascii(out.pattern, (out.flags & kHostAnchor) != 0, match_case)) {
    return ParseOutcome::kSkipped;
  }
  collapse_stars(out.pattern);
  // A star at an end cancels the anchor beside it: "|*ads" can match anywhere, just as "ads" does.
  // Leaving the flag set would tie "ads" to the start of the address.
  if (!out.pattern.empty() && out.pattern.front() == '*') {
    out.pattern.erase(0, 1);
    out.flags &= static_cast<uint16_t>(~(kLeftAnchor | kHostAnchor));
  }
  if (!out.pattern.empty() && out.pattern.back() == '*') {
    out.pattern.pop_back();
    out.flags &= static_cast<uint16_t>(~kRightAnchor);
  }
  if ((out.flags & kHostAnchor) && out.pattern.empty()) return ParseOutcome::kSkipped;
  if (out.pattern.size() > 0xFFFF) return ParseOutcome::kSkipped;

  if ((out.flags & kLeftAnchor) && !(out.flags & kRightAnchor) &&
      (out.pattern == "ws://" || out.pattern == "wss://")) {
    out.flags |= kWebsocketScheme;
    out.types |= type_bit(RequestType::kWebsocket);
  }
  // Recognises "||ads.example^", also when written with a final star, and stores "ads.example"
  // with kHostSuffix, so a host comparison replaces the pattern search. "||ads.example/x^" and
  // "||ads.example:8080^" fail the character test and stay ordinary patterns.
  if ((out.flags & kHostAnchor) && !(out.flags & kRightAnchor) && out.pattern.size() >= 2 &&
      out.pattern.back() == '^') {
    bool bare_host = true;
    for (size_t i = 0; i + 1 < out.pattern.size(); ++i) {
      if (!is_host_char(static_cast<unsigned char>(out.pattern[i]))) {
        bare_host = false;
        break;
      }
    }
    if (bare_host && !(out.flags & kMatchCase)) {
      out.pattern.pop_back();
      out.flags |= kHostSuffix;
    }
  }
  return ParseOutcome::kRule;
}

// "||a.com^$script,badfilter" gives "||a.com^$script", and with no other option the '$' goes too.
// The remaining options keep their order and spelling, so the result is the text of a rule written
// the same way. When the option is absent, the output is not touched. parse_options does not know
// this option, so an unstripped line is skipped.
bool strip_badfilter_option(std::string_view line, std::string& out) {
  size_t dollar = line.rfind('$');
  if (dollar == std::string_view::npos) return false;
  std::string_view options = line.substr(dollar + 1);
  std::string kept;
  bool found = false;
  size_t start = 0;
  while (start <= options.size()) {
    size_t comma = options.find(',', start);
    if (comma == std::string_view::npos) comma = options.size();
    std::string_view option = options.substr(start, comma - start);
    if (option == "badfilter") {
      found = true;
    } else {
      if (!kept.empty()) kept.push_back(',');
      kept.append(option);
    }
    if (comma == options.size()) break;
    start = comma + 1;
  }
  if (!found) return false;
  out.assign(line.substr(0, dollar));
  if (!kept.empty()) {
    out.push_back('$');
    out.append(kept);
  }
  return true;
}

// In "/banner/ad*" the run "banner" lies between two slashes and is a token, while "ad" may
// continue as "ads" and is not. A plain "banner.js" gives none, since both its runs touch an open
// end. Such a rule needs another key or has to be tried for each request.
void rule_tokens(const ParsedNetworkRule& rule, std::vector<uint32_t>& out) {
  if (rule.flags & kRegex) {
    regex_tokens(rule.pattern, out);
    return;
  }
  // This rule can match by request type alone, so no text of the address is certain.
  if (rule.flags & kWebsocketScheme) return;
  const std::string& p = rule.pattern;
  // A token counts only when the address text around it is certain: a literal separator, '^' or
  // an anchor on each side, never '*' or the open start or end of the pattern.
  bool left_bound = (rule.flags & (kLeftAnchor | kHostAnchor)) != 0;
  size_t i = 0;
  while (i < p.size()) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    unsigned char lowered = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    if (!is_token_char(lowered)) {
      left_bound = c != '*';
      ++i;
      continue;
    }
    // The whole run is consumed even when its left side is open, so that a later part of it is not
    // mistaken for a token.
    uint32_t hash = kTokenHashSeed;
    while (i < p.size()) {
      unsigned char t = static_cast<unsigned char>(p[i]);
      unsigned char tl = (t >= 'A' && t <= 'Z') ? static_cast<unsigned char>(t + 32) : t;
      if (!is_token_char(tl)) break;
      hash = token_hash_step(hash, tl);
      ++i;
    }
    bool right_bound = i < p.size() ? p[i] != '*' : (rule.flags & kRightAnchor) != 0;
    if (left_bound && right_bound) out.push_back(hash);
  }
}

}  // namespace kavri::content_blocker
