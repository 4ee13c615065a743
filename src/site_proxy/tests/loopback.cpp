/*
 * Implements blocking TCP helpers for tests. Connection owns one descriptor and bounds the waits
 * of its reads. LoopbackServer accepts on one thread and gives each connection it serves a worker
 * thread; these threads share the descriptor and worker lists under mutex_, and the destructor
 * wakes them by shutting sockets down before joining them. RefusingPort holds a port without
 * listening. The functions at the end build SOCKS5 messages byte by byte, and open_through() uses
 * them for a whole exchange with a relay.
 */
#include "loopback.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "url/ip_address.h"

namespace kavri::site_proxy::testing {
namespace {

// Limits each wait, not a whole read: a peer that sends one byte every four seconds keeps a read
// going.
constexpr int kReadTimeoutMs = 5000;

// Waits until FD can be read; false on time-out.
bool wait_readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  // A hang-up or socket error also counts as readable, and the recv() that follows then reports
  // it.
  return ::poll(&entry, 1, kReadTimeoutMs) > 0;
}

std::optional<url::SocketAddress> socket_address(const std::string& address, std::uint16_t port) {
  auto ip = url::IpAddress::parse_literal(address);
  if (!ip) return std::nullopt;
  return url::SocketAddress{*ip, port};
}

}  // namespace

Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  // Only the low eight bits of each value are kept, so 0x1BB would become BB.
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The left side is taken by value, so a chain of sums appends to the temporary it already has.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string printable(const Bytes& data) {
  std::string out;
  // Room for two hex digits, a space and the terminator; the bytes 5, 0 print as "05 00 ".
  char hex[4];
  for (std::uint8_t b : data) {
    std::snprintf(hex, sizeof hex, "%02x ", b);
    out += hex;
  }
  return out.empty() ? "(nothing)" : out;
}

Connection::Connection(int fd) : fd_(fd) {}
// The source is left with -1, so only one of the two objects closes the descriptor.
Connection::Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
Connection::~Connection() { close(); }

void Connection::close() {
  // fd_ is set to -1 first, which makes a second close, such as the destructor's after an explicit
  // one, do nothing.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::optional<Connection> Connection::open(const std::string& address, std::uint16_t port) {
  auto target = socket_address(address, port);
  if (!target) std::abort();  // a typo in a test
  sockaddr_storage storage{};
  socklen_t length = target->to_sockaddr(storage);
  int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // Owned from here on, so the early return after a failed connect closes the descriptor.
  Connection connection(fd);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) return std::nullopt;
  // Without this, small writes could be held back and joined, which would blur tests that cut a
  // request into pieces.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return connection;
}

bool Connection::send(const Bytes& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into a false result instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void Connection::shut_down_sending() { ::shutdown(fd_, SHUT_WR); }

Bytes Connection::read_exactly(std::size_t n) {
  Bytes out(n);
  std::size_t got = 0;
  while (got < n) {
    if (!wait_readable(fd_)) break;
    ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  // Cuts off the zeros that were never overwritten, so a short read shows in the size.
  out.resize(got);
  return out;
}

Bytes Connection::read_to_end() {
  Bytes out;
  std::uint8_t buffer[4096];
  for (;;) {
    if (!wait_readable(fd_)) break;
    ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

bool Connection::ended() {
  std::uint8_t buffer[4096];
  for (;;) {
    if (!wait_readable(fd_)) return false;
    // Data that arrives before the end is read and dropped, so a peer that has sent bytes and then
    // closed still counts as ended.
    ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
    if (r <= 0) return true;
  }
}

void echo(Connection& connection) {
  std::uint8_t buffer[8192];
  for (;;) {
    // Has no time-out: an idle connection stays here until the peer ends or the server's
    // destructor shuts the socket down.
    ssize_t r = ::recv(connection.fd(), buffer, sizeof buffer, 0);
    if (r <= 0) return;
    if (!connection.send(Bytes(buffer, buffer + r))) return;
  }
}

LoopbackServer::LoopbackServer(const std::string& address, std::uint16_t port, Handler handler,
                               int backlog, bool accepting)
    : handler_(handler ? std::move(handler) : Handler(echo)) {
  auto target = socket_address(address, port);
  if (!target) std::abort();
  sockaddr_storage storage{};
  socklen_t length = target->to_sockaddr(storage);
  int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On this and the next early return listen_fd_ stays -1 and port_ stays 0, which is how a caller
  // sees the failure.
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(fd, backlog) != 0) {
    ::close(fd);
    return;
  }
  // With port 0 the system picks one, so the real number has to be read back from the socket.
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length);
  port_ =
      url::SocketAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&bound), bound_length)->port;
  // Set before the thread starts, because accept_loop() reads it without a lock.
  listen_fd_ = fd;
  if (accepting) acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters. stopping_ is set first so that the accept failure caused by the shutdown
  // ends the loop. Joining the acceptor next means no worker can be added while the lists are
  // walked. The workers are joined without the lock, since each takes it to finish. The listening
  // descriptor is closed last, so its number cannot be reused while a thread still uses it.
  stopping_ = true;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& worker : workers_) worker.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void LoopbackServer::accept_loop() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    // A connection accepted just as the server stops is closed here without a worker and is not
    // counted.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    // Counted before the handler runs, so a test may see the count rise before the handler has
    // done anything.
    ++accepted_;
    workers_.emplace_back([this, fd] {
      Connection connection(fd);
      handler_(connection);
      // Closed by the worker; the destructor only shuts the descriptor down while it is open.
      std::lock_guard lock(mutex_);
      // Removal and close happen under one lock. If the number stayed listed after the close, the
      // system could give it to another socket and the destructor would shut that one down.
      std::erase(open_fds_, fd);
      connection.close();
    });
  }
}

bool LoopbackServer::wait_for_accepted(std::size_t n) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (accepted_.load() < n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Connection LoopbackServer::accept_next() {
  // Waits without a time-out. A failed accept gives a Connection holding -1.
  return Connection(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
}

RefusingPort::RefusingPort(const std::string& address, std::uint16_t port) {
  auto target = socket_address(address, port);
  if (!target) std::abort();
  sockaddr_storage storage{};
  socklen_t length = target->to_sockaddr(storage);
  fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    ::close(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    return;
  }
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &bound_length);
  port_ =
      url::SocketAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&bound), bound_length)->port;
}

// Lets a vector of these grow without releasing the port; the source is left reading as a failed
// bind.
RefusingPort::RefusingPort(RefusingPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t relay_port(const std::string& address) {
  constexpr std::string_view prefix = "socks5://127.0.0.1:";
  if (address.rfind(prefix, 0) != 0) return 0;
  return static_cast<std::uint16_t>(std::stoi(address.substr(prefix.size())));
}

Bytes greeting() { return bytes({5, 1, 0}); }

// High byte first, as the protocol sends it: 443 becomes 01 BB.
Bytes port_bytes(std::uint16_t port) { return bytes({port >> 8, port & 0xFF}); }

Bytes connect_ipv4(std::string_view dotted, std::uint16_t port) {
  auto ip = url::IpAddress::parse_literal(dotted);
  if (!ip || !ip->is_v4()) std::abort();
  auto octets = ip->v4_octets();
  return bytes({5, 1, 0, 1}) + Bytes(octets.begin(), octets.end()) + port_bytes(port);
}

Bytes connect_ipv6(std::string_view text, std::uint16_t port) {
  auto ip = url::IpAddress::parse_literal(text);
  if (!ip || !ip->is_v6()) std::abort();
  auto octets = ip->v6_octets();
  return bytes({5, 1, 0, 4}) + Bytes(octets.begin(), octets.end()) + port_bytes(port);
}

Bytes connect_name(std::string_view name, std::uint16_t port) {
  // The length must fit one byte, so a name may have at most 255 bytes. "localhost" is sent as 05
  // 01 00 03 09, then its nine letters and the port.
  return bytes({5, 1, 0, 3, static_cast<int>(name.size())}) + text_bytes(name) + port_bytes(port);
}

Bytes reply(int rep) { return bytes({5, rep, 0, 1, 0, 0, 0, 0, 0, 0}); }

Bytes chosen_then_reply(int rep) { return bytes({5, 0}) + reply(rep); }

std::optional<Connection> open_through(std::uint16_t relay_port, const Bytes& request) {
  auto connection = Connection::open("127.0.0.1", relay_port);
  if (!connection) return std::nullopt;
  // Sends the request without waiting for the method choice, so both answers are read together
  // below.
  if (!connection->send(greeting() + request)) return std::nullopt;
  // 12 is the 2-byte method choice plus the 10-byte reply. A refusal, an early end or a time-out
  // compares unequal and gives nothing.
  if (connection->read_exactly(12) != chosen_then_reply(0)) return std::nullopt;
  return connection;
}

}  // namespace kavri::site_proxy::testing
