// Custom URI schemes of a web context, answered synchronously on the main thread by plain C++
// handlers that know nothing of WebKit.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace kavri::platform {

struct SchemeReply {
  int status = 404;
  // Content-Type among them: WebKit sends only these headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct SchemeRequest {
  std::string uri;   // the whole address
  std::string path;  // its path, without query or fragment
};

using SchemeHandler = std::function<SchemeReply(const SchemeRequest&)>;

// Registers SCHEME on CONTEXT; the handler lives as long as the context. Main thread only.
void register_scheme(WebKitWebContext* context, const char* scheme, SchemeHandler handler);

}  // namespace kavri::platform
