/*
 * Downloads one filter list per call through a libcurl easy handle and returns its status,
 * declared length and body, or an error. make_client sets the options that last as long as the
 * handle; get adds those of one request and runs the transfer, during which libcurl passes body
 * bytes to on_body. A transfer that on_body ends on purpose is marked in Transfer, so that get
 * returns a result for it and not libcurl's write error.
 */
#include "content_blocker/curl_list_client.h"

#include <curl/curl.h>

namespace kavri::content_blocker {
namespace {

constexpr char kUserAgent[] = "_kavri/2.8 content-filter-updater";
constexpr long kTimeoutSeconds = 40;
constexpr long kMaxRedirects = 10;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Transfer {
  CURL* handle = nullptr;
  uint64_t limit = 0;
  FetchedList result;
  bool stopped = false;  // we ended the transfer on purpose
};

// Decides, when the first body bytes arrive, whether the answer is worth reading.
bool accept_head(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.result.status = static_cast<int>(status);
  // libcurl leaves -1 here when the server gave no length; declared_length is then not set, and
  // the running count in on_body alone enforces the limit.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) transfer.result.declared_length = static_cast<uint64_t>(length);
  if (status >= 400) return false;
  if (length >= 0 && static_cast<uint64_t>(length) > transfer.limit) {
    transfer.result.too_large = true;
    return false;
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // A status of 0 means the head has not been looked at yet. accept_head fills it in, so later
  // chunks skip this step.
  if (transfer.result.status == 0 && !accept_head(transfer)) {
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // These are decoded bytes, while the declared length counts bytes as sent, so a compressed
  // answer can pass accept_head and still stop here. With a limit of 100, 90 bytes held and 20
  // arriving, 110 is too many and none of the 20 are kept.
  if (transfer.result.body.size() + bytes > transfer.limit) {
    transfer.result.too_large = true;
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.result.body.append(data, bytes);
  return bytes;
}

class CurlListClient final : public FilterListClient {
 public:
  explicit CurlListClient(CURL* handle) : handle_(handle) {}

  // The handle is reused from call to call, so one client must not run two requests at the same
  // time.
  Result<FetchedList> get(const std::string& url, uint64_t max_body_bytes) override {
    CURL* handle = handle_.get();
    Transfer transfer;
    transfer.handle = handle;
    transfer.limit = max_body_bytes;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    char message[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    CURLcode code = curl_easy_perform(handle);
    // The buffer lives on this stack frame but the handle outlives it, so the pointer is taken
    // back before returning.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK && !transfer.stopped) {
      return make_error(message[0] != '\0' ? std::string(message) : curl_easy_strerror(code));
    }
    // on_body is not called without body bytes, so the status is still unread. The answer of
    // accept_head no longer matters, as the transfer is over.
    if (transfer.result.status == 0) accept_head(transfer);  // an empty body
    if (transfer.result.status >= 400) transfer.result.body.clear();
    return std::move(transfer.result);
  }

  std::string status_error_text(int status) const override {
    return "HTTP status " + std::to_string(status);
  }

 private:
  std::unique_ptr<CURL, EasyDeleter> handle_;
};

Result<std::unique_ptr<FilterListClient>> make_client(bool direct) {
  // Runs once, on the first call; a failure is remembered and reported to later callers too.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return make_error(curl_easy_strerror(global));
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return make_error("failed to create the HTTP client");
  std::unique_ptr<FilterListClient> client = std::make_unique<CurlListClient>(handle);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTimeoutSeconds);
  if (direct) {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");  // none, whatever the environment says
  } else {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // An HTTP error status must arrive as an ordinary answer, so that accept_head can record it for
  // the caller.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 0L);
  return client;
}

}  // namespace

Result<std::unique_ptr<FilterListClient>> make_curl_list_client() { return make_client(false); }

Result<std::unique_ptr<FilterListClient>> make_direct_curl_list_client() {
  return make_client(true);
}

}  // namespace kavri::content_blocker
