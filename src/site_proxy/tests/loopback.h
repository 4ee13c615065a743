// Blocking loopback sockets for the relay's tests: a client, a small threaded server, and the
// SOCKS5 messages a browser sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavri::site_proxy::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::initializer_list<int> values);
Bytes text_bytes(std::string_view text);
Bytes operator+(Bytes a, const Bytes& b);
std::string printable(const Bytes& data);

// One connected TCP socket. Reads give up after a few seconds, so that a relay that never
// answers fails its test instead of hanging it.
class Connection {
 public:
  explicit Connection(int fd);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  ~Connection();

  // Nothing when the connection is refused.
  static std::optional<Connection> open(const std::string& address, std::uint16_t port);

  bool send(const Bytes& data);
  void shut_down_sending();
  // Up to N bytes: fewer when the connection ends or fails first.
  Bytes read_exactly(std::size_t n);
  // Everything until end of stream, a failure or the read time-out.
  Bytes read_to_end();
  // True when the peer has ended its side (end of stream or reset) within the read time-out.
  bool ended();
  void close();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Listens on one loopback address and serves every connection with HANDLER on its own thread
// (the default echoes until end of stream). BACKLOG 0 with nothing accepted makes later connects
// hang, as a host that never answers does.
class LoopbackServer {
 public:
  using Handler = std::function<void(Connection&)>;
  LoopbackServer(const std::string& address, std::uint16_t port = 0, Handler handler = {},
                 int backlog = 64, bool accepting = true);
  ~LoopbackServer();

  bool listening() const { return listen_fd_ >= 0; }
  std::uint16_t port() const { return port_; }
  std::size_t accepted() const { return accepted_.load(); }
  // Waits up to a few seconds until N connections have been accepted.
  bool wait_for_accepted(std::size_t n) const;
  // The next connection in the queue of a server made not accepting, taken by the test itself.
  Connection accept_next();

 private:
  void accept_loop();

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  Handler handler_;
  std::atomic<std::size_t> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
};

void echo(Connection& connection);

// ADDRESS and PORT (0: one the system picks) bound without listening for the holder's lifetime:
// a connect there is refused, and no other socket, of this process or another test's, can take
// the port meanwhile. port() is 0 when the bind failed.
class RefusingPort {
 public:
  explicit RefusingPort(const std::string& address, std::uint16_t port = 0);
  RefusingPort(RefusingPort&& other) noexcept;
  RefusingPort& operator=(RefusingPort&&) = delete;
  ~RefusingPort();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The port of a relay address "socks5://127.0.0.1:PORT".
std::uint16_t relay_port(const std::string& address);

// What a browser sends: the greeting offering "no authentication" and CONNECT requests.
Bytes greeting();
Bytes connect_ipv4(std::string_view dotted, std::uint16_t port);
Bytes connect_ipv6(std::string_view text, std::uint16_t port);
Bytes connect_name(std::string_view name, std::uint16_t port);
Bytes port_bytes(std::uint16_t port);
// The method choice "no authentication" followed by the 10-byte reply REP.
Bytes chosen_then_reply(int rep);
Bytes reply(int rep);

// A connection through the relay at RELAY_PORT that asked for REQUEST and was answered REP 0;
// nothing when it was refused.
std::optional<Connection> open_through(std::uint16_t relay_port, const Bytes& request);

}  // namespace kavri::site_proxy::testing
