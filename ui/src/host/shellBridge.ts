// The one place that finds the real WebKitGTK bridge. Outside the application (a plain browser, the
// test runner) there is none and the page runs with its outside-the-shell behaviours.
import type { ShellApi } from "./api";
import { HostEvents, hasWebkitBridge, invokeRaw } from "./webkitBridge";
import type { RepliesAhead } from "./webkitBridge";
import { createWebkitShell } from "./webkitShell";

/** The shell, which takes the replies the page's entry asked for AHEAD before its services existed. */
export function createShell(ahead?: RepliesAhead): ShellApi | null {
  if (!hasWebkitBridge()) return null;
  // The page's one table of the host's events, made with the shell that listens to it. The host
  // calls window.__kavriEvent for each event; before this a host event finds no page to reach.
  const events = new HostEvents();
  window.__kavriEvent = events.deliver;
  return createWebkitShell({
    invokeRaw: (command, args) => invokeRaw(command, args, ahead),
    listenRaw: (event, handler) => events.listen(event, handler),
  });
}
