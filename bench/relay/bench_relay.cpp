// The site relay beside a direct loopback connection and beside two SOCKS5 servers a user could
// run instead, microsocks and Dante (Debian's packages, each started by this bench on a loopback
// port of its own, Dante with danted.conf.in from this folder), on the same work in one run: a
// bulk transfer to a loopback server, and connection set-up up to the answer to a first small
// request (a browser always speaks first). The sides take turns and each keeps its best trial,
// so a busy machine hurts none more.
//   goal relay_throughput: direct time / relayed time of the transfer (1 = no cost)
//   goal relay_connect: direct set-up time / relayed set-up time
//   goal relay_throughput_microsocks, relay_throughput_dante: that server's transfer time / ours
//   goal relay_connect_microsocks, relay_connect_dante: that server's set-up time / ours
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "site_proxy/site_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTransferBytes = std::size_t{512} << 20;
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kConnections = 300;
constexpr std::size_t kMessageBytes = 200;
constexpr int kTrials = 5;

void require(bool condition, const char* what) {
  if (!condition) {
    std::perror(what);
    std::exit(1);
  }
}

// The relay with loopback counted as public: the server stands in for a site.
class LoopbackPolicy final : public kavri::url::AddressPolicy {
 public:
  bool is_blocked(const kavri::url::IpAddress&) const override { return false; }
};

// Every request names an address, so nothing is ever looked up.
class NoResolver final : public kavri::url::Resolver {
 public:
  void lookup(std::string, std::uint16_t, Done done) override { done(kavri::make_error("none")); }
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(fd >= 0, "socket");
  sockaddr_in address = loopback(port);
  require(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void send_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    require(n > 0, "send");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void read_exactly(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    require(n > 0, "recv");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// What a browser does before its first byte to the site: greeting, method choice, CONNECT,
// reply, one exchange at a time.
void negotiate(int fd, std::uint16_t destination_port) {
  const std::uint8_t hello[] = {5, 1, 0};
  send_all(fd, hello, sizeof hello);
  std::uint8_t choice[2];
  read_exactly(fd, choice, sizeof choice);
  require(choice[0] == 5 && choice[1] == 0, "method choice");
  const std::uint8_t request[] = {5,
                                  1,
                                  0,
                                  1,
                                  127,
                                  0,
                                  0,
                                  1,
                                  static_cast<std::uint8_t>(destination_port >> 8),
                                  static_cast<std::uint8_t>(destination_port & 0xFF)};
  send_all(fd, request, sizeof request);
  std::uint8_t reply[10];
  read_exactly(fd, reply, sizeof reply);
  require(reply[1] == 0, "relay reply");
}

// A loopback server that serves one connection at a time with SERVE.
class Server {
 public:
  explicit Server(std::function<void(int)> serve) : serve_(std::move(serve)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    require(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    require(::listen(listen_fd_, 128) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        serve_(fd);
        ::close(fd);
      }
    });
  }
  ~Server() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A loopback port that nothing listens on now, for a reference server to take.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(fd >= 0, "socket");
  sockaddr_in address = loopback(0);
  require(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The process groups of the reference servers still running: a failed check ends the bench with
// exit(), which runs no destructors, so they are ended at exit too.
std::vector<pid_t>& running_groups() {
  static std::vector<pid_t> groups;
  return groups;
}

void end_running_groups() {
  for (pid_t group : running_groups()) ::kill(-group, SIGTERM);
}

// A reference SOCKS5 server in a process group of its own, its output in LOG, on PORT; ready
// once it accepts a connection, and ended with its whole group.
class ReferenceServer {
 public:
  ReferenceServer(std::string name, std::vector<std::string> args, std::uint16_t port,
                  const std::filesystem::path& log)
      : name_(std::move(name)), port_(port) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      std::fprintf(stderr, "bench_relay: cannot start %s\n", argv[0]);
      std::exit(1);
    }
    if (running_groups().empty()) std::atexit(end_running_groups);
    running_groups().push_back(pid_);
    // Ready when a connection is taken; a server that ends before that has failed.
    for (;;) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address = loopback(port_);
      const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (taken) break;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        std::ifstream in(log);
        std::fprintf(stderr, "bench_relay: %s ended at start:\n%s\n", name_.c_str(),
                     std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ReferenceServer() {
    std::erase(running_groups(), pid_);
    ::kill(-pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  const std::string& name() const { return name_; }
  std::uint16_t port() const { return port_; }

 private:
  std::string name_;
  std::uint16_t port_;
  pid_t pid_ = 0;
};

// Sends the whole transfer, ends its side, and waits until the server has read it all and
// closed. Through the relay when RELAY_PORT is set.
double transfer_seconds(std::uint16_t server_port, std::uint16_t relay_port) {
  static std::vector<std::uint8_t> chunk(kChunk, 0x5A);
  const auto begun = Clock::now();
  int fd = connect_to(relay_port != 0 ? relay_port : server_port);
  if (relay_port != 0) negotiate(fd, server_port);
  for (std::size_t sent = 0; sent < kTransferBytes; sent += kChunk) {
    send_all(fd, chunk.data(), kChunk);
  }
  ::shutdown(fd, SHUT_WR);
  std::uint8_t end;
  require(::recv(fd, &end, 1, 0) == 0, "end of transfer");
  ::close(fd);
  return std::chrono::duration<double>(Clock::now() - begun).count();
}

// Opens kConnections one after another, each until the answer to its first request arrives.
double connect_seconds(std::uint16_t server_port, std::uint16_t relay_port) {
  std::uint8_t message[kMessageBytes] = {'G', 'E', 'T'};
  const auto begun = Clock::now();
  for (int i = 0; i < kConnections; ++i) {
    int fd = connect_to(relay_port != 0 ? relay_port : server_port);
    if (relay_port != 0) negotiate(fd, server_port);
    send_all(fd, message, sizeof message);
    read_exactly(fd, message, sizeof message);
    ::close(fd);
  }
  return std::chrono::duration<double>(Clock::now() - begun).count();
}

}  // namespace

int main(int argc, char** argv) {
  // "transfer" or "connect" runs only that half of ours, for profiling; "ours" both halves of ours.
  const std::string only = argc > 1 ? argv[1] : "";
  LoopbackPolicy policy;
  NoResolver resolver;
  kavri::site_proxy::SiteRelay relay(policy, resolver);
  auto address = relay.start();
  if (!address.ok()) {
    std::fprintf(stderr, "bench_relay: %s\n", address.error().message.c_str());
    return 1;
  }
  const auto relay_port =
      static_cast<std::uint16_t>(std::stoi(address->substr(address->rfind(':') + 1)));

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kavri-bench-relay-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::uint16_t microsocks_port = free_port();
  ReferenceServer microsocks("microsocks",
                             {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p",
                              std::to_string(microsocks_port), "-b", "127.0.0.1"},
                             microsocks_port, folder / "microsocks.log");
  const std::uint16_t dante_port = free_port();
  {
    std::ifstream in(std::filesystem::path(KAVRI_BENCH_RELAY_DIR) / "danted.conf.in");
    std::string config(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = config.find("@PORT@");
    require(at != std::string::npos, "danted.conf.in");
    config.replace(at, 6, std::to_string(dante_port));
    std::ofstream(folder / "danted.conf") << config;
  }
  ReferenceServer dante("Dante",
                        {"/usr/sbin/danted", "-f", (folder / "danted.conf").string(), "-N", "1"},
                        dante_port, folder / "danted.log");
  ReferenceServer* const references[] = {&microsocks, &dante};

  std::atomic<std::size_t> received{0};
  Server sink([&](int fd) {
    std::vector<std::uint8_t> buffer(kChunk);
    std::size_t total = 0;
    for (;;) {
      ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    received = total;
  });
  Server answerer([](int fd) {
    std::uint8_t message[kMessageBytes];
    read_exactly(fd, message, sizeof message);
    send_all(fd, message, sizeof message);
  });

  double direct_transfer = std::numeric_limits<double>::infinity();
  double relayed_transfer = direct_transfer;
  double direct_connect = direct_transfer;
  double relayed_connect = direct_transfer;
  double reference_transfer[2] = {direct_transfer, direct_transfer};
  double reference_connect[2] = {direct_transfer, direct_transfer};
  const bool with_references = only.empty();
  for (int trial = 0; trial < kTrials; ++trial) {
    if (only != "connect") {
      direct_transfer = std::min(direct_transfer, transfer_seconds(sink.port(), 0));
      require(received == kTransferBytes, "direct transfer incomplete");
      relayed_transfer = std::min(relayed_transfer, transfer_seconds(sink.port(), relay_port));
      require(received == kTransferBytes, "relayed transfer incomplete");
      for (int r = 0; with_references && r < 2; ++r) {
        reference_transfer[r] =
            std::min(reference_transfer[r], transfer_seconds(sink.port(), references[r]->port()));
        require(received == kTransferBytes, "reference transfer incomplete");
      }
    }
    if (only != "transfer") {
      direct_connect = std::min(direct_connect, connect_seconds(answerer.port(), 0));
      relayed_connect = std::min(relayed_connect, connect_seconds(answerer.port(), relay_port));
      for (int r = 0; with_references && r < 2; ++r) {
        reference_connect[r] =
            std::min(reference_connect[r], connect_seconds(answerer.port(), references[r]->port()));
      }
    }
  }
  std::filesystem::remove_all(folder);

  const double mib = static_cast<double>(kTransferBytes) / (1 << 20);
  std::printf("transfer of %.0f MiB: direct %.0f MiB/s, through the relay %.0f MiB/s\n", mib,
              mib / direct_transfer, mib / relayed_transfer);
  std::printf("set-up of %d connections to a first answer: direct %.1f us, relayed %.1f us\n",
              kConnections, direct_connect * 1e6 / kConnections,
              relayed_connect * 1e6 / kConnections);
  for (int r = 0; with_references && r < 2; ++r) {
    std::printf("%s: transfer %.0f MiB/s, set-up %.1f us\n", references[r]->name().c_str(),
                mib / reference_transfer[r], reference_connect[r] * 1e6 / kConnections);
  }
  std::printf("goal relay_throughput: %.2f (%.0f MiB/s relayed vs %.0f MiB/s direct)\n",
              direct_transfer / relayed_transfer, mib / relayed_transfer, mib / direct_transfer);
  std::printf("goal relay_connect: %.2f (%.1f us relayed vs %.1f us direct)\n",
              direct_connect / relayed_connect, relayed_connect * 1e6 / kConnections,
              direct_connect * 1e6 / kConnections);
  const char* const keys[] = {"microsocks", "dante"};
  for (int r = 0; with_references && r < 2; ++r) {
    std::printf("goal relay_throughput_%s: %.2f (%.0f MiB/s relayed vs %.0f MiB/s %s)\n", keys[r],
                reference_transfer[r] / relayed_transfer, mib / relayed_transfer,
                mib / reference_transfer[r], references[r]->name().c_str());
  }
  for (int r = 0; with_references && r < 2; ++r) {
    std::printf("goal relay_connect_%s: %.2f (%.1f us relayed vs %.1f us %s)\n", keys[r],
                reference_connect[r] / relayed_connect, relayed_connect * 1e6 / kConnections,
                reference_connect[r] * 1e6 / kConnections, references[r]->name().c_str());
  }
  return 0;
}
