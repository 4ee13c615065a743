/*
 * Accepts loopback connections on one thread and answers each on a thread of its own. That thread
 * reads the request up to its blank line, records it, calls the handler and sends what the
 * response asks for. The accept loop and the waits for client data look at the stop flag every 50
 * ms, which lets the destructor join the threads. One mutex guards the request record and the
 * worker list. The handler runs outside that mutex, so several connections may be in it at once.
 */
#include "base/testing/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/ascii.h"

namespace kavri::testing {
namespace {

// The kernel may take only part of the data, so the rest is sent again until nothing is left.
// MSG_NOSIGNAL makes a client that has gone a false result here instead of a SIGPIPE that ends the
// test process.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 404:
      return "Not Found";
    case 503:
      return "Service Unavailable";
    // Any other status still gets a phrase: 500 goes out as "500 Status".
    default:
      return "Status";
  }
}

}  // namespace

// The result points into this request's own list, so it holds only while that list lives
// unchanged.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers in tests running side by side do not
  // collide.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    throw std::runtime_error("bind");
  }
  // Reads back the port the kernel picked; it comes in network byte order.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last, when the socket already listens and port_ is set, so a client may
  // connect as soon as the constructor returns.
  acceptor_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "kavri-test-http");
    accept_loop();
  });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The acceptor is joined before the list is taken, since it could otherwise still add a worker
  // that nobody joins.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    // The list is moved out and joined without the lock: a worker needs mutex_ to record its
    // request, and joining it with the lock held could wait for ever.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The time-out of 50 ms brings the loop back to stopping_ even when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

void LoopbackHttpServer::serve(int connection) {
  std::string data;
  char buffer[4096];
  // The head may arrive in several pieces, so the whole text so far is searched for the blank
  // line. Only the head is parsed; a request body is not recorded.
  while (data.find("\r\n\r\n") == std::string::npos) {
    // No time limit of its own: a loaded machine may take long to send the request.
    if (!wait_readable(connection)) {
      ::close(connection);
      return;
    }
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ::close(connection);
      return;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  HttpRequest request;
  const std::size_t line_end = data.find("\r\n");
  const std::string line = data.substr(0, line_end);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4, "/a?b=1".
  const std::size_t s1 = line.find(' ');
  const std::size_t s2 = line.find(' ', s1 + 1);
  request.method = line.substr(0, s1);
  request.target = line.substr(s1 + 1, s2 - s1 - 1);
  std::size_t at = line_end + 2;
  while (true) {
    const std::size_t end = data.find("\r\n", at);
    // A line end found right at the start of a line is the blank line that closes the head.
    if (end == at || end == std::string::npos) break;
    const std::string header = data.substr(at, end - at);
    const std::size_t colon = header.find(':');
    std::string value = header.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(header.substr(0, colon), value);
    at = end + 2;
  }
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler is called, so a test sees the request even when its answer
    // stalls.
    requests_.push_back(request);
  }
  const HttpResponse response = handler_(request);
  if (response.stall_before_head) {
    wait_until_closed(connection);
    ::close(connection);
    return;
  }
  // The delays do not watch stopping_, so the destructor waits them out, while the stalls end soon
  // after the stop.
  std::this_thread::sleep_for(response.delay_before_head);
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                     "\r\nConnection: close\r\n";
  bool has_length = false;
  for (const auto& [key, value] : response.headers) {
    head += key + ": " + value + "\r\n";
    // A length given by the handler is kept as it is, so a test can announce one that differs from
    // the body.
    if (equals_ignoring_ascii_case(key, "Content-Length")) has_length = true;
  }
  if (response.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (!has_length && !response.no_length) {
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  }
  head += "\r\n";
  const bool head_sent = send_all(connection, head);
  if (head_sent && response.stall_before_body) {
    wait_until_closed(connection);
  } else if (head_sent) {
    std::this_thread::sleep_for(response.delay_before_body);
    if (response.chunked) {
      std::string_view body = response.body;
      bool ok = true;
      while (ok && !body.empty()) {
        const std::size_t n = std::min<std::size_t>(body.size(), 65536);
        char size[32];
        // Each chunk starts with its size in hexadecimal: a body of 70000 bytes goes out as
        // "10000" (65536) and "1170" (4464).
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        ok = send_all(connection, size) && send_all(connection, body.substr(0, n)) &&
             send_all(connection, "\r\n");
        body.remove_prefix(n);
      }
      // The empty chunk marks the end of the body and is sent only when every chunk before it went
      // out.
      if (ok) send_all(connection, "0\r\n\r\n");
    } else {
      send_all(connection, response.body);
    }
    std::this_thread::sleep_for(response.hold_after_body);
  }
  ::shutdown(connection, SHUT_WR);
  // Drain what the client still sends, so that closing does not reset the connection.
  pollfd p{connection, POLLIN, 0};
  while (::poll(&p, 1, 200) > 0 && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(connection);
}

bool LoopbackHttpServer::wait_readable(int connection) {
  while (!stopping_) {
    pollfd p{connection, POLLIN, 0};
    // A closed or broken connection also counts as readable; the recv that follows then tells the
    // caller.
    if (::poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

void LoopbackHttpServer::wait_until_closed(int connection) {
  char buffer[4096];
  while (wait_readable(connection)) {
    if (::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

}  // namespace kavri::testing
