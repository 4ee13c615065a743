// A write that stops part-way, as on a full disk, for tests that run as root (where a read-only
// folder does not refuse anything): while it lives, no file of the process may grow beyond LIMIT
// bytes, and a write past it fails with EFBIG instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace kavri::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit next = previous_;
    next.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &next);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

}  // namespace kavri::testing
