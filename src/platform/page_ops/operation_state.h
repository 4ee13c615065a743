// What the page operations keep between calls, apart from the public target.
#pragma once

#include <utility>
#include <vector>

#include "platform/page_ops/pointer_tracking.h"

typedef struct _GtkCssProvider GtkCssProvider;

namespace kavri::platform::detail {

struct PageOperationState {
  PointerTracking pointer;
  // The window's background colour, as a style of the window alone.
  GtkCssProvider* window_style = nullptr;
  // Handlers on the window and the view, disconnected when the target goes first.
  std::vector<std::pair<void*, unsigned long>> handlers;
  bool installed = false;

  PageOperationState() = default;
  PageOperationState(const PageOperationState&) = delete;
  PageOperationState& operator=(const PageOperationState&) = delete;
  ~PageOperationState();
};

}  // namespace kavri::platform::detail
