#include "url/url.h"

#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/utf8.h"
#include "url/byte_tables.h"
#include "url/host_parser.h"
#include "url/ip_text.h"
#include "url/percent_encode.h"

namespace kavri::url {
namespace {

// Offsets are 32-bit; percent-encoding can triple an input, so inputs stay well below that.
constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && to_ascii_lower(s[2]) == 'e');
}

bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && s[1] == '%' && s[2] == '2' && to_ascii_lower(s[3]) == 'e') ||
             (s[0] == '%' && s[1] == '2' && to_ascii_lower(s[2]) == 'e' && s[3] == '.');
    case 6:
      return s[0] == '%' && s[1] == '2' && to_ascii_lower(s[2]) == 'e' && s[3] == '%' &&
             s[4] == '2' && to_ascii_lower(s[5]) == 'e';
    default:
      return false;
  }
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_ascii_alpha(s[0]) || (s[1] != ':' && s[1] != '|')) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere; ill-formed
// UTF-8 reads as U+FFFD. Only an input that needs one of these is copied.
std::string_view clean_input(std::string_view input, std::string& storage) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string_view s = input.substr(begin, end - begin);
  // Eight bytes at a time: most inputs have no byte below 0x0E or above 0x7F at all.
  bool plain = true;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (((word - 0x0E0E0E0E0E0E0E0Eull) | word) & 0x8080808080808080ull) {
      plain = false;
      break;
    }
  }
  for (; plain && i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x0E || c >= 0x80) plain = false;
  }
  if (plain) return s;
  bool has_control = false;
  bool has_high = false;
  for (char c : s) {
    if (c == '\t' || c == '\n' || c == '\r') has_control = true;
    if (static_cast<unsigned char>(c) >= 0x80) has_high = true;
  }
  if (has_control) {
    storage.reserve(s.size());
    for (char c : s) {
      if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
    }
    s = storage;
  }
  if (has_high && !is_valid_utf8(s)) {
    storage = repair_utf8(s);
    s = storage;
  }
  return s;
}

}  // namespace

// Builds the serialization left to right, following the states of the basic URL parser; a state
// that would go back (the path's ".." segments) trims the end of the string being built.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  Result<Url> run();

 private:
  using SchemeKind = Url::SchemeKind;

  char at(std::size_t i) const { return i < in_.size() ? in_[i] : '\0'; }
  bool at_end(std::size_t i) const { return i >= in_.size(); }
  bool is_slash(std::size_t i) const {
    return !at_end(i) && (in_[i] == '/' || (special_ && in_[i] == '\\'));
  }
  std::uint32_t pos() const { return static_cast<std::uint32_t>(out_.size()); }

  void set_scheme(std::string_view scheme_lower);
  void copy_scheme_from_base();
  void copy_authority_from_base();
  void copy_path_from_base();
  void copy_query_from_base();
  void start_authority();
  // Takes the base's authority, path and query; then the input's query or fragment when it
  // starts with one (the whole parse is then done), else nothing, and a path follows.
  std::optional<Status> continue_from_base(std::size_t p);
  void no_authority();

  Status authority(std::size_t p);
  Status file_host(std::size_t p);
  Status host_text(std::string_view text);
  Status path_start(std::size_t p);
  Status path(std::size_t p);
  Status opaque_path(std::size_t p);
  Status query(std::size_t p);
  Status fragment(std::size_t p);
  Status relative(std::size_t p);
  Status file(std::size_t p);

  // Removes the last path segment, except a lone normalized drive letter of a file URL.
  void shorten_path();

  Result<Url> finish();

  std::string_view in_;
  const Url* base_;
  Url url_;
  std::string& out_ = url_.href_;
  bool special_ = false;
  bool file_ = false;
};

void Parser::set_scheme(std::string_view scheme) {
  out_.append(scheme);
  url_.scheme_end_ = pos();
  out_.push_back(':');
  if (scheme == "http") {
    url_.scheme_kind_ = SchemeKind::http;
  } else if (scheme == "https") {
    url_.scheme_kind_ = SchemeKind::https;
  } else if (scheme == "ws") {
    url_.scheme_kind_ = SchemeKind::ws;
  } else if (scheme == "wss") {
    url_.scheme_kind_ = SchemeKind::wss;
  } else if (scheme == "ftp") {
    url_.scheme_kind_ = SchemeKind::ftp;
  } else if (scheme == "file") {
    url_.scheme_kind_ = SchemeKind::file;
  } else {
    url_.scheme_kind_ = SchemeKind::other;
  }
  special_ = url_.scheme_kind_ != SchemeKind::other;
  file_ = url_.scheme_kind_ == SchemeKind::file;
}

void Parser::copy_scheme_from_base() { set_scheme(base_->scheme()); }

void Parser::no_authority() {
  url_.user_start_ = url_.user_end_ = url_.pass_start_ = url_.pass_end_ = pos();
  url_.host_start_ = url_.host_end_ = url_.port_end_ = pos();
  url_.host_kind_ = HostKind::none;
}

void Parser::start_authority() {
  out_.append("//");
  url_.user_start_ = url_.user_end_ = url_.pass_start_ = url_.pass_end_ = pos();
}

void Parser::copy_authority_from_base() {
  // Same scheme, so the base's offsets up to the end of its port hold here too.
  const Url& b = *base_;
  out_.append(b.href_, out_.size(), b.port_end_ - out_.size());
  url_.user_start_ = b.user_start_;
  url_.user_end_ = b.user_end_;
  url_.pass_start_ = b.pass_start_;
  url_.pass_end_ = b.pass_end_;
  url_.host_start_ = b.host_start_;
  url_.host_end_ = b.host_end_;
  url_.port_end_ = b.port_end_;
  url_.port_ = b.port_;
  url_.host_kind_ = b.host_kind_;
}

void Parser::copy_path_from_base() {
  url_.path_start_ = pos();
  out_.append(base_->pathname());
}

void Parser::copy_query_from_base() {
  if (auto q = base_->query()) {
    url_.query_start_ = pos();
    out_.push_back('?');
    out_.append(*q);
  }
}

std::optional<Status> Parser::continue_from_base(std::size_t p) {
  copy_authority_from_base();
  copy_path_from_base();
  if (at_end(p)) {
    copy_query_from_base();
    return Status{};
  }
  if (in_[p] == '?') return query(p + 1);
  if (in_[p] == '#') {
    copy_query_from_base();
    return fragment(p + 1);
  }
  return std::nullopt;
}

Result<Url> Parser::run() {
  if (in_.size() > kMaxInputBytes) return make_error("URL too long");
  // Relative references take the base's front part, so room for both avoids growing later.
  out_.reserve(in_.size() + (base_ != nullptr ? base_->href_.size() : 0) + 16);

  // Scheme.
  std::size_t p = 0;
  bool has_scheme = false;
  if (is_ascii_alpha(at(0))) {
    p = 1;
    while (p < in_.size()) {
      char c = in_[p];
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        ++p;
      } else {
        break;
      }
    }
    has_scheme = at(p) == ':';
  }

  if (!has_scheme) {
    if (base_ == nullptr) return make_error("missing scheme");
    if (base_->has_opaque_path()) {
      if (at(0) != '#') return make_error("missing scheme");
      url_ = *base_;
      if (url_.fragment_start_ != Url::kNone) out_.resize(url_.fragment_start_);
      url_.fragment_start_ = Url::kNone;
      special_ = url_.is_special();
      KAVRI_TRY(fragment(1));
      return finish();
    }
    copy_scheme_from_base();
    if (file_) {
      KAVRI_TRY(file(0));
    } else {
      KAVRI_TRY(relative(0));
    }
    return finish();
  }

  std::string scheme(in_.substr(0, p));
  for (char& c : scheme) c = to_ascii_lower(c);
  set_scheme(scheme);
  ++p;  // the ":"

  if (file_) {
    KAVRI_TRY(file(p));
  } else if (special_) {
    if (base_ != nullptr && base_->scheme() == url_.scheme() &&
        !(at(p) == '/' && at(p + 1) == '/')) {
      KAVRI_TRY(relative(p));
    } else {
      while (!at_end(p) && (in_[p] == '/' || in_[p] == '\\')) ++p;
      KAVRI_TRY(authority(p));
    }
  } else if (at(p) == '/') {
    if (at(p + 1) == '/') {
      KAVRI_TRY(authority(p + 2));
    } else {
      no_authority();
      url_.path_start_ = pos();
      KAVRI_TRY(path(p + 1));
    }
  } else {
    no_authority();
    KAVRI_TRY(opaque_path(p));
  }
  return finish();
}

Status Parser::relative(std::size_t p) {
  if (is_slash(p)) {
    // The relative slash state.
    if (special_ && (at(p + 1) == '/' || at(p + 1) == '\\')) {
      p += 2;
      while (!at_end(p) && (in_[p] == '/' || in_[p] == '\\')) ++p;
      return authority(p);
    }
    if (!special_ && at(p + 1) == '/') return authority(p + 2);
    copy_authority_from_base();
    url_.path_start_ = pos();
    return path(p + 1);
  }
  if (auto done = continue_from_base(p)) return std::move(*done);
  shorten_path();
  return path(p);
}

Status Parser::authority(std::size_t p) {
  start_authority();
  const detail::ByteTable& bytes =
      special_ ? detail::kSpecialAuthorityBytes : detail::kAuthorityBytes;
  std::size_t end = p;
  std::size_t last_at = std::string_view::npos;
  while (true) {
    while (end < in_.size() && bytes[static_cast<unsigned char>(in_[end])] == 0) ++end;
    if (end == in_.size() || bytes[static_cast<unsigned char>(in_[end])] == detail::kStopByte) {
      break;
    }
    last_at = end++;
  }
  std::size_t host_begin = p;
  if (last_at != std::string_view::npos) {
    std::string_view userinfo = in_.substr(p, last_at - p);
    std::size_t colon = userinfo.find(':');
    append_percent_encoded(out_, userinfo.substr(0, colon), encode_set::kUserinfo);
    url_.user_end_ = pos();
    url_.pass_start_ = url_.pass_end_ = pos();
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      out_.push_back(':');
      url_.pass_start_ = pos();
      append_percent_encoded(out_, userinfo.substr(colon + 1), encode_set::kUserinfo);
      url_.pass_end_ = pos();
    }
    if (pos() > url_.user_start_) out_.push_back('@');
    host_begin = last_at + 1;
    if (host_begin == end) return make_error("missing host");
  }

  // The host ends at the first ":" outside brackets.
  std::size_t colon = std::string_view::npos;
  bool inside_brackets = false;
  for (std::size_t i = host_begin; i < end; ++i) {
    char c = in_[i];
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if (c == ':' && !inside_brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host =
      in_.substr(host_begin, (colon == std::string_view::npos ? end : colon) - host_begin);
  if (host.empty() && (colon != std::string_view::npos || special_)) {
    return make_error("missing host");
  }
  KAVRI_TRY(host_text(host));

  if (colon != std::string_view::npos) {
    std::string_view digits = in_.substr(colon + 1, end - colon - 1);
    std::uint32_t value = 0;
    for (char c : digits) {
      if (!is_ascii_digit(c)) return make_error("invalid port");
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return make_error("invalid port");
    }
    if (!digits.empty() && static_cast<int>(value) != default_port(url_.scheme())) {
      url_.port_ = static_cast<std::int32_t>(value);
      char digits_out[6];
      char* digit_end = digits_out + sizeof digits_out;
      char* d = digit_end;
      do {
        *--d = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      out_.push_back(':');
      out_.append(d, digit_end);
    }
  }
  url_.port_end_ = pos();
  return path_start(end);
}

Status Parser::host_text(std::string_view text) {
  url_.host_start_ = pos();
  auto kind = detail::append_host(out_, text, special_);
  if (!kind) return std::move(kind).error();
  url_.host_kind_ = *kind;
  url_.host_end_ = pos();
  url_.port_end_ = pos();
  return {};
}

Status Parser::file(std::size_t p) {
  const bool base_is_file = base_ != nullptr && base_->scheme_kind_ == SchemeKind::file;
  if (at(p) == '/' || at(p) == '\\') {
    if (at(p + 1) == '/' || at(p + 1) == '\\') return file_host(p + 2);
    // The file slash state.
    if (base_is_file) {
      copy_authority_from_base();
      url_.path_start_ = pos();
      if (!starts_with_windows_drive_letter(in_.substr(p + 1))) {
        std::string_view base_path = base_->pathname();
        std::string_view first;
        if (!base_path.empty()) {
          std::size_t second = base_path.find('/', 1);
          first = base_path.substr(
              1, second == std::string_view::npos ? std::string_view::npos : second - 1);
        }
        if (is_normalized_windows_drive_letter(first)) {
          out_.push_back('/');
          out_.append(first);
        }
      }
    } else {
      start_authority();
      url_.host_start_ = url_.host_end_ = url_.port_end_ = pos();
      url_.host_kind_ = HostKind::empty;
      url_.path_start_ = pos();
    }
    return path(p + 1);
  }
  if (base_is_file) {
    if (auto done = continue_from_base(p)) return std::move(*done);
    if (!starts_with_windows_drive_letter(in_.substr(p))) {
      shorten_path();
    } else {
      out_.resize(url_.path_start_);
    }
    return path(p);
  }
  start_authority();
  url_.host_start_ = url_.host_end_ = url_.port_end_ = pos();
  url_.host_kind_ = HostKind::empty;
  url_.path_start_ = pos();
  return path(p);
}

Status Parser::file_host(std::size_t p) {
  std::size_t end = p;
  while (end < in_.size()) {
    char c = in_[end];
    if (c == '/' || c == '\\' || c == '?' || c == '#') break;
    ++end;
  }
  std::string_view buffer = in_.substr(p, end - p);
  start_authority();
  if (is_windows_drive_letter(buffer)) {
    // The drive letter quirk: "file://c:/" is a path, not a host.
    url_.host_start_ = url_.host_end_ = url_.port_end_ = pos();
    url_.host_kind_ = HostKind::empty;
    url_.path_start_ = pos();
    return path(p);
  }
  if (buffer.empty()) {
    url_.host_start_ = url_.host_end_ = url_.port_end_ = pos();
    url_.host_kind_ = HostKind::empty;
  } else {
    KAVRI_TRY(host_text(buffer));
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") {
      out_.resize(url_.host_start_);
      url_.host_end_ = url_.port_end_ = pos();
      url_.host_kind_ = HostKind::empty;
    }
  }
  return path_start(end);
}

Status Parser::path_start(std::size_t p) {
  url_.path_start_ = pos();
  if (special_) return path(is_slash(p) ? p + 1 : p);
  if (at_end(p)) return {};
  if (in_[p] == '?') return query(p + 1);
  if (in_[p] == '#') return fragment(p + 1);
  return path(in_[p] == '/' ? p + 1 : p);
}

void Parser::shorten_path() {
  std::string_view path = std::string_view(out_).substr(url_.path_start_);
  if (path.empty()) return;
  if (file_ && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) return;
  out_.resize(url_.path_start_ + path.rfind('/'));
}

Status Parser::path(std::size_t p) {
  const detail::ByteTable& bytes = special_ ? detail::kSpecialPathBytes : detail::kPathBytes;
  while (true) {
    const std::size_t segment_out = out_.size();
    out_.push_back('/');
    const std::size_t end = detail::append_encoded_until(out_, in_, p, bytes);
    std::string_view segment = in_.substr(p, end - p);
    const bool slash_follows = is_slash(end);
    if (!segment.empty() && (segment[0] == '.' || segment[0] == '%') && segment.size() <= 6) {
      if (is_double_dot(segment)) {
        out_.resize(segment_out);
        shorten_path();
        if (!slash_follows) out_.push_back('/');
      } else if (is_single_dot(segment)) {
        out_.resize(segment_out);
        if (!slash_follows) out_.push_back('/');
      }
    } else if (file_ && segment_out == url_.path_start_ &&
               is_windows_drive_letter(std::string_view(out_).substr(segment_out + 1))) {
      out_[segment_out + 2] = ':';
    }
    if (slash_follows) {
      p = end + 1;
      continue;
    }
    if (at_end(end)) return {};
    if (in_[end] == '?') return query(end + 1);
    return fragment(end + 1);
  }
}

Status Parser::opaque_path(std::size_t p) {
  url_.opaque_path_ = true;
  url_.path_start_ = pos();
  std::size_t end = p;
  while (end < in_.size() && in_[end] != '?' && in_[end] != '#') ++end;
  std::string_view text = in_.substr(p, end - p);
  if (!text.empty() && text.back() == ' ' && !at_end(end)) {
    // A space right before the query or fragment is kept visible, so that the path does not
    // end in a space that a later change of the query would strip.
    append_percent_encoded(out_, text.substr(0, text.size() - 1), encode_set::kC0Control);
    out_.append("%20");
  } else {
    append_percent_encoded(out_, text, encode_set::kC0Control);
  }
  if (at_end(end)) return {};
  if (in_[end] == '?') return query(end + 1);
  return fragment(end + 1);
}

Status Parser::query(std::size_t p) {
  url_.query_start_ = pos();
  out_.push_back('?');
  const std::size_t end = detail::append_encoded_until(
      out_, in_, p, special_ ? detail::kSpecialQueryBytes : detail::kQueryBytes);
  if (at_end(end)) return {};
  return fragment(end + 1);
}

Status Parser::fragment(std::size_t p) {
  url_.fragment_start_ = pos();
  out_.push_back('#');
  if (p < in_.size()) append_percent_encoded(out_, in_.substr(p), encode_set::kFragment);
  return {};
}

Result<Url> Parser::finish() {
  // A path that starts with an empty segment and has no host would read back as a host: the
  // serializer puts "/." before it.
  if (url_.host_kind_ == HostKind::none && !url_.opaque_path_) {
    std::string_view path = url_.pathname();
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
      out_.insert(url_.path_start_, "/.");
      url_.path_start_ += 2;
      if (url_.query_start_ != Url::kNone) url_.query_start_ += 2;
      if (url_.fragment_start_ != Url::kNone) url_.fragment_start_ += 2;
    }
  }
  if (out_.size() >= Url::kNone) return make_error("URL too long");
  return std::move(url_);
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
  std::string storage;
  std::string_view cleaned = clean_input(input, storage);
  return Parser(cleaned, base).run();
}

Result<Url> Url::parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base);
  if (!parsed_base) return std::move(parsed_base).error();
  return parse(input, &parsed_base.value());
}

std::uint32_t Url::path_end() const {
  if (query_start_ != kNone) return query_start_;
  if (fragment_start_ != kNone) return fragment_start_;
  return static_cast<std::uint32_t>(href_.size());
}

std::string_view Url::href_without_fragment() const {
  return fragment_start_ == kNone ? std::string_view(href_) : view(0, fragment_start_);
}

std::string_view Url::port() const {
  return port_end_ > host_end_ ? view(host_end_ + 1, port_end_) : std::string_view{};
}

std::optional<std::string_view> Url::query() const {
  if (query_start_ == kNone) return std::nullopt;
  std::uint32_t end =
      fragment_start_ != kNone ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
  return view(query_start_ + 1, end);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == kNone) return std::nullopt;
  return view(fragment_start_ + 1, static_cast<std::uint32_t>(href_.size()));
}

std::string_view Url::search() const {
  auto q = query();
  if (!q || q->empty()) return {};
  return view(query_start_, query_start_ + 1 + static_cast<std::uint32_t>(q->size()));
}

std::string_view Url::hash() const {
  auto f = fragment();
  if (!f || f->empty()) return {};
  return view(fragment_start_, static_cast<std::uint32_t>(href_.size()));
}

std::optional<IpAddress> Url::host_address() const {
  std::string_view h = hostname();
  if (host_kind_ == HostKind::ipv4) {
    if (auto v4 = detail::parse_strict_ipv4(h)) return IpAddress::v4(*v4);
  } else if (host_kind_ == HostKind::ipv6 && h.size() >= 2) {
    if (auto groups = detail::parse_ipv6(h.substr(1, h.size() - 2))) return IpAddress::v6(*groups);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> Url::port_number() const {
  if (port_ < 0) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port_ >= 0) return static_cast<std::uint16_t>(port_);
  int d = default_port(scheme());
  if (d < 0) return std::nullopt;
  return static_cast<std::uint16_t>(d);
}

std::string Url::origin() const {
  switch (scheme_kind_) {
    case SchemeKind::http:
    case SchemeKind::https:
    case SchemeKind::ws:
    case SchemeKind::wss:
    case SchemeKind::ftp: {
      std::string out;
      out.reserve(port_end_);
      out.append(scheme());
      out.append("://");
      out.append(host());
      return out;
    }
    case SchemeKind::file:
      return "null";
    case SchemeKind::other:
      break;
  }
  if (scheme() == "blob" && !has_host()) {
    auto inner = parse(pathname());
    if (inner &&
        (inner->scheme_kind_ == SchemeKind::http || inner->scheme_kind_ == SchemeKind::https)) {
      return inner->origin();
    }
  }
  return "null";
}

}  // namespace kavri::url
