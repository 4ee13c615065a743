/*
 * Connects WebKit's custom scheme requests to plain C++ handlers. For each request
 * answer_request() copies the address, path, query and method into a SchemeRequest, offers it to
 * the taker, and otherwise sends the handler's reply through finish_scheme_request(). That
 * function builds a chain of streams over the reply's bytes, each holding what it reads from, so
 * the body lives until WebKit lets go of the last stream.
 */
#include "platform/shell/scheme_handler.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "base/ascii.h"
#include "platform/shell/capped_input_stream.h"

namespace kavri::platform {
namespace {

struct Handlers {
  SchemeHandler handler;
  std::shared_ptr<SchemeRequestTaker> taker;
};

void free_handlers(gpointer data) { delete static_cast<Handlers*>(data); }

void free_body(gpointer data) { delete static_cast<std::string*>(data); }

// Deletes one heap-held shared_ptr, not the bytes: they go when the last reply or other holder
// sharing them lets go.
void free_owner(gpointer data) { delete static_cast<std::shared_ptr<const void>*>(data); }

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  SchemeRequest in;
  if (const char* uri = webkit_uri_scheme_request_get_uri(request)) {
    in.uri = uri;
    // G_URI_FLAGS_ENCODED leaves percent escapes as written. An address that does not parse still
    // reaches the handler, with an empty query.
    if (GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr)) {
      if (const char* query = g_uri_get_query(parsed)) in.query = query;
      g_uri_unref(parsed);
    }
  }
  if (const char* path = webkit_uri_scheme_request_get_path(request)) in.path = path;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) in.method = method;
  // Two tests, as the pointer may be null and the function it points to may not be set yet. After
  // a true answer the request must not be finished here, since the taker answers it.
  if (handlers.taker != nullptr && *handlers.taker && (*handlers.taker)(request, in)) return;
  finish_scheme_request(request, handlers.handler(in));
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply) {
  // The body moves into the stream's bytes without a copy; a 150 MB answer stays one buffer.
  GBytes* bytes = nullptr;
  if (reply.owner != nullptr) {
    auto* owner = new std::shared_ptr<const void>(std::move(reply.owner));
    bytes = g_bytes_new_with_free_func(reply.owned_body.data(), reply.owned_body.size(), free_owner,
                                       owner);
  } else {
    // The pointer is taken from the heap string after the move: a short string keeps its
    // characters inside the object, so an address taken from reply.body before would not hold.
    auto* body = new std::string(std::move(reply.body));
    bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
  }
  const gsize length = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  gint64 announced = static_cast<gint64>(length);
  if (reply.deflate) {
    // The fastest level: the point is fewer reads, not the smallest body.
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 1);
    GInputStream* deflated = g_converter_input_stream_new(stream, G_CONVERTER(compressor));
    g_object_unref(compressor);
    g_object_unref(stream);
    stream = deflated;
    // The compressed length is not known before the stream has been read, and -1 tells WebKit so;
    // the plain length would be wrong.
    announced = -1;
  }

  if (reply.inline_reads) {
    // The cap goes around the deflating stream, so it counts the bytes WebKit really gets. At 3840
    // bytes a read, a body of 10000 bytes takes at least three.
    GInputStream* capped = capped_input_stream_new(stream, kInlineReadBytes);
    g_object_unref(stream);
    stream = capped;
  }

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, announced);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply.headers) {
    // The content type is set on the response as well as among the headers, whatever the case of
    // its name.
    if (equals_ignoring_ascii_case(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only the response is released. A reference that a taker keeps on the request is the taker's to
  // drop.
  g_object_unref(response);
}

void register_scheme(WebKitWebContext* context, const char* scheme, SchemeHandler handler,
                     std::shared_ptr<SchemeRequestTaker> taker) {
  // WebKit passes the same Handlers to answer_request() for each request of the scheme and frees
  // it through free_handlers(), so nothing here deletes it.
  webkit_web_context_register_uri_scheme(context, scheme, answer_request,
                                         new Handlers{std::move(handler), std::move(taker)},
                                         free_handlers);
}

}  // namespace kavri::platform
