/*
 * Reads the library on the lane before the page asks and hands the text over at most once, one
 * mutex guarding the state shared with the main thread.
 */
#include "app/library_read_ahead.h"

#include <utility>

#include "state_store/library_load.h"

namespace kavri::app {

void LibraryReadAhead::begin(CommandLane& lane, const storage::PlacementServices& placement) {
  std::shared_ptr<LanePlace> place = lane.take_place();
  place->fill([this, &placement] {
    {
      std::lock_guard lock(mutex_);
      if (dropped_) return;
    }
    Result<std::string> text = store::load_persisted_state(placement, false);
    // The read ran without the lock, so claim never waits for the database; it may have been
    // dropped meanwhile, so the flag is checked again.
    std::lock_guard lock(mutex_);
    if (text.ok() && !dropped_) text_ = std::move(text).value();
  });
}

bool LibraryReadAhead::claim(std::string_view command) {
  std::lock_guard lock(mutex_);
  if (claimed_) return false;
  claimed_ = true;
  if (command == "load_persisted_state") return true;
  dropped_ = true;
  text_.reset();
  return false;
}

std::optional<std::string> LibraryReadAhead::take() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> text = std::move(text_);
  text_.reset();
  dropped_ = true;
  return text;
}

void LibraryReadAhead::drop() {
  std::lock_guard lock(mutex_);
  dropped_ = true;
  text_.reset();
}

}  // namespace kavri::app
