// The one place that finds the real WebKitGTK bridge. Outside the application (a plain browser, the
// test runner) there is none and the page runs with its outside-the-shell behaviours.
import type { ShellApi } from "../shell/api";
import { hasWebkitBridge, invokeRaw, listenRaw } from "../shell/webkitBridge";
import { createWebkitShell } from "../shell/webkitShell";

export function createShell(): ShellApi | null {
  return hasWebkitBridge() ? createWebkitShell({ invokeRaw, listenRaw }) : null;
}
