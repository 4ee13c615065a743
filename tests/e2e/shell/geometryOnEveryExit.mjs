// End-to-end check that the window's place survives a quick way out: the window is moved and
// resized (or maximised) and the application is left at once, well within the time the
// window-state worker waits before it writes, through each of the page's ways out: the caption's
// close button, File › Exit and Alt+F4. The next start shows the window where it was left.
//
//   node geometryOnEveryExit.mjs --app BUILD/kavri   (on an X display with a window manager)
import {
  appFromArguments,
  checkReport,
  openDesktop,
  removeFolder,
  sessionEndedAndClosed,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";
import {
  readWindowState,
  sameRect as same,
  waitForWindowState,
  windowStateFile,
} from "../page/windowState.mjs";

const app = appFromArguments("geometryOnEveryExit.mjs");
const { home, env } = userFolders("kavri-quick-exit-");
const stateFile = windowStateFile(home);
const { check, finish } = checkReport();
const ALT = "\uE00A";
const F4 = "\uE034";

const ways = {
  "the close button": (session) =>
    session.execute("document.querySelector('.caption-close').click()"),
  "File › Exit": (session) =>
    session.execute(`
      document.querySelector('.menu-title').click();
      const exit = [...document.querySelectorAll('.menu-entry')].find((entry) =>
        ['Выход', 'Exit'].includes(entry.querySelector('.menu-label')?.textContent));
      if (!exit) throw new Error('no Exit entry in the File menu');
      exit.click();`),
  "Alt+F4": (session) =>
    session.call("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: ALT },
            { type: "keyDown", value: F4 },
            { type: "keyUp", value: F4 },
            { type: "keyUp", value: ALT },
          ],
        },
      ],
    }),
};

const waitForRecorded = (test, what) =>
  waitForWindowState(stateFile, test, what);

// Generous bounds: this checks where the window comes back, not how fast.
const open = (driver) =>
  openDesktop(driver, app, { bootMs: 120_000, shownMs: 60_000 });

// True once the application has ended (its session answers no more).
const ended = (session) => sessionEndedAndClosed(session, 15_000);

const readState = () => readWindowState(stateFile);

// Makes a change with CHANGE(attempt), then leaves through WAY at once, while the worker's save
// of the change still waits for its quiet time (the file does not show it yet). A machine so
// slow that the save was written first gets the change made anew, a little differently, twice.
async function changeThenLeave(session, way, change, recorded) {
  for (let attempt = 0; ; ++attempt) {
    const changed = await change(attempt);
    const pending = !recorded(readState(), changed);
    if (pending || attempt === 2) {
      if (!pending)
        console.log(
          `NOTE ${way}: the save was written before the way out began`,
        );
      const left = Date.now();
      // The application may end before the driver answers the click or lets go of the keys, and
      // the driver then reports them as failed: whether it ended is what the check looks at.
      await ways[way](session).catch(() => {});
      check(
        `${way}: the application ends`,
        await ended(session),
        `${Date.now() - left} ms`,
      );
      return changed;
    }
  }
}

const places = [
  ["the close button", { x: 120, y: 70, width: 1040, height: 700 }],
  ["File › Exit", { x: 260, y: 140, width: 1180, height: 760 }],
  ["Alt+F4", { x: 90, y: 110, width: 980, height: 680 }],
];

const driver = await startDriver(env);
try {
  let expected = null;
  for (const [way, place] of places) {
    const session = await open(driver);
    if (expected) {
      const rect = await session.windowRect();
      check(
        `the start after leaving through ${expected.way} shows the window where it was left`,
        same(rect, expected.place),
        JSON.stringify(rect),
      );
    }
    const left = await changeThenLeave(
      session,
      way,
      async (attempt) => {
        const target = { ...place, x: place.x + 10 * attempt };
        await session.setWindowRect(target);
        return target;
      },
      (state, target) =>
        state !== null &&
        same(state.normal, target) &&
        state.mode === "windowed",
    );
    expected = { way, place: left };
  }

  // Maximised, then left at once through each way in turn: the next start is maximised again.
  for (const way of Object.keys(ways)) {
    const session = await open(driver);
    const screen = await session.execute(
      "return [screen.width, screen.height]",
    );
    const rect = await session.windowRect();
    if (way === "the close button") {
      check(
        `the start after leaving through ${expected.way} shows the window where it was left`,
        same(rect, expected.place),
        JSON.stringify(rect),
      );
    } else {
      check(
        `the start after leaving maximised shows a maximised window`,
        rect.width >= screen[0] - 2,
        JSON.stringify(rect),
      );
    }
    await changeThenLeave(
      session,
      way,
      async () => {
        // From the normal rectangle, so that each way out meets a maximising of its own.
        if ((await session.windowRect()).width >= screen[0] - 2) {
          await session.click(".caption-buttons button:nth-child(2)");
          await session.waitForRect(
            (r) => r.width < screen[0] - 2,
            "the restored window",
          );
          await waitForRecorded(
            (state) => state !== null && state.mode === "windowed",
            "the restored mode recorded",
          );
        }
        await session.click(".caption-buttons button:nth-child(2)");
        await session.waitForRect(
          (r) => r.width >= screen[0] - 2,
          "the maximised window",
        );
        // The window manager's new size can reach the program before its maximised state does;
        // the user leaves a window the program shows as maximised.
        await session.waitForHostAnswer("plugin:window|is_maximized", "1true", "the program to see the window maximised");
        return null;
      },
      (state) => state !== null && state.mode === "maximized",
    );
  }
  const session = await open(driver);
  const screen = await session.execute("return [screen.width, screen.height]");
  const rect = await session.windowRect();
  check(
    "the start after leaving maximised through Alt+F4 shows a maximised window",
    rect.width >= screen[0] - 2,
    JSON.stringify(rect),
  );
  await session.click(".caption-buttons button:nth-child(2)");
  const normal = await session.waitForRect(
    (r) => r.width < screen[0] - 2,
    "the restored window",
  );
  check(
    "leaving maximised gives back the rectangle of the last move",
    same(normal, expected.place),
    JSON.stringify(normal),
  );
  await session.close();
} catch (error) {
  check("quick-exit geometry checks ran to the end", false, String(error));
} finally {
  driver.stop();
  removeFolder(home);
}
finish();
