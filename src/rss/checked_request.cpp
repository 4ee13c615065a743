/*
 * Sends a GET hop by hop. send_checked_request resolves and checks the current address,
 * request_one_hop builds a Transfer for it and runs it up to the end of the response head, and a
 * redirect's Location becomes the address of the next round. The Transfer is both the libcurl
 * driver and the response handed to the caller, so its handles live until the caller drops it. Its
 * loops call step(), libcurl calls the static hooks from there, and the hooks leave headers,
 * decoded bytes and flags in the fields that the loops test. prepare() has to succeed before
 * add_header() or the first step.
 */
#include "rss/checked_request.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/unicode_text.h"

namespace kavri::rss {
namespace {

// curl_global_init has to come before the other libcurl calls and may not be thread-safe, so the
// first request runs it once for the whole process.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// 304 is left out on purpose of the loop below: it goes back to the caller as a final answer.
bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Line ends are cut at the back only, because libcurl hands over header lines with theirs: "
// text/html\r\n" gives "text/html". The result is a view into the argument.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// CR and LF are what matters most here: inside a value they would end the header line and begin
// another. Bytes from 0x80 up pass, unlike in visible_header.
bool is_valid_header_value(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// Owns a libcurl string list. libcurl copies each line but not the list itself when it is set as
// an option, so the list must outlive the transfer that uses it.
struct CurlSlist {
  curl_slist* list = nullptr;
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
  ~CurlSlist() { curl_slist_free_all(list); }
};

// One hop: a multi handle driving one easy handle, so that the caller can stop after the head
// and pull the body piece by piece.
class Transfer final : public CheckedResponse {
 public:
  Transfer(url::Url url, std::vector<url::SocketAddress> allowed, std::uint64_t body_limit)
      : url_(std::move(url)), allowed_(std::move(allowed)), body_limit_(body_limit) {}

  // The easy handle leaves the multi handle before either is freed, as libcurl requires. The null
  // checks cover a prepare() that failed halfway. This body runs before the fields are destroyed,
  // so the lists and the error buffer still exist while libcurl lets go of them.
  ~Transfer() override {
    if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  // Builds the handles; an error is the client's description.
  Result<void> prepare(const CheckedRequest& request,
                       const std::vector<url::SocketAddress>& pinned) {
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) return make_error("out of memory");
    error_[0] = '\0';
    bool ok = true;
    // curl_easy_setopt takes its value as a variadic argument, so numbers must already be of type
    // long, hence 0L and the casts. A refused option only clears `ok`; the check after the last
    // one keeps the transfer from starting without it.
    auto set = [&](CURLoption option, auto value) {
      if (curl_easy_setopt(easy_, option, value) != CURLE_OK) ok = false;
    };
    set(CURLOPT_ERRORBUFFER, error_);
    set(CURLOPT_URL, url_.href().c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOPROXY, "*");
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_OPENSOCKETFUNCTION, &Transfer::on_open_socket);
    set(CURLOPT_OPENSOCKETDATA, this);
    headers_.add("Accept: " + request.accept);
    headers_.add("User-Agent: " + std::string(kUserAgent));
    set(CURLOPT_HTTPHEADER, headers_.list);
    // The entry has the form HOST:PORT:ADDRESS,ADDRESS with IPv6 addresses in brackets. libcurl
    // finds it by host and port together, so the port must be the one the URL leads to, default
    // included (443 for https); otherwise libcurl would look the name up itself.
    if (!pinned.empty()) {
      std::string entry = std::string(url_.hostname()) + ":" +
                          std::to_string(url_.port_or_default().value_or(0)) + ":";
      for (std::size_t i = 0; i < pinned.size(); ++i) {
        if (i > 0) entry += ",";
        const auto& a = pinned[i].address;
        entry += a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
      }
      resolve_.add(entry);
      set(CURLOPT_RESOLVE, resolve_.list);
    }
    if (!ok) return make_error("unsupported client option");
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return make_error("cannot start");
    return {};
  }

  // Call it after prepare() and before the first step, since the headers go out with the request.
  void add_header(const std::string& line) {
    headers_.add(line);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_.list);
  }

  // Runs until the response head is complete or the transfer ends.
  void run_until_head() {
    while (!head_done_ && !finished_) step([this] { return head_done_; });
  }
  bool finished() const { return finished_; }
  CURLcode result() const { return result_; }
  bool head_done() const { return head_done_; }

  // libcurl fills the buffer only when it has details; otherwise the general text for the result
  // code is used.
  std::string describe_failure() const {
    if (error_[0] != '\0') return error_;
    return curl_easy_strerror(result_);
  }

  int status() const override { return status_; }
  const url::Url& final_url() const override { return url_; }
  // The view points into the stored headers, so it must not outlive the response.
  std::optional<std::string_view> header(std::string_view name) const override {
    for (const auto& [key, value] : response_headers_) {
      if (ascii_iequal(key, name)) return std::string_view(value);
    }
    return std::nullopt;
  }

  // Waiting bytes are handed out before any error is reported. With a limit of 10 and two pieces
  // of 6, the caller gets all 12 bytes, in one chunk or two, and only the call after that fails.
  Result<std::optional<std::string>> read_chunk() override {
    while (pending_.empty() && !finished_) step([this] { return !pending_.empty(); });
    if (!pending_.empty()) {
      std::string chunk = std::move(pending_);
      // A moved-from string has an unspecified value, and the loop above relies on this one being
      // empty.
      pending_.clear();
      return std::optional<std::string>(std::move(chunk));
    }
    // Tested before result_, because on_body's refusal also ends the transfer with a write error,
    // whose text would hide the real reason.
    if (over_limit_) return make_error("the body is larger than its limit");
    if (result_ != CURLE_OK) return make_error(describe_failure());
    return std::optional<std::string>();
  }

 private:
  // Lets libcurl work, then waits for the connection unless the transfer ended or
  // GOT_WHAT_IS_WANTED.
  template <typename Wanted>
  void step(Wanted got_what_is_wanted) {
    int running = 0;
    // Does what it can without blocking; the header and body hooks run inside this call.
    curl_multi_perform(multi_, &running);
    int queued = 0;
    // The outcome of a transfer is reported only through this queue, so it is emptied after each
    // round.
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    if (finished_ || got_what_is_wanted()) return;
    // Returns early when the socket is ready. The 100 ms cap brings control back to libcurl
    // regularly, which checks its own time-out in the next round.
    curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
  }

  // Called once per header line, the status line and the closing blank line included. Each path
  // returns the full length, since any other number would make libcurl abort.
  static size_t on_header(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line begins a new head, so headers of an interim answer are not mixed with
      // those of the final one.
      self->response_headers_.clear();
      const std::size_t space = line.find(' ');
      // For "HTTP/1.1 200 OK" the space is at index 8 and the number is read from index 9. Without
      // a space the status is 0, which does not complete the head.
      self->line_status_ = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
      return line.size();
    }
    if (line == "\r\n" || line == "\n") {
      // A 1xx head, such as 100, also ends in a blank line, but the real answer is still to come.
      if (self->line_status_ >= 200) {
        self->head_done_ = true;
        self->status_ = self->line_status_;
      }
      return line.size();
    }
    // Only the first colon separates, so a value with colons of its own, such as a time, stays
    // whole.
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      self->response_headers_.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                           std::string(trim_blanks(line.substr(colon + 1))));
    }
    return line.size();
  }

  // Gets the body as decoded. The piece that passes the limit is kept, so that the caller sees
  // the body exceed it, and answering less than was given stops the transfer there.
  static size_t on_body(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const std::size_t length = size * count;
    if (self->over_limit_) return 0;
    self->pending_.append(data, length);
    self->received_ += length;
    // A body of exactly the limit passes; one byte more stops it.
    if (self->received_ > self->body_limit_) {
      self->over_limit_ = true;
      return 0;
    }
    return length;
  }

  static curl_socket_t on_open_socket(void* self_pointer, curlsocktype purpose,
                                      curl_sockaddr* address) {
    auto* self = static_cast<Transfer*>(self_pointer);
    // The hook opens sockets for outgoing IP connections and nothing else.
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    auto target = url::SocketAddress::from_sockaddr(&address->addr, address->addrlen);
    if (!target ||
        std::find(self->allowed_.begin(), self->allowed_.end(), *target) == self->allowed_.end()) {
      return CURL_SOCKET_BAD;  // an address that was not checked is never connected
    }
    // The socket is not connected yet; libcurl connects it and closes it later.
    return socket(address->family, address->socktype, address->protocol);
  }

  url::Url url_;
  std::vector<url::SocketAddress> allowed_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  CurlSlist headers_;
  CurlSlist resolve_;
  // libcurl holds a pointer to this buffer and, through the hooks, to the object itself, so a
  // Transfer must stay at one address once prepared. request_one_hop keeps it on the heap for
  // that.
  char error_[CURL_ERROR_SIZE] = {};
  std::vector<std::pair<std::string, std::string>> response_headers_;
  // Status of the head being read, interim ones included; status_ takes it over only when a final
  // head is complete.
  int line_status_ = 0;
  int status_ = 0;
  bool head_done_ = false;
  bool finished_ = false;
  // Has a meaning only once finished_ is set.
  CURLcode result_ = CURLE_OK;
  // Decoded bytes not yet handed out. The round that completes the head may already bring some,
  // and they wait here for read_chunk().
  std::string pending_;
  std::uint64_t body_limit_;
  // Counts the whole body, whereas pending_ is emptied with each chunk.
  std::uint64_t received_ = 0;
  bool over_limit_ = false;
};

}  // namespace

Result<std::unique_ptr<CheckedResponse>> request_one_hop(
    const CheckedRequest& request, const url::Url& url,
    const std::vector<url::SocketAddress>& pinned, std::vector<url::SocketAddress> allowed) {
  global_init();
  auto transfer = std::make_unique<Transfer>(url, std::move(allowed), request.body_limit);
  auto prepared = transfer->prepare(request, pinned);
  if (!prepared) {
    return make_error("Не удалось подготовить защищённый сетевой клиент: " +
                      prepared.error().message);
  }
  if (!request.force) {
    const std::pair<const char*, const std::string*> validators[] = {
        {"If-None-Match", &request.etag}, {"If-Modified-Since", &request.last_modified}};
    for (const auto& [name, text] : validators) {
      const std::string_view value = trim_unicode_white_space(*text);
      if (value.empty()) continue;
      // Refused before anything is sent, as the transfer has not run yet.
      if (!is_valid_header_value(value)) {
        return make_error(request.failure_context + ": invalid value for the " + name + " header");
      }
      transfer->add_header(std::string(name) + ": " + std::string(value));
    }
  }
  transfer->run_until_head();
  // Only a missing head fails here. If the transfer breaks after the head, the response is still
  // returned and read_chunk() reports the error.
  if (!transfer->head_done()) {
    if (transfer->result() == CURLE_OPERATION_TIMEDOUT) return make_error(request.timeout_message);
    return make_error(request.failure_context + ": " + transfer->describe_failure());
  }
  return std::unique_ptr<CheckedResponse>(std::move(transfer));
}

Result<std::unique_ptr<CheckedResponse>> send_checked_request(const CheckedRequest& request,
                                                              const NetworkAccess& network) {
  url::Url current = request.url;
  // Hops 0 to 8 make nine requests at most: eight redirects are followed, and a redirect in answer
  // to the ninth request is an error.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    KAVRI_TRY_ASSIGN(std::vector<url::SocketAddress> addresses,
                     url::resolve_public_host_and_wait(current, network.resolver, network.policy));
    KAVRI_TRY_ASSIGN(std::string host, url::check_public_host(current.hostname(), network.policy));
    // A literal host is connected to as written (it was checked above); a name is pinned.
    const bool literal = url::IpAddress::parse_literal(host).has_value();
    // A copy, because `addresses` itself is moved into the request as the allowed list.
    const std::vector<url::SocketAddress> pinned =
        literal ? std::vector<url::SocketAddress>() : addresses;
    KAVRI_TRY_ASSIGN(std::unique_ptr<CheckedResponse> response,
                     request_one_hop(request, current, pinned, std::move(addresses)));
    const int status = response->status();
    if (!is_redirect(status)) return response;
    if (hop >= kMaxRedirects) return make_error("Сайт выполнил слишком много перенаправлений.");
    const auto location = response->header("Location");
    if (!location) return make_error("Сайт вернул перенаправление без корректного адреса.");
    for (char c : *location) {
      const auto b = static_cast<unsigned char>(c);
      if ((b < 0x20 && b != '\t') || b > 0x7E) {
        return make_error("Сайт вернул перенаправление без корректного адреса.");
      }
    }
    // A relative Location is resolved against the address that sent it, so `current` may be
    // replaced only after this.
    auto next = url::Url::parse(*location, &current);
    if (!next) return make_error("Сайт вернул некорректный адрес перенаправления.");
    current = std::move(next).value();
    KAVRI_TRY(url::check_fetch_url(current, network.policy));
  }
  return make_error("Сайт выполнил слишком много перенаправлений.");
}

// An empty value passes and comes back as an empty view, not as nothing.
std::optional<std::string_view> visible_header(const CheckedResponse& response,
                                               std::string_view name) {
  auto value = response.header(name);
  if (!value) return std::nullopt;
  for (char c : *value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b > 0x7E) return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> declared_length(const CheckedResponse& response) {
  auto value = response.header("Content-Length");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a digit 5 gives
    // exactly the largest 64-bit value and passes, while a digit 6 lowers the bound to
    // 1844674407370955160 and the length is refused.
    if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

}  // namespace kavri::rss
