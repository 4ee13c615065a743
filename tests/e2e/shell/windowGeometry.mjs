// End-to-end check of the remembered window geometry in the real application: moved and resized
// through WebDriver, closed through the page's close flow, started again at the same place and
// size; a maximised window comes back maximised; after clear_window_state the window starts
// centred at its default size again.
//
//   node windowGeometry.mjs --app BUILD/kavri   (on an X display with a window manager)
import { existsSync } from "node:fs";
import {
  appFromArguments,
  checkReport,
  openDesktop,
  removeFolder,
  sessionEndedAndClosed,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";
import { sameRect as same, waitForWindowState, windowStateFile } from "../page/windowState.mjs";

const app = appFromArguments("windowGeometry.mjs");
const { home, env } = userFolders("kavri-geometry-");
const stateFile = windowStateFile(home);

const { check, finish } = checkReport();

const open = (driver) => openDesktop(driver, app);

const waitForState = (test, what) => waitForWindowState(stateFile, test, what, 5000);

// Closes through the page's own close flow (the caption's close button) and waits for the end.
// The button is pressed from the page: a WebDriver click right after the window was maximised
// at times fails inside the driver before it reaches the page.
async function closeThroughPage(session) {
  await session.execute("document.querySelector('.caption-close').click()");
  return sessionEndedAndClosed(session);
}

const invokeHost = `
  const done = arguments[arguments.length - 1];
  window.webkit.messageHandlers.kavri
    .postMessage(JSON.stringify({ cmd: arguments[0], args: {} }))
    .then((reply) => done(String(reply)), (error) => done("0" + String(error)));
`;

const placed = { x: 150, y: 90, width: 1100, height: 720 };

async function movedAndResized(driver) {
  const session = await open(driver);
  await session.setWindowRect(placed);
  const rect = await session.waitForRect((r) => same(r, placed), "the moved and resized window");
  check("WebDriver moves and resizes the window", same(rect, placed), JSON.stringify(rect));
  const saved = await waitForState((s) => same(s.normal, placed), "the recorded geometry");
  check("the moved window is recorded", saved.mode === "windowed", JSON.stringify(saved));
  check("the page's close flow ends the application", await closeThroughPage(session));
}

async function restoredThenMaximised(driver) {
  const session = await open(driver);
  const rect = await session.windowRect();
  check("a restart brings the window back at the saved place and size", same(rect, placed), JSON.stringify(rect));
  await session.click(".caption-buttons button:nth-child(2)");
  const screen = await session.execute("return [screen.width, screen.height]");
  await session.waitForRect((r) => r.width >= screen[0] - 2, "the maximised window");
  await session.waitFor(`innerWidth >= ${screen[0] - 2}`, "the page laid out in the maximised window");
  const saved = await waitForState((s) => s.mode === "maximized", "the maximised mode recorded");
  check("maximising keeps the normal rectangle", same(saved.normal, placed), JSON.stringify(saved));
  check("the page's close flow ends the maximised application", await closeThroughPage(session));
}

async function maximisedThenCleared(driver) {
  const session = await open(driver);
  const screen = await session.execute("return [screen.width, screen.height]");
  const rect = await session.waitForRect((r) => r.width >= screen[0] - 2, "the window maximised again");
  check("a maximised window comes back maximised", rect.width >= screen[0] - 2, JSON.stringify(rect));
  await session.click(".caption-buttons button:nth-child(2)");
  const normal = await session.waitForRect((r) => r.width < screen[0] - 2, "the restored window");
  check("leaving maximised gives back the saved rectangle", same(normal, placed), JSON.stringify(normal));
  const cleared = await session.executeAsync(invokeHost, "clear_window_state");
  check("clear_window_state answers null", cleared === "1null", cleared);
  check("clear_window_state deletes the file", !existsSync(stateFile));
  check("the page's close flow ends the application after a clear", await closeThroughPage(session));
  check("closing after a clear leaves no file", !existsSync(stateFile));
}

async function defaultAgain(driver) {
  const session = await open(driver);
  const screen = await session.execute("return [screen.width, screen.height]");
  const rect = await session.windowRect();
  const centred = {
    x: Math.floor((screen[0] - 1380) / 2),
    y: Math.floor((screen[1] - 860) / 2),
    width: 1380,
    height: 860,
  };
  check("after a clear the window starts centred at the default size", same(rect, centred), JSON.stringify(rect));
  await session.close();
}

const driver = await startDriver(env);
try {
  await movedAndResized(driver);
  await restoredThenMaximised(driver);
  await maximisedThenCleared(driver);
  await defaultAgain(driver);
} catch (error) {
  check("window geometry checks ran to the end", false, String(error));
} finally {
  driver.stop();
  removeFolder(home);
}
finish();
