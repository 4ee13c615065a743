// The host's half of opening an article in READER, for the reader benchmark: a loopback server
// that answers GET /fetch?url=ADDRESS with what the fetch_full_article command answers the page
// (its JSON, or the error text with status 502), fetched by the host's own fetch_full_article.
// The page then waits for the host as the program's page does: the request, the fetch with its
// checks, the charset decoding and the answer's JSON. Prints its port on the first line of
// standard output; serves one request at a time until standard input closes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "json/writer.h"
#include "rss/feed_commands.h"
#include "rss/feed_result.h"

namespace {

// The saved pages are served on loopback, which stands in for the sites here.
class LoopbackPolicy final : public kavri::url::AddressPolicy {
 public:
  bool is_blocked(const kavri::url::IpAddress&) const override { return false; }
};

// Every address names 127.0.0.1, so nothing is ever looked up.
class NoResolver final : public kavri::url::Resolver {
 public:
  void lookup(std::string, std::uint16_t, Done done) override { done(kavri::make_error("none")); }
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The address after "url=" in the request line's query.
std::string requested_address(const std::string& head) {
  const std::size_t start = head.find("?url=");
  if (start == std::string::npos) return "";
  const std::size_t end = head.find_first_of(" &", start + 5);
  return percent_decoded(std::string_view(head).substr(start + 5, end - (start + 5)));
}

void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void serve(int fd, const kavri::rss::NetworkAccess& network) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  auto page = kavri::rss::fetch_full_article(requested_address(head), network);
  std::string body;
  if (page.ok()) {
    body = kavri::rss::full_article_page_to_json(*page);
  } else {
    kavri::json::append_string(body, page.error().message);
  }
  send_all(fd, std::string(page.ok() ? "HTTP/1.1 200 OK" : "HTTP/1.1 502 Bad Gateway") +
                   "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
                   "Access-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace

int main() {
  LoopbackPolicy policy;
  NoResolver resolver;
  const kavri::rss::NetworkAccess network{resolver, policy};
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("bench_reader_host");
    return 1;
  }
  std::printf("%u\n", ntohs(address.sin_port));
  std::fflush(stdout);
  // The benchmark ends the server by closing its standard input.
  std::thread([listener] {
    char ignored;
    while (::read(0, &ignored, 1) > 0) {
    }
    ::shutdown(listener, SHUT_RDWR);
  }).detach();
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    serve(fd, network);
    ::close(fd);
  }
  ::close(listener);
  return 0;
}
