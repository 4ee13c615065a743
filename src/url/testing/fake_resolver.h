// Test doubles for the public-address rules, linked only into tests: a resolver that answers
// from a table (and records what it was asked) and a policy that lets loopback through, so that
// a local server can stand in for a public site.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "url/public_address.h"
#include "url/resolver.h"

namespace kavri::url::testing {

class FakeResolver final : public Resolver {
 public:
  // NAME answers ADDRESSES (text forms, e.g. "127.0.0.2", "::1").
  void answer(const std::string& name, const std::vector<std::string>& addresses);
  // NAME fails with CAUSE.
  void fail(const std::string& name, const std::string& cause);

  // Answers on the calling thread; a name without an answer fails with "Name or service not
  // known".
  void lookup(std::string name, std::uint16_t port, Done done) override;

  // Every name asked, in order.
  std::vector<std::string> asked() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> asked_;
};

// The public rules, except that 127.0.0.0/8 and ::1 pass.
class LoopbackAllowingPolicy final : public AddressPolicy {
 public:
  bool is_blocked(const IpAddress& address) const override;
};

}  // namespace kavri::url::testing
