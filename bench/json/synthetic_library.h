// A synthetic library of the size KAVRI must handle: folders, feeds and articles with texts of
// realistic lengths (some Cyrillic, some escapes), LARGE_BODIES articles carrying 20 KB bodies.
// Every part grows with its count, so a library ten times larger is ten times the text.
#pragma once

#include <cstddef>

#include "state_store/records_snapshot.h"

namespace kavri::bench {

kavri::store::PersistedState synthetic_library(std::size_t feeds, std::size_t articles,
                                               std::size_t large_bodies);

}  // namespace kavri::bench
