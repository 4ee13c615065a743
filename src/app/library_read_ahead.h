// The library read at start, while the page's web process starts, before the page asks for it:
// the page's first load then takes the text read here instead of waiting for the database to be
// read and written out (a library of 20,000 articles took 90 ms, and longer on a busy machine).
//
// The read takes the first place of the database lane, before any command. Only the page's first
// database command may take it, and only when that command is the load of the library without
// every body: any other command first may change what was read, so the read is let go then, and
// so it is when that load fails to read its arguments or asks for every body. A read that failed
// is let go as well: the load then reads the database itself and answers as it always did. The
// read is taken once; every later load reads the database.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_services.h"
#include "database_storage/placement_services.h"

namespace kavri::app {

class LibraryReadAhead {
 public:
  // Takes the next place of LANE, which must be its first, and fills it with the read of the
  // library over PLACEMENT (which outlives the lane's tasks, as this object does).
  void begin(CommandLane& lane, const storage::PlacementServices& placement);

  // On the main thread, as each database command takes its place: whether COMMAND may take the
  // read. Only the first command asked about may, and only load_persisted_state; any other lets
  // the read go.
  bool claim(std::string_view command);

  // On the lane, after the read: its text, once; nothing when the read failed or was let go.
  std::optional<std::string> take();

  // The command that claimed the read will not take it.
  void drop();

 private:
  std::mutex mutex_;
  bool claimed_ = false;
  bool dropped_ = false;
  std::optional<std::string> text_;
};

}  // namespace kavri::app
