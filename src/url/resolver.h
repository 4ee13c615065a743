// Name lookups for the public-address rules. The Resolver interface is the seam: production code
// uses SystemResolver (getaddrinfo on a small pool of blocking-job threads); tests pass answers
// of their own (url/testing/fake_resolver.h) and never ask the system about a name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/blocking_pool.h"
#include "base/result.h"
#include "url/ip_address.h"
#include "url/public_address.h"
#include "url/url.h"

namespace kavri::url {

class Resolver {
 public:
  using Answer = Result<std::vector<IpAddress>>;
  using Done = std::function<void(Answer)>;
  virtual ~Resolver() = default;
  // Looks NAME up for PORT (every address family). DONE runs exactly once, on any thread, maybe
  // before lookup() returns; a failure carries the resolver's own description of the cause.
  virtual void lookup(std::string name, std::uint16_t port, Done done) = 0;
};

class SystemResolver final : public Resolver {
 public:
  // Lookups run on THREADS threads named "kavri-resolve"; the destructor waits for the lookups
  // already asked for.
  explicit SystemResolver(std::size_t threads = 4);
  void lookup(std::string name, std::uint16_t port, Done done) override;

 private:
  BlockingPool pool_;
};

using ResolveDone = std::function<void(Result<std::vector<SocketAddress>>)>;

// check_fetch_url, then the host's addresses with the URL's port (else the scheme's default): an
// address literal is answered as it is without a lookup; a name is looked up and the answer
// sorted (IPv4 first) without repeats. Refused when the lookup fails ("Не удалось определить
// адрес сайта: " and the cause), gives nothing, or gives even one blocked address. DONE runs
// exactly once, on the caller's thread for a refusal before the lookup, else on the resolver's.
void resolve_public_host(const Url& url, Resolver& resolver, ResolveDone done,
                         const AddressPolicy& policy = public_address_policy());

// The same, waiting on the calling thread (a task-pool thread, never the main thread).
Result<std::vector<SocketAddress>> resolve_public_host_and_wait(
    const Url& url, Resolver& resolver, const AddressPolicy& policy = public_address_policy());

}  // namespace kavri::url
