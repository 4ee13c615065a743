// An input stream that gives at most a set number of bytes per read of the stream it wraps, to a
// reader that asks for more at a time (WebKit reading a scheme's body: scheme_handler.h).
// Blocking and non-blocking reads alike, so that a reader on the main loop is capped too.
#pragma once

#include <gio/gio.h>

#include <cstddef>

namespace kavri::platform {

// A new stream over BASE (referenced) whose every read gives at most CAP bytes (CAP > 0).
GInputStream* capped_input_stream_new(GInputStream* base, std::size_t cap);

}  // namespace kavri::platform
