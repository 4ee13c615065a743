// The hiding script registered with the article browser when ad blocking is on: one style sheet
// that hides every element matching the built-in advertising selectors and those the engine
// holds for the page, installed at once and again whenever the page removes it.
#pragma once

#include <string>
#include <string_view>

#include "content_blocker/filter_engine.h"

namespace kavri::content_blocker {

inline constexpr size_t kMaxEngineSelectors = 5000;

std::string cosmetic_filter_script(const FilterEngine& engine, std::string_view page_url);

}  // namespace kavri::content_blocker
