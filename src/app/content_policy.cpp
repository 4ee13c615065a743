/*
 * Builds the policy text and the random values a served page needs. add_policy_sources cuts a
 * policy at its semicolons, extends one directive and joins the parts again, while fresh_nonce
 * passes kernel random bytes through base64. Nothing is kept between calls.
 */
#include "app/content_policy.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/os_error.h"

namespace kavri::app {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A last group of one or two bytes is padded with '='. The 16 bytes of a nonce make five full
// groups and one byte over: 20 characters, then two more and "==".
std::string base64(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                            (i + 1 < size ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < size ? std::uint32_t{bytes[i + 2]} : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::string add_policy_sources(std::string_view policy, std::string_view directive,
                               std::span<const std::string_view> sources) {
  std::vector<std::string> parts;
  bool found = false;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const std::string_view part = trim(policy.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    std::string text(part);
    const std::string_view name = part.substr(0, part.find(' '));
    // The whole name is compared, so script-src does not match script-src-elem. Only the first
    // match is extended, because browsers ignore a repeated directive.
    if (!found && name == directive) {
      found = true;
      for (const std::string_view source : sources) text += " " + std::string(source);
    }
    parts.push_back(std::move(text));
  }
  // Without sources nothing is added: an empty script-src would block every script instead of
  // falling back to default-src.
  if (!found && !sources.empty()) {
    std::string text(directive);
    for (const std::string_view source : sources) text += " " + std::string(source);
    parts.push_back(std::move(text));
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += "; ";
    out += part;
  }
  return out;
}

Result<std::string> fresh_nonce() {
  std::uint8_t bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from what is already filled.
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error("The system's random source failed: " + os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return base64(bytes, sizeof bytes);
}

}  // namespace kavri::app
