#include "base/huge_pages.h"

#include <unistd.h>

#include <cstdlib>

namespace kavri {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePageHeap = "glibc.malloc.hugetlb=1";
// Set only in the process started again, so that it knows to remove the tunable from its
// environment; the value is never read.
constexpr const char* kStartedAgain = "KAVRI_HUGE_PAGE_HEAP";

bool sanitizer_allocator() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace

void start_with_huge_page_heap(char** argv) noexcept {
  if (sanitizer_allocator()) return;
  if (std::getenv(kStartedAgain) != nullptr) {
    ::unsetenv(kStartedAgain);
    ::unsetenv(kTunables);
    return;
  }
  if (std::getenv(kTunables) != nullptr) return;
  if (::setenv(kTunables, kHugePageHeap, 1) != 0) return;
  if (::setenv(kStartedAgain, "1", 1) == 0) ::execv("/proc/self/exe", argv);
  // The new start failed: go on with the usual heap and the environment as it was.
  ::unsetenv(kStartedAgain);
  ::unsetenv(kTunables);
}

}  // namespace kavri
