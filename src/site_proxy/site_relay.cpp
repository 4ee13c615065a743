#include "site_proxy/site_relay.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/os_error.h"
#include "site_proxy/answer_gate.h"
#include "site_proxy/asio.h"
#include "site_proxy/connection_permits.h"
#include "site_proxy/relay_connection.h"

namespace kavri::site_proxy {
namespace {

using asio::ip::tcp;

constexpr std::string_view kAddressPrefix = "socks5://127.0.0.1:";
// How long the accept loop rests when the system is out of descriptors or memory.
constexpr std::chrono::milliseconds kAcceptRest{100};

std::string system_text(const asio::error_code& error) {
  if (error.category() == asio::system_category()) return os_error_text(error.value());
  return error.message();
}

// Errors that Linux reports on accept for a connection that is already gone; the man page asks
// to treat them like a would-block condition, so they must not end the listener.
bool is_passing_accept_error(const asio::error_code& error) {
  if (error.category() != asio::system_category()) return false;
  switch (error.value()) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

// A shortage that passes once other connections end; the relay waits instead of ending Site
// mode's only way to the network for the rest of the run.
bool is_resource_shortage(const asio::error_code& error) {
  if (error.category() != asio::system_category()) return false;
  return error.value() == EMFILE || error.value() == ENFILE || error.value() == ENOBUFS ||
         error.value() == ENOMEM;
}

asio::awaitable<void> site_proxy_accept_loop(tcp::acceptor listener,
                                             std::shared_ptr<ConnectionPermits> permits,
                                             const RelayServices& services) {
  const auto executor = co_await asio::this_coro::executor;
  asio::steady_timer rest(executor);
  for (;;) {
    auto [error, accepted] = co_await listener.async_accept(kUseTuple);
    if (error) {
      if (is_passing_accept_error(error)) continue;
      if (is_resource_shortage(error)) {
        rest.expires_after(kAcceptRest);
        co_await rest.async_wait(kUseTuple);
        continue;
      }
      // The listener closes with this frame; the address stays remembered, so later
      // connections to the port are refused by the system.
      co_return;
    }
    auto permit = permits->try_take();
    if (!permit) {
      asio::error_code ignored;
      accepted.close(ignored);
      continue;
    }
    asio::co_spawn(executor,
                   site_proxy_connection_task(std::move(accepted), std::move(*permit), services),
                   asio::detached);
  }
}

}  // namespace

struct SiteRelay::State {
  State(const url::AddressPolicy& policy, url::Resolver& resolver, RelayLimits limits)
      : io(std::make_unique<asio::io_context>(1)),
        work(asio::make_work_guard(*io)),
        services{policy, resolver, limits, std::make_shared<AnswerGate>(io->get_executor())} {}

  std::unique_ptr<asio::io_context> io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  RelayServices services;
  std::thread thread;

  // site_proxy_start_lock: only one start binds a listener.
  std::mutex start_lock;
  std::optional<std::string> address;
};

SiteRelay::SiteRelay(const url::AddressPolicy& policy, url::Resolver& resolver, RelayLimits limits)
    : state_(std::make_unique<State>(policy, resolver, limits)) {}

SiteRelay::~SiteRelay() {
  state_->services.gate->close();
  state_->work.reset();
  state_->io->stop();
  if (state_->thread.joinable()) state_->thread.join();
  // Destroys the connections that were still open, while the services they use still exist.
  state_->io.reset();
}

Result<std::string> SiteRelay::start() {
  std::lock_guard lock(state_->start_lock);
  if (state_->address) return *state_->address;

  tcp::acceptor listener(*state_->io);
  asio::error_code error;
  listener.open(tcp::v4(), error);
  if (!error) listener.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
  if (!error) listener.listen(asio::socket_base::max_listen_connections, error);
  if (error) return make_error(std::string(kStartFailedPrefix) + system_text(error));

  const tcp::endpoint local = listener.local_endpoint(error);
  if (error) return make_error(std::string(kPortUnknownPrefix) + system_text(error));

  std::string address = std::string(kAddressPrefix) + std::to_string(local.port());
  state_->address = address;

  auto permits = std::make_shared<ConnectionPermits>(kMaxServedConnections);
  asio::co_spawn(*state_->io,
                 site_proxy_accept_loop(std::move(listener), std::move(permits), state_->services),
                 asio::detached);
  if (!state_->thread.joinable()) {
    state_->thread = std::thread([io = state_->io.get()] {
      pthread_setname_np(pthread_self(), "kavri-relay");
      // A connection's failure must never end the relay's thread, and none is reported.
      for (;;) {
        try {
          io->run();
          return;
        } catch (...) {
        }
      }
    });
  }
  return address;
}

}  // namespace kavri::site_proxy
