// What the window-geometry checks share: the window-state file of a test home, read as the
// program left it and waited for, and the comparison of two window rectangles.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep } from "./webdriver.mjs";

export function windowStateFile(home) {
  return join(home, "state", "ru.kavri.app", "window-state-v1.json");
}

/** The recorded geometry, or null while there is no readable file. */
export function readWindowState(file) {
  try {
    return JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return null;
  }
}

/** Waits until a recorded geometry passes TEST; answers it. */
export async function waitForWindowState(file, test, what, timeoutMs = 10_000) {
  const started = Date.now();
  for (;;) {
    const state = readWindowState(file);
    if (state && test(state)) return state;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
    await sleep(50);
  }
}

export const sameRect = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
