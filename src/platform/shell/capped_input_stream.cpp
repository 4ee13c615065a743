/*
 * Wraps a GInputStream so that a read, blocking or polled, asks the base for no more than cap
 * bytes. Both read paths shrink the count through capped() and pass the base's result and error
 * back unchanged, so short reads and end of stream come through as they are. Polling is forwarded
 * to the base.
 */
#include "platform/shell/capped_input_stream.h"

#include <algorithm>

namespace kavri::platform {
namespace {

struct CappedInputStream {
  GFilterInputStream parent;
  gsize cap;
};

struct CappedInputStreamClass {
  GFilterInputStreamClass parent_class;
};

void capped_pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(CappedInputStream, capped_input_stream, G_TYPE_FILTER_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, capped_pollable_init))

GInputStream* base_of(gpointer stream) {
  return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
}

// With a cap of 4096, a request for 65536 becomes 4096, while one for 100 stays 100.
gsize capped(gpointer stream, gsize count) {
  return std::min(count, reinterpret_cast<CappedInputStream*>(stream)->cap);
}

gssize capped_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                   GError** error) {
  return g_input_stream_read(base_of(stream), buffer, capped(stream, count), cancellable, error);
}

// The type implements the pollable interface whatever its base is, so a reader must get TRUE here
// before using the other pollable calls, which cast the base without asking.
gboolean capped_can_poll(GPollableInputStream* stream) {
  GInputStream* base = base_of(stream);
  return G_IS_POLLABLE_INPUT_STREAM(base) &&
         g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(base));
}

gboolean capped_is_readable(GPollableInputStream* stream) {
  return g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(base_of(stream)));
}

GSource* capped_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* base =
      g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(base_of(stream)), nullptr);
  // The base source becomes a child of one that reports this wrapper as its stream; cancelling is
  // left to the outer source, which also holds its own reference to the child.
  GSource* source = g_pollable_source_new_full(stream, base, cancellable);
  g_source_unref(base);
  return source;
}

gssize capped_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count,
                               GError** error) {
  return g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(base_of(stream)), buffer,
                                                  capped(stream, count), nullptr, error);
}

void capped_pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = capped_can_poll;
  iface->is_readable = capped_is_readable;
  iface->create_source = capped_create_source;
  iface->read_nonblocking = capped_read_nonblocking;
}

void capped_input_stream_class_init(CappedInputStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = capped_read;
}

void capped_input_stream_init(CappedInputStream* stream) { stream->cap = 1; }

}  // namespace

GInputStream* capped_input_stream_new(GInputStream* base, std::size_t cap) {
  auto* stream = static_cast<CappedInputStream*>(
      g_object_new(capped_input_stream_get_type(), "base-stream", base, nullptr));
  // A cap of 0 would turn reads into 0 bytes, which a reader takes for end of stream.
  stream->cap = std::max<gsize>(cap, 1);
  return G_INPUT_STREAM(stream);
}

}  // namespace kavri::platform
