// An open file descriptor, closed when the value goes away.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace kavri {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over; it is no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and answers the close's errno: a deferred write error may show only there.
  int close_now() { return ::close(release()) == 0 ? 0 : errno; }

 private:
  int fd_;
};

}  // namespace kavri
