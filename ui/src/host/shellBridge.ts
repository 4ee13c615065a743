// The one place that finds the real WebKitGTK bridge. Outside the application (a plain browser, the
// test runner) there is none and the page runs with its outside-the-shell behaviours.
import type { ShellApi } from "./api";
import { HostEvents, hasWebkitBridge, invokeRaw } from "./webkitBridge";
import { createWebkitShell } from "./webkitShell";

export function createShell(): ShellApi | null {
  if (!hasWebkitBridge()) return null;
  // The page's one table of the host's events, made with the shell that listens to it. The host
  // calls window.__kavriEvent for each event; before this a host event finds no page to reach.
  const events = new HostEvents();
  window.__kavriEvent = events.deliver;
  return createWebkitShell({ invokeRaw, listenRaw: (event, handler) => events.listen(event, handler) });
}
