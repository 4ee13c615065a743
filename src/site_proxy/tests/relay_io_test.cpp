// The relay's connect step on its own: a destination that answers at once, one that refuses, and
// one whose handshake is only made after the relay has had to wait for it.
#include "site_proxy/relay_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "loopback.h"
#include "site_proxy/asio.h"

namespace kavri::site_proxy {
namespace {

using namespace testing;
using namespace std::chrono_literals;

asio::awaitable<void> connect_into(asio::ip::tcp::socket* socket, std::uint16_t port,
                                   std::optional<bool>* outcome) {
  *outcome = co_await connect(*socket, {asio::ip::address_v4::loopback(), port});
}

// Connects to 127.0.0.1:PORT; nothing when the step is still waiting once the runtime is idle.
class ConnectStep {
 public:
  explicit ConnectStep(std::uint16_t port) {
    asio::co_spawn(io_, connect_into(&socket_, port, &outcome_), asio::detached);
    io_.poll();
  }
  const std::optional<bool>& outcome() const { return outcome_; }
  std::optional<bool> finish() {
    io_.run_for(10s);
    return outcome_;
  }

 private:
  asio::io_context io_{1};
  asio::ip::tcp::socket socket_{io_};
  std::optional<bool> outcome_;
};

TEST(RelayConnectStep, IsMadeOrRefusedAsTheDestinationAnswers) {
  LoopbackServer listening("127.0.0.1");
  EXPECT_EQ(ConnectStep(listening.port()).finish(), true);
  RefusingPort refusing("127.0.0.1");
  ASSERT_NE(refusing.port(), 0);
  EXPECT_EQ(ConnectStep(refusing.port()).finish(), false);
}

TEST(RelayConnectStep, WaitsForAHandshakeThatIsMadeLater) {
  // A listener whose queue of one is taken by a first connection drops the relay's handshake
  // until that connection is accepted; the system then makes it on its next try.
  LoopbackServer listener("127.0.0.1", 0, {}, /*backlog=*/0, /*accepting=*/false);
  ASSERT_TRUE(listener.listening());
  auto filler = Connection::open("127.0.0.1", listener.port());
  ASSERT_TRUE(filler);

  ConnectStep step(listener.port());
  EXPECT_FALSE(step.outcome());
  Connection taken = listener.accept_next();
  EXPECT_EQ(step.finish(), true);
  Connection relayed = listener.accept_next();
  EXPECT_GE(relayed.fd(), 0);
}

}  // namespace
}  // namespace kavri::site_proxy
