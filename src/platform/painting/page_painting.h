// How WebKit paints this program's pages. WebKit rasterises with its GPU backend wherever it can
// make a GL context, and on a system whose only graphics device is the software rasteriser
// (Mesa's llvmpipe: a virtual machine, a remote session, a machine without a driver) that means
// emulating a GPU on the processor, which costs more than painting on the processor directly: on
// such a machine a start with a library of 20,000 articles drew its window 3-14 % later and took
// up to a sixth more processor time, and a first start with an empty one a third more. There the
// program asks WebKit to paint on the processor, through WebKit's own variable for it, before any
// web process is started (each inherits it); where a hardware device is present, or the user has
// set the variable, WebKit's choice stands.
#pragma once

namespace kavri::platform {

// What the system's EGL reports of its graphics devices.
enum class GraphicsDevices {
  kUnknown,       // no device enumeration, or it failed
  kSoftwareOnly,  // every device it lists is a software rasteriser
  kHardware,      // at least one device is not
};

// The EGL devices of this system, without opening a display or loading a driver.
GraphicsDevices probe_graphics_devices();

// Whether the pages are to be painted on the processor: only on software-only devices, and only
// when the environment has not already told WebKit how to paint.
bool paints_pages_on_processor(GraphicsDevices devices, bool chosen_in_environment);

// The environment variable WebKit reads for processor painting.
inline constexpr const char* kProcessorPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Probes the devices and sets WebKit's variable when paints_pages_on_processor says so. Call it
// before any thread starts and before the first web context is made.
void choose_page_painting();

}  // namespace kavri::platform
