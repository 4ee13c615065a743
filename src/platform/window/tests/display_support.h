// Shared by the checks that run on a real X display.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace kavri::platform::testing {

// Turns the main loop until CONDITION holds; false when it never does (a generous bound that
// only turns a hang into a failure).
inline bool spin_until(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

inline void spin_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }
};

}  // namespace kavri::platform::testing
