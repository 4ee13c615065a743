// A small HTTP/1.1 server on 127.0.0.1 for the tests of every module that fetches, started by the
// test itself.
// Each connection is answered by the handler on its own thread; the server records every
// request it saw.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri::testing {

struct HttpRequest {
  std::string method;
  std::string target;  // path and query
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (ASCII case ignored), or nothing.
  const std::string* header(std::string_view name) const;
};

struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(int code, std::vector<std::pair<std::string, std::string>> head = {},
               std::string content = {})
      : status(code), headers(std::move(head)), body(std::move(content)) {}

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;    // send the body in chunks instead of with Content-Length
  bool no_length = false;  // neither: the body ends when the connection closes
  std::chrono::milliseconds delay_before_head{0};
  std::chrono::milliseconds delay_before_body{0};
  std::chrono::milliseconds hold_after_body{0};  // keep the connection open after the body
  // Send nothing more, before the head or after it, until the client closes the connection:
  // only the client's time-out can end such a request, however slow the machine is.
  bool stall_before_head = false;
  bool stall_before_body = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<HttpRequest> requests() const;

 private:
  void accept_loop();
  void serve(int connection);
  // Waits until the client closes CONNECTION (or the server stops), discarding what it sends.
  void wait_until_closed(int connection);
  // Waits for data on CONNECTION; false when the server stops first.
  bool wait_readable(int connection);

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<HttpRequest> requests_;
};

}  // namespace kavri::testing
