// One running instance per user and identifier: a lock file (flock, released by the kernel when
// the process ends, so it never goes stale) and a Unix socket beside it, both in the user's
// runtime folder. Our own code: GApplication would need a session bus that a bare X display
// does not have.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace kavri::platform {

struct HandOver {
  std::string working_folder;
  std::vector<std::string> arguments;
};

// The message a second process sends: the working folder and each argument, every field ended
// by a NUL byte. Parsing fails on a message without its final NUL.
std::string encode_hand_over(const HandOver& hand_over);
Result<HandOver> decode_hand_over(std::string_view message);

class SingleInstance {
 public:
  enum class Outcome {
    kFirst,       // this process holds the lock and receives hand-overs
    kHandedOver,  // another instance runs and got our message: end with 0
    kUnreachable  // the lock is taken but its receiver did not answer: run without hand-over
  };
  using Receiver = std::function<void(HandOver)>;

  // Tries the lock FOLDER/IDENTIFIER.lock; as the first instance, listens on
  // FOLDER/IDENTIFIER.socket, calling RECEIVER on the thread that runs the default main context;
  // otherwise sends HAND_OVER there and waits for the receipt. An error means the folder or lock
  // cannot be used at all.
  static Result<std::unique_ptr<SingleInstance>> start(const std::string& folder,
                                                       const std::string& identifier,
                                                       const HandOver& hand_over,
                                                       Receiver receiver);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome outcome() const { return outcome_; }

 private:
  SingleInstance() = default;
  struct Listener;

  Outcome outcome_ = Outcome::kUnreachable;
  int lock_fd_ = -1;
  std::string socket_path_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace kavri::platform
