/*
 * Asks EGL which graphics devices the system has and, when every one listed is a software
 * rasteriser, sets the variable that moves page painting to the processor. choose_page_painting
 * looks at the environment first, so a variable already present, whatever its value, ends the work
 * before EGL is touched. A probe that fails at some step answers kUnknown, which the decision
 * treats like hardware: nothing is set.
 */
#include "platform/painting/page_painting.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavri::platform {
namespace {

// The extension Mesa gives its software rasteriser's device (and no other).
constexpr const char* kSoftwareDeviceExtension = "EGL_MESA_device_software";

// A bare strstr would also hit inside a longer name, so a match counts only with a space or an end
// of the list on both sides; after a rejected hit the search goes on behind it.
bool lists_extension(const char* extensions, const char* wanted) {
  if (extensions == nullptr) return false;
  const std::size_t length = std::strlen(wanted);
  for (const char* at = extensions; (at = std::strstr(at, wanted)) != nullptr; at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

GraphicsDevices probe_graphics_devices() {
  // Device enumeration is a client extension: it needs no display, and lists devices without
  // loading their drivers.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!lists_extension(client, "EGL_EXT_device_enumeration") &&
      !lists_extension(client, "EGL_EXT_device_base")) {
    return GraphicsDevices::kUnknown;
  }
  auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_device_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_devices == nullptr || query_device_string == nullptr) return GraphicsDevices::kUnknown;
  EGLint count = 0;
  if (query_devices(0, nullptr, &count) != EGL_TRUE || count <= 0) return GraphicsDevices::kUnknown;
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  // This count may be lower than the first one; the resize below then drops the unfilled entries,
  // which would otherwise be queried as devices.
  if (query_devices(count, devices.data(), &count) != EGL_TRUE || count <= 0) {
    return GraphicsDevices::kUnknown;
  }
  devices.resize(static_cast<std::size_t>(count));
  for (EGLDeviceEXT device : devices) {
    // A device whose extension string is null counts as hardware too, which leaves WebKit's choice
    // alone.
    if (!lists_extension(query_device_string(device, EGL_EXTENSIONS), kSoftwareDeviceExtension)) {
      return GraphicsDevices::kHardware;
    }
  }
  return GraphicsDevices::kSoftwareOnly;
}

bool paints_pages_on_processor(GraphicsDevices devices, bool chosen_in_environment) {
  return !chosen_in_environment && devices == GraphicsDevices::kSoftwareOnly;
}

void choose_page_painting() {
  const bool chosen = std::getenv(kProcessorPaintingVariable) != nullptr;
  if (chosen) return;
  if (paints_pages_on_processor(probe_graphics_devices(), chosen)) {
    setenv(kProcessorPaintingVariable, "1", 0);
  }
}

}  // namespace kavri::platform
