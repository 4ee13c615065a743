// A small HTTP/1.1 server on 127.0.0.1 for the filter-list update tests: each path answers a
// fixed status and body, with or without Content-Length, and every request is counted.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kavri::content_blocker::testing {

// Answers HTTP requests from a background thread, one connection at a time, so a test can fetch
// from a real socket. The constructor is listening before it returns, and a test then sets answers
// by path, fetches url(path) and reads the hit counts. The answers and counts are shared between
// the test's thread and the server's, so both sides take the mutex. A path with no answer set gets
// a 404, which is counted as well.
class LoopbackHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    // When false, the client learns where the body ends only from the closed connection and cannot
    // know the size beforehand.
    bool declare_length = true;
  };

  LoopbackHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    // Set before the shutdown that wakes the blocked accept4, so the loop finds the flag when it
    // looks again.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void answer(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(answer);
  }
  int hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Asking for an unknown path inserts a zero, which leaves total_hits unchanged.
    return hits_[path];
  }
  int total_hits() {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : hits_) total += count;
    return total;
  }

 private:
  void serve() {
    while (!stopping_) {
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      handle(client);
      ::close(client);
    }
  }
  void handle(int client) {
    std::string request;
    char buffer[4096];
    // A head may arrive in pieces, so the whole text is searched after each read.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<size_t>(got));
    }
    // For "GET /list.txt HTTP/1.1" start is 4 and the path is the nine characters up to the next
    // space.
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    Answer answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted before anything is sent, so a client holding its response finds its hit recorded.
      ++hits_[path];
      auto found = answers_.find(path);
      answer = found != answers_.end() ? found->second : Answer{404, "not found", true};
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n";
    if (answer.declare_length)
      head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    head += "\r\n";
    send_all(client, head);
    send_all(client, answer.body);
  }
  static void send_all(int client, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // send may take only part of the data; MSG_NOSIGNAL keeps a client that hung up from killing
      // the process with SIGPIPE.
      ssize_t wrote = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return;
      sent += static_cast<size_t>(wrote);
    }
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
  std::thread thread_;
};

}  // namespace kavri::content_blocker::testing
