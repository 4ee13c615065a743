// A handed-over answer's part deflated away from the main thread while the page has not yet
// asked for it. Deflated as WebKit reads it, a part costs the main loop the deflating on every
// read: the library's first load (some 10 MB in 8 parts) took about 70 ms of this process's main
// thread in the page's way, while the page was still busy with its bundle for 50-90 ms after its
// answer had come. A part asked for before its deflating is done (or begun) is deflated as it is
// read, as before, and what the worker made then is dropped.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kavri::platform {

// BYTES as one zlib stream (RFC 1950) at the fastest level, the form the page inflates.
std::string zlib_deflated(std::string_view bytes);

class DeflatedAhead {
 public:
  // On a worker: deflates BYTES (held by the caller while this runs) unless the part was taken
  // already; what is made after the part was taken is dropped.
  void make(std::string_view bytes);
  // On the main thread, as the page asks for the part: its deflated bytes if they are made, and
  // null otherwise; either way the worker is done with this part from now on.
  std::shared_ptr<const std::string> take();

 private:
  std::mutex mutex_;
  bool taken_ = false;
  std::shared_ptr<const std::string> deflated_;
};

// Runs a job away from the main thread.
using RunElsewhere = std::function<void(std::function<void()>)>;

}  // namespace kavri::platform
