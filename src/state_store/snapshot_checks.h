// The checks a whole snapshot must pass before save_persisted_state replaces the stored library
// with it: non-empty unique ids, non-empty names and times, folder positions and case-blind
// unique folder names, references from feeds to folders and from articles to feeds (earlier in
// the snapshot's order of passes), and the allowed theme, locale, feed density, text scale,
// refresh interval and font choice. The messages are short English texts; the first failing
// check is the only one reported. Each list is passed once with id sets sized beforehand.
#pragma once

#include <string_view>

#include "base/result.h"
#include "state_store/id_set.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

Status validate_state_snapshot(const PersistedState& state);

// Fails with "{label} must not be empty" when VALUE is blank (nothing left after trimming the
// Unicode White_Space characters), else adds the untrimmed value to IDS and fails with
// "duplicate {label}: {value}" when it was there already. The views point into the snapshot.
Status require_unique_nonempty(IdSet& ids, std::string_view label, std::string_view value);

}  // namespace kavri::store
