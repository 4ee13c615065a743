#include "site_proxy/relay_connection.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "site_proxy/client_read_ahead.h"
#include "site_proxy/relay_candidates.h"
#include "site_proxy/relay_copy.h"
#include "site_proxy/relay_io.h"
#include "site_proxy/socks_wire.h"

namespace kavri::site_proxy {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Which time limit runs: set-up, the current connection attempt, or the relay. Each phase's
// limit takes over from the one before.
enum class Phase { kSetup, kAttempt, kRelay };

// The sockets and the limit of one connection. The timer's handler holds it weakly, so a
// connection that has ended never waits for its limit to run out.
struct Connection {
  explicit Connection(tcp::socket accepted)
      : client(std::move(accepted)),
        upstream(client.get_executor()),
        limit_timer(client.get_executor()) {}

  void close_both() {
    asio::error_code ignored;
    client.close(ignored);
    upstream.close(ignored);
  }

  tcp::socket client;
  tcp::socket upstream;
  asio::steady_timer limit_timer;
  Phase phase = Phase::kSetup;
  Clock::time_point deadline;
  // A wait on limit_timer is out.
  bool limit_waiting = false;
  bool setup_expired = false;
  ClientReadAhead read_ahead;
};

// Ends what the running phase's limit covers: the whole connection, without any reply once
// set-up time is out, or only the attempt, so that the next candidate can be tried.
void on_limit_reached(Connection& connection) {
  switch (connection.phase) {
    case Phase::kSetup:
      connection.setup_expired = true;
      connection.close_both();
      return;
    case Phase::kAttempt: {
      asio::error_code ignored;
      connection.upstream.close(ignored);
      return;
    }
    case Phase::kRelay:
      connection.close_both();
      return;
  }
}

void wait_for_limit(const std::shared_ptr<Connection>& connection) {
  connection->limit_waiting = true;
  connection->limit_timer.async_wait([weak = std::weak_ptr(connection)](asio::error_code ec) {
    // Cancelled: the timer was moved to an earlier deadline, and that wait is out instead.
    if (ec) return;
    auto alive = weak.lock();
    if (!alive) return;
    alive->limit_waiting = false;
    if (Clock::now() < alive->deadline) {
      // Set for a phase that has ended; the running one ends later.
      alive->limit_timer.expires_at(alive->deadline);
      wait_for_limit(alive);
      return;
    }
    on_limit_reached(*alive);
  });
}

// Starts PHASE, whose limit runs out at DEADLINE. The timer is moved only when DEADLINE comes
// before the time it is set for; otherwise it runs out as set and then waits on for the rest.
// Every move that makes it the relay's earliest timer costs a system call; with the default
// limits each phase ends later than the one before, so a connection that ends within the first
// phase's limit arms it once instead of once per phase.
void start_phase(const std::shared_ptr<Connection>& connection, Phase phase,
                 Clock::time_point deadline) {
  connection->phase = phase;
  connection->deadline = deadline;
  if (connection->limit_waiting && connection->limit_timer.expiry() <= deadline) return;
  connection->limit_timer.expires_at(deadline);
  wait_for_limit(connection);
}

asio::awaitable<bool> send_reply(Connection& connection, SocksReply reply) {
  // Once set-up time has run out the client is closed without any reply.
  if (connection.setup_expired) co_return false;
  const auto bytes = reply_bytes(reply);
  co_return co_await write_all(connection.client, bytes);
}

// The greeting, method choice and request. Each read takes what the client has sent so far, up to
// the read-ahead's room; the reader gets its exact parts from there, and bytes past the request
// stay in the read-ahead for the destination.
asio::awaitable<std::optional<SocksDestination>> negotiate(Connection& connection) {
  using Kind = SocksRequestReader::Step::Kind;
  SocksRequestReader reader;
  ClientReadAhead& input = connection.read_ahead;
  for (;;) {
    const std::size_t wanted = reader.wanted();
    while (input.held() < wanted) {
      const auto room = input.room();
      const ReadResult read = co_await read_some(connection.client, room);
      if (read.error) {
        if (auto reply = reader.reply_on_read_failure()) co_await send_reply(connection, *reply);
        co_return std::nullopt;
      }
      input.added(read.size);
    }
    const auto step = reader.feed(input.take(wanted));
    switch (step.kind) {
      case Kind::kReadMore:
        if (!step.send.empty() && !co_await write_all(connection.client, step.send)) {
          co_return std::nullopt;
        }
        break;
      case Kind::kCloseSilently:
        co_return std::nullopt;
      case Kind::kSendAndClose:
        co_await write_all(connection.client, step.send);
        co_return std::nullopt;
      case Kind::kRefuse:
        co_await send_reply(connection, step.reply);
        co_return std::nullopt;
      case Kind::kDestinationReady:
        co_return reader.destination();
    }
  }
}

struct LookupWaiter {
  LookupWaiter(const asio::any_io_executor& executor, Clock::time_point deadline)
      : wake(executor, deadline) {}
  asio::steady_timer wake;
  std::optional<url::Resolver::Answer> answer;
};

// The resolver's answer, or nothing when DEADLINE passes first. The lookup itself runs on the
// resolver's own threads; its answer comes back through the gate.
asio::awaitable<std::optional<url::Resolver::Answer>> look_up(std::string host, std::uint16_t port,
                                                              Clock::time_point deadline,
                                                              const RelayServices& services) {
  auto waiter = std::make_shared<LookupWaiter>(co_await asio::this_coro::executor, deadline);
  services.resolver.lookup(
      std::move(host), port,
      [gate = services.gate, weak = std::weak_ptr(waiter)](url::Resolver::Answer answer) {
        gate->post([weak, answer = std::move(answer)]() mutable {
          if (auto alive = weak.lock()) {
            alive->answer = std::move(answer);
            alive->wake.cancel();
          }
        });
      });
  co_await waiter->wake.async_wait(kUseTuple);
  co_return std::move(waiter->answer);
}

tcp::endpoint endpoint_of(const url::SocketAddress& candidate) {
  if (candidate.address.is_v4()) {
    return {asio::ip::address_v4(candidate.address.v4_octets()), candidate.port};
  }
  return {asio::ip::address_v6(candidate.address.v6_octets()), candidate.port};
}

// One attempt with its own limit; a connection that is not made in time counts as failed.
asio::awaitable<bool> connect_within(const std::shared_ptr<Connection>& connection,
                                     const url::SocketAddress& candidate,
                                     std::chrono::milliseconds limit) {
  start_phase(connection, Phase::kAttempt, Clock::now() + limit);
  const bool connected = co_await connect(connection->upstream, endpoint_of(candidate));
  if (!connected || !connection->upstream.is_open()) {
    asio::error_code ignored;
    connection->upstream.close(ignored);
    co_return false;
  }
  co_return true;
}

asio::awaitable<void> serve(std::shared_ptr<Connection> connection, const RelayServices& services) {
  const auto setup_deadline = Clock::now() + services.limits.setup;
  start_phase(connection, Phase::kSetup, setup_deadline);

  auto destination = co_await negotiate(*connection);
  if (!destination || connection->setup_expired) co_return;

  // Every address is checked before any connection is tried, so a refused request never
  // produces traffic to its destination.
  std::optional<std::vector<url::SocketAddress>> candidates;
  if (auto host = checked_host(destination->host, services.policy)) {
    if (auto literal = literal_candidate(*host, destination->port)) {
      if (!services.policy.is_blocked_endpoint(*literal)) candidates.emplace(1, *literal);
    } else {
      auto answer = co_await look_up(std::move(*host), destination->port, setup_deadline, services);
      if (!answer || connection->setup_expired) {
        connection->close_both();
        co_return;
      }
      if (answer->ok()) {
        candidates = checked_candidates(answer->value(), destination->port, services.policy);
      }
    }
  }
  if (!candidates) {
    co_await send_reply(*connection, SocksReply::kNotAllowed);
    co_return;
  }

  bool connected = false;
  for (const url::SocketAddress& candidate : *candidates) {
    if (co_await connect_within(connection, candidate, services.limits.connect_attempt)) {
      connected = true;
      break;
    }
  }
  if (!connected) {
    co_await send_reply(*connection, SocksReply::kHostUnreachable);
    co_return;
  }
  start_phase(connection, Phase::kRelay, Clock::now() + services.limits.relay);
  asio::error_code ignored;
  connection->upstream.set_option(tcp::no_delay(true), ignored);
  if (!co_await send_reply(*connection, SocksReply::kSucceeded)) co_return;
  co_await copy_both_ways(connection->client, connection->upstream, connection->read_ahead.rest());
}

}  // namespace

asio::awaitable<void> site_proxy_connection_task(tcp::socket client,
                                                 [[maybe_unused]] ConnectionPermits::Permit permit,
                                                 const RelayServices& services) {
  auto connection = std::make_shared<Connection>(std::move(client));
  // The relay forwards what it reads at once; small writes must not wait for an earlier
  // acknowledgement.
  asio::error_code ignored;
  connection->client.set_option(tcp::no_delay(true), ignored);
  if (make_non_blocking(connection->client)) co_await serve(connection, services);
  connection->close_both();
}

}  // namespace kavri::site_proxy
