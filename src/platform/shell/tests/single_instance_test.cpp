/*
 * Checks that the first process to take a lock in a folder becomes the receiver, and that a later
 * one passes its working folder and arguments to it over a Unix socket. Every SingleInstance test
 * has a temporary folder of its own, in which the lock and socket files are named after kId. The
 * receiver is served by the default main context, so a test that talks to it connects from a
 * second thread while its own thread keeps that context turning.
 */
#include "platform/shell/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "base/testing/temp_folder.h"

namespace kavri::platform {
namespace {

constexpr const char kId[] = "ru.kavri.test";

// Runs WORK on a thread of its own while this thread turns the default main context, which
// serves the first instance's receiver, until WORK has finished.
template <typename Work>
auto while_serving(Work work) {
  std::atomic<bool> done{false};
  // WORK's result type must be default-constructible, as the thread assigns to this variable
  // later.
  decltype(work()) result{};
  std::thread thread([&] {
    result = work();
    // Set before the wake-up: the serving loop may be asleep in a blocking iteration, and if woken
    // first it could see false and go back to sleep.
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  thread.join();
  return result;
}

// A non-ASCII path, an empty argument and one with a space would each show up a message format
// that splits or drops them.
HandOver sample() { return {"/home/u/папка", {"--flag", "", "two words"}}; }

TEST(SingleInstance, SecondProcessHandsOverToTheFirst) {
  testing::TempFolder folder;
  std::optional<HandOver> received;
  auto first = SingleInstance::start(folder.path(), kId, {}, [&](HandOver h) { received = h; });
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value()->outcome(), SingleInstance::Outcome::kFirst);

  auto outcome = while_serving([&] {
    auto second = SingleInstance::start(folder.path(), kId, sample(), [](HandOver) {});
    return second.ok() ? std::optional(second.value()->outcome()) : std::nullopt;
  });
  EXPECT_EQ(outcome, SingleInstance::Outcome::kHandedOver);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->working_folder, sample().working_folder);
  EXPECT_EQ(received->arguments, sample().arguments);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstEnds) {
  testing::TempFolder folder;
  {
    auto first = SingleInstance::start(folder.path(), kId, {}, [](HandOver) {});
    ASSERT_TRUE(first.ok());
  }
  auto next = SingleInstance::start(folder.path(), kId, {}, [](HandOver) {});
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next.value()->outcome(), SingleInstance::Outcome::kFirst);
}

TEST(SingleInstance, AStaleSocketFileDoesNotStopTheFirst) {
  testing::TempFolder folder;
  // A plain file at the socket's path would make bind fail with "address in use" if it were left
  // there.
  testing::write_test_file(folder.file(std::string(kId) + ".socket"), "left behind");
  auto first = SingleInstance::start(folder.path(), kId, {}, [](HandOver) {});
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value()->outcome(), SingleInstance::Outcome::kFirst);
}

TEST(SingleInstance, LockTakenWithoutReceiverIsUnreachable) {
  testing::TempFolder folder;
  int held = open(folder.file(std::string(kId) + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  // flock belongs to the open file description, so this lock stands against the one start tries to
  // take, even within one process.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  auto second = SingleInstance::start(folder.path(), kId, sample(), [](HandOver) {});
  close(held);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value()->outcome(), SingleInstance::Outcome::kUnreachable);
}

TEST(SingleInstance, AMessageWithoutItsEndGetsNoReceipt) {
  testing::TempFolder folder;
  bool called = false;
  auto first = SingleInstance::start(folder.path(), kId, {}, [&](HandOver) { called = true; });
  ASSERT_TRUE(first.ok());
  std::string path = folder.file(std::string(kId) + ".socket");
  ssize_t got = while_serving([&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      return ssize_t{-2};
    // The text lacks the end that a complete message has; MSG_NOSIGNAL turns a closed peer into an
    // error instead of SIGPIPE.
    ssize_t sent = send(fd, "no end", 6, MSG_NOSIGNAL);
    (void)sent;
    // Ends only the sending side, so the receiver sees the end of the input while the receipt
    // could still be read.
    shutdown(fd, SHUT_WR);
    char receipt = 0;
    ssize_t n = recv(fd, &receipt, 1, 0);
    close(fd);
    return n;
  });
  // 0 means that the connection was closed without a receipt byte; a failed connect would have
  // given -2 and a failed recv -1.
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(called);
}

TEST(HandOverMessage, RoundTripsAndRefusesATruncatedMessage) {
  HandOver none{"", {}};
  auto back = decode_hand_over(encode_hand_over(none));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->working_folder, "");
  EXPECT_TRUE(back->arguments.empty());
  std::string message = encode_hand_over(sample());
  EXPECT_FALSE(decode_hand_over(message.substr(0, message.size() - 1)).ok());
  EXPECT_FALSE(decode_hand_over("").ok());
}

}  // namespace
}  // namespace kavri::platform
