/*
 * Answers lookups from a table filled in advance and records the names asked for, with a lock
 * around both; a separate policy lets loopback addresses through. Lookups complete on the calling
 * thread before lookup() returns.
 */
#include "url/testing/fake_resolver.h"

#include <cstdlib>

namespace kavri::url::testing {

void FakeResolver::answer(const std::string& name, const std::vector<std::string>& addresses) {
  std::vector<IpAddress> parsed;
  for (const auto& text : addresses) {
    auto address = IpAddress::parse_literal(text);
    if (!address) std::abort();  // a typo in a test table
    parsed.push_back(*address);
  }
  std::lock_guard lock(mutex_);
  // A later entry for the same name replaces the earlier one. Names are matched exactly, so for
  // resolve_public_host they must be in its normalized form: lower case, no final dot.
  answers_.insert_or_assign(name, Answer(std::move(parsed)));
}

void FakeResolver::fail(const std::string& name, const std::string& cause) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(name, Answer(make_error(cause)));
}

void FakeResolver::lookup(std::string name, std::uint16_t, Done done) {
  // The answer for names without an entry.
  Answer answer = make_error("Name or service not known");
  {
    std::lock_guard lock(mutex_);
    asked_.push_back(name);
    if (auto it = answers_.find(name); it != answers_.end()) answer = it->second;
  }
  // Runs after the lock is released, so the callback may itself call this resolver.
  done(std::move(answer));
}

std::vector<std::string> FakeResolver::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

bool LoopbackAllowingPolicy::is_blocked(const IpAddress& address) const {
  if (address.is_v4() && address.v4_octets()[0] == 127) return false;
  if (address == IpAddress::v6(std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1})) return false;
  return url::is_blocked(address);
}

}  // namespace kavri::url::testing
