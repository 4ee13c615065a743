// The one place that finds the real WebKitGTK bridge. Outside the application (a plain browser, the
// test runner) there is none and the page runs with its outside-the-shell behaviours.
import type { ShellApi } from "./api";
import { hasWebkitBridge, invokeRaw, listenRaw } from "./webkitBridge";
import { createWebkitShell } from "./webkitShell";

export function createShell(): ShellApi | null {
  return hasWebkitBridge() ? createWebkitShell({ invokeRaw, listenRaw }) : null;
}
