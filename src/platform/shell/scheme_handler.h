// Custom URI schemes of a web context, answered synchronously on the main thread by plain C++
// handlers that know nothing of WebKit; a taker may first claim a request to answer it later
// (a message posted with a body to be read).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kavri::platform {

struct SchemeReply {
  int status = 404;
  // Content-Type among them: WebKit sends only these headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sent in place of BODY when OWNER is set: bytes that OWNER keeps alive (a part of a handed-over
  // answer, whose text all its parts share), handed to WebKit without a copy.
  std::shared_ptr<const void> owner = nullptr;
  std::string_view owned_body = {};
  // Read by WebKit in reads of kInlineReadBytes at most instead of 8 KiB (a part of a handed-over
  // answer).
  bool inline_reads = false;
  // Sent zlib-deflated (RFC 1950), compressed as WebKit reads it. WebKit hands a scheme's body to
  // the page in reads of 8 KiB (of kInlineReadBytes with inline_reads), each a turn of both
  // processes' main loops and a message between them, which a busy machine makes dear: a
  // library's answer of 10 MB took 400-550 ms to arrive in reads of 8 KiB. Deflated it is an
  // eighth of that, and its compression, spread over those reads, costs less than the turns it
  // saves. The reader must know to inflate it (by its Content-Type).
  bool deflate = false;
};

// The most bytes WebKit gets in one read of a reply with inline_reads. WebKit reads up to
// 8 KiB at a time and sends each read to the web process as one message; a message of more than
// 4 KiB goes by a shared memory file made, mapped and unmapped by both processes for it, where a
// shorter one is written whole to their socket. Reads of this size stay within the socket's
// messages: a 100 MB answer in 8 parts read side by side (answer_handover.h) took 700-830 ms to
// arrive in reads of 8 KiB at load 5, 430-550 ms in reads of this size, though there are twice as
// many. Every other body (the page's files, images, a posted message's reply) is read as WebKit
// asks: they are small, and no gain was measured for them in reads twice as many.
inline constexpr std::size_t kInlineReadBytes = 4096 - 256;

struct SchemeRequest {
  std::string uri;   // the whole address
  std::string path;  // its path, without query or fragment
  std::string method = "GET";
  std::string query;  // its query as written, without "?" and fragment; empty when it has none
};

using SchemeHandler = std::function<SchemeReply(const SchemeRequest&)>;

// True when it answers the request itself, now or later (finish_scheme_request or WebKit's own
// finish), keeping a reference on it until then; false leaves the request to the handler.
using SchemeRequestTaker = std::function<bool(WebKitURISchemeRequest*, const SchemeRequest&)>;

// Registers SCHEME on CONTEXT; the handler lives as long as the context. TAKER, when given and
// set, is asked first; it may be set after the scheme is registered. Main thread only.
void register_scheme(WebKitWebContext* context, const char* scheme, SchemeHandler handler,
                     std::shared_ptr<SchemeRequestTaker> taker = nullptr);

// Answers REQUEST with REPLY. Main thread only.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply);

}  // namespace kavri::platform
