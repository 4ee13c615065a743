// The relay's connect step on its own: a destination that answers at once, one that refuses, and
// one whose handshake is only made after the relay has had to wait for it.
#include "site_proxy/relay_io.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::uint16_t port = ntohs(address.sin_port);
  auto filler = Connection::open("127.0.0.1", port);
  ASSERT_TRUE(filler);

  ConnectStep step(port);
  EXPECT_FALSE(step.outcome());
  Connection taken(::accept(listener, nullptr, nullptr));
  EXPECT_EQ(step.finish(), true);
  Connection relayed(::accept(listener, nullptr, nullptr));
  EXPECT_GE(relayed.fd(), 0);
  ::close(listener);
}

}  // namespace
}  // namespace kavri::site_proxy
