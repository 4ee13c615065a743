/*
 * Lets one process per folder and identifier run as the first, and passes a later one's working
 * folder and arguments to it. A file lock decides who is first; a Unix socket beside it carries
 * the message. The first process listens on the GLib main loop, collects each connection's bytes
 * until the sender closes its side, decodes them, sends a one-byte receipt and calls the receiver.
 * A later process blocks while it sends and waits for that receipt, and reports the running one as
 * unreachable without it. The lock must be held before the socket path is touched, and released
 * after it is removed.
 */
#include "platform/shell/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "base/os_error.h"

namespace kavri::platform {
namespace {

// A hand-over is a folder and a command line; anything larger is not one of ours.
constexpr std::size_t kMaxMessage = 1 << 20;
// Sent back once a message has been decoded; the sender takes any other byte, or none, as not
// delivered.
constexpr char kReceipt = 'k';

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero needs a place too, hence ">=": with the 108 bytes of sun_path on Linux, a
  // path of 107 characters fits and one of 108 is refused.
  if (path.size() >= sizeof(address.sun_path)) {
    return make_error("the single-instance socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Sends the message and waits for the running instance's receipt. False when it cannot be
// reached or does not confirm.
bool send_hand_over(const std::string& path, const std::string& message) {
  auto address = socket_address(path);
  if (!address) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // An instance that hangs must not hang the new process for ever; it then starts on its own.
  timeval limit{5, 0};
  // The limits hold for each blocking call, not for the whole exchange. A call that runs out fails
  // with an error other than EINTR, which ends its loop and leaves delivered false.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  bool delivered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) == 0) {
    std::size_t sent = 0;
    while (sent < message.size()) {
      // MSG_NOSIGNAL turns a closed peer into an error; without it SIGPIPE would end this process.
      // One send may take only part of the message, so the loop goes on from what was sent.
      ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Closing the sending side is what marks the end of the message. The listener decodes only at
    // end of stream, so without this both sides would wait until the receive limit ran out.
    if (sent == message.size() && shutdown(fd, SHUT_WR) == 0) {
      char receipt = 0;
      ssize_t n;
      do {
        n = recv(fd, &receipt, 1, 0);
      } while (n < 0 && errno == EINTR);
      delivered = n == 1 && receipt == kReceipt;
    }
  }
  close(fd);
  return delivered;
}

}  // namespace

// Each field is ended by a zero byte, not separated by one, so empty arguments survive: folder
// "/a" with arguments "x" and "" becomes "/a", zero, "x", zero, zero. A zero byte inside a field
// would split it.
std::string encode_hand_over(const HandOver& hand_over) {
  std::string out = hand_over.working_folder;
  out += '\0';
  for (const std::string& argument : hand_over.arguments) {
    out += argument;
    out += '\0';
  }
  return out;
}

Result<HandOver> decode_hand_over(std::string_view message) {
  // The last byte being zero also guarantees that find() below always succeeds, so end is never
  // npos.
  if (message.empty() || message.back() != '\0') {
    return make_error("the hand-over message is incomplete");
  }
  HandOver out;
  bool first = true;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\0', start);
    std::string field(message.substr(start, end - start));
    if (first) {
      out.working_folder = std::move(field);
      first = false;
    } else {
      out.arguments.push_back(std::move(field));
    }
    start = end + 1;
  }
  return out;
}

// Accepts connections on the main context and reads each to its end without blocking.
struct SingleInstance::Listener {
  struct Connection {
    int fd = -1;
    guint source = 0;
    std::string data;
  };

  int fd = -1;
  guint source = 0;
  Receiver receiver;
  std::map<int, Connection> connections;

  ~Listener() {
    // Sources go before their descriptors are closed, and both before the listener is gone, as the
    // callbacks hold a plain pointer to it.
    for (auto& [key, connection] : connections) {
      g_source_remove(connection.source);
      close(connection.fd);
    }
    if (source != 0) g_source_remove(source);
    if (fd >= 0) close(fd);
  }

  // Does not remove the GLib source: the caller has to return G_SOURCE_REMOVE, or the source would
  // go on watching a closed descriptor.
  void drop(int key) {
    auto it = connections.find(key);
    if (it == connections.end()) return;
    close(it->second.fd);
    connections.erase(it);
  }

  static gboolean on_accept(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Listener*>(data);
    for (;;) {
      // Accepts until none is waiting. This relies on the listening socket being non-blocking;
      // otherwise the last accept4() would hold up the main loop.
      int client = accept4(self->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) break;
      // Only processes of the same user may hand over; the folder's mode is not trusted alone.
      ucred peer{};
      socklen_t length = sizeof(peer);
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
          peer.uid != getuid()) {
        close(client);
        continue;
      }
      Connection& connection = self->connections[client];
      connection.fd = client;
      // The pair names the connection by its descriptor, which is its key in the map and cannot be
      // given out again while it is open. GLib deletes the pair when the source is removed.
      auto* context = new std::pair<Listener*, int>(self, client);
      connection.source = g_unix_fd_add_full(
          G_PRIORITY_DEFAULT, client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
          on_readable, context,
          [](gpointer p) { delete static_cast<std::pair<Listener*, int>*>(p); });
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto [self, key] = *static_cast<std::pair<Listener*, int>*>(data);
    Connection& connection = self->connections[key];
    char buffer[4096];
    for (;;) {
      ssize_t n = read(connection.fd, buffer, sizeof(buffer));
      if (n > 0) {
        connection.data.append(buffer, static_cast<std::size_t>(n));
        // Checked after each read, so data may pass the limit by less than one buffer before the
        // connection is dropped. A message of exactly 1048576 bytes is still accepted.
        if (connection.data.size() > kMaxMessage) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Nothing more for now: the bytes so far stay in connection.data and the next call goes on
      // from there, so a message may arrive in any number of pieces.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      if (n == 0) {
        auto hand_over = decode_hand_over(connection.data);
        if (hand_over) {
          char receipt = kReceipt;
          ssize_t ignored = send(connection.fd, &receipt, 1, MSG_NOSIGNAL);
          (void)ignored;
          // The receiver is copied and the connection dropped before the call. Nothing after it
          // touches the listener, so the receiver may even destroy the instance.
          Receiver receiver = self->receiver;
          self->drop(key);
          receiver(std::move(hand_over).value());
          return G_SOURCE_REMOVE;
        }
      }
      break;
    }
    // A broken, oversized or unreadable message is dropped without a receipt.
    self->drop(key);
    return G_SOURCE_REMOVE;
  }
};

Result<std::unique_ptr<SingleInstance>> SingleInstance::start(const std::string& folder,
                                                              const std::string& identifier,
                                                              const HandOver& hand_over,
                                                              Receiver receiver) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return make_error("the runtime folder " + folder + " cannot be made: " + os_error_text(errno));
  }
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  const std::string lock_path = folder + "/" + identifier + ".lock";
  const std::string socket_path = folder + "/" + identifier + ".socket";
  // The lock belongs to the open file, so O_CLOEXEC matters: a started program that inherited the
  // descriptor would keep the lock after this process ended. The kernel lets go of it when the
  // process ends, however that happens, so a lock file left behind blocks nobody.
  instance->lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (instance->lock_fd_ < 0) {
    return make_error("the single-instance lock " + lock_path +
                      " cannot be opened: " + os_error_text(errno));
  }
  // LOCK_NB makes a lock held elsewhere show at once as EWOULDBLOCK, the one failure that means
  // another instance runs.
  if (flock(instance->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      return make_error("the single-instance lock " + lock_path +
                        " cannot be taken: " + os_error_text(errno));
    }
    close(instance->lock_fd_);
    // With no descriptor and an empty socket_path_, the destructor of this instance leaves the
    // running one's lock and socket alone.
    instance->lock_fd_ = -1;
    instance->outcome_ = send_hand_over(socket_path, encode_hand_over(hand_over))
                             ? Outcome::kHandedOver
                             : Outcome::kUnreachable;
    return instance;
  }

  instance->outcome_ = Outcome::kFirst;
  KAVRI_TRY_ASSIGN(sockaddr_un address, socket_address(socket_path));
  auto listener = std::make_unique<Listener>();
  listener->receiver = std::move(receiver);
  listener->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener->fd < 0) return make_error("the single-instance socket: " + os_error_text(errno));
  // Holding the lock means any socket file left there belongs to an instance that has ended.
  unlink(socket_path.c_str());
  if (bind(listener->fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener->fd, 8) != 0) {
    return make_error("the single-instance socket " + socket_path + ": " + os_error_text(errno));
  }
  // Set only after bind() and listen() have succeeded, since the destructor unlinks whatever path
  // stands here.
  instance->socket_path_ = socket_path;
  // The source keeps the listener's plain address. Moving the unique_ptr below does not move the
  // listener itself, so that address stays good.
  listener->source = g_unix_fd_add(listener->fd, G_IO_IN, Listener::on_accept, listener.get());
  instance->listener_ = std::move(listener);
  return instance;
}

SingleInstance::~SingleInstance() {
  // Ends the callbacks and closes the open connections first; closing the lock's descriptor at the
  // end is what releases the lock.
  listener_.reset();
  // The socket goes before the lock, so a successor never finds its own socket removed.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
  if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace kavri::platform
