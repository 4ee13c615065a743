/*
 * A URL becomes a sorted list of endpoints or a single refusal. The URL rules run first and can
 * end the work without a lookup; an address literal is then checked and answered directly, and a
 * name goes to the resolver, whose callback checks the resulting endpoints before any is handed
 * on. The system resolver does its blocking calls on its own pool, and the waiting variant wraps
 * the callback in a future.
 */
#include "url/resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>

#include "base/os_error.h"

namespace kavri::url {
namespace {

Resolver::Answer system_lookup(const std::string& name, std::uint16_t port) {
  // A name with a NUL would be looked up cut short.
  if (name.find('\0') != std::string::npos) return make_error(gai_strerror(EAI_NONAME));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the system may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  // The service is a decimal port number, so no service name has to be looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    // For this code alone the cause is in errno, which must be read before another call can change
    // it.
    if (rc == EAI_SYSTEM) return make_error(os_error_text(errno));
    return make_error(gai_strerror(rc));
  }
  // Owns the list from here on, so it is freed even if growing the vector throws. On failure there
  // is no list to free, hence the place after the check of rc.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  std::vector<IpAddress> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (auto socket_address = SocketAddress::from_sockaddr(a->ai_addr, a->ai_addrlen)) {
      // The port is dropped here; resolve_public_host pairs each address with it again.
      addresses.push_back(socket_address->address);
    }
  }
  return addresses;
}

Error error_of(std::string_view message) { return make_error(std::string(message)); }

}  // namespace

SystemResolver::SystemResolver(std::size_t threads) : pool_("kavri-resolve", threads) {}

void SystemResolver::lookup(std::string name, std::uint16_t port, Done done) {
  pool_.post(
      [name = std::move(name), port, done = std::move(done)] { done(system_lookup(name, port)); });
}

void resolve_public_host(const Url& url, Resolver& resolver, ResolveDone done,
                         const AddressPolicy& policy) {
  if (auto checked = check_fetch_url(url, policy); !checked) {
    done(std::move(checked).error());
    return;
  }
  auto port = url.port_or_default();
  if (!port) {
    done(error_of(kNoPortMessage));
    return;
  }
  // check_fetch_url reports only success or failure, so the check is repeated to get the
  // normalized name that is parsed and looked up.
  auto host = check_public_host(url.hostname(), policy);
  if (!host) {
    done(std::move(host).error());
    return;
  }
  if (auto literal = IpAddress::parse_literal(*host)) {
    const SocketAddress endpoint{*literal, *port};
    // The earlier check saw the address alone; now that the port is known, the policy can judge
    // the full endpoint.
    if (policy.is_blocked_endpoint(endpoint)) {
      done(error_of(kLocalAddressMessage));
      return;
    }
    done(std::vector<SocketAddress>{endpoint});
    return;
  }
  // The callback may run after this function has returned, so it keeps a pointer to the policy,
  // which must still exist then.
  const AddressPolicy* rules = &policy;
  resolver.lookup(std::move(host).value(), *port,
                  [rules, port = *port, done = std::move(done)](Resolver::Answer answer) {
                    if (!answer) {
                      done(make_error(std::string(kLookupFailedPrefix) + answer.error().message));
                      return;
                    }
                    std::vector<SocketAddress> addresses;
                    addresses.reserve(answer->size());
                    for (const IpAddress& a : *answer) addresses.push_back({a, port});
                    // unique removes only neighbouring repeats, so sorting has to come first: .7,
                    // .5, .7 in one network becomes .5, .7.
                    std::sort(addresses.begin(), addresses.end());
                    addresses.erase(std::unique(addresses.begin(), addresses.end()),
                                    addresses.end());
                    if (addresses.empty()) {
                      done(error_of(kNoAddressMessage));
                      return;
                    }
                    for (const SocketAddress& a : addresses) {
                      if (rules->is_blocked_endpoint(a)) {
                        done(error_of(kBlockedLookupMessage));
                        return;
                      }
                    }
                    done(std::move(addresses));
                  });
}

Result<std::vector<SocketAddress>> resolve_public_host_and_wait(const Url& url, Resolver& resolver,
                                                                const AddressPolicy& policy) {
  // std::function needs a copyable callable and a promise can only be moved, so it is shared. The
  // callback's share also keeps it alive until set_value is done, even if the waiter has already
  // returned.
  auto promise = std::make_shared<std::promise<Result<std::vector<SocketAddress>>>>();
  auto future = promise->get_future();
  resolve_public_host(
      url, resolver,
      [promise](Result<std::vector<SocketAddress>> result) {
        promise->set_value(std::move(result));
      },
      policy);
  // Blocks until the callback has run; a result set before this point is simply picked up.
  return future.get();
}

}  // namespace kavri::url
