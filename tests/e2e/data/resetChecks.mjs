// End-to-end checks of the full reset in the real application (a test build): a seeded library is
// moved to a folder of its own, so that the host knows two database files; the reset's
// confirmation lists them and opens only to "_kavri"; the reset deletes them, the window's saved
// geometry and the remembered look, and the page comes back on the starter catalog over an empty
// library in the default folder.
//
//   node resetChecks.mjs --app BUILD/kavri --out BUILD/e2e/data   (on an X display with a window manager)
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DATABASE_FILE, appAndOutFolder, checkReport, removeFolder, sessionEnded, startDriver } from "../page/webdriver.mjs";
import { clickText, databaseOf, exitCode, newHome, open, openDataDialog, query, seedTheLibrary } from "./dataSession.mjs";

const { app, out } = appAndOutFolder("resetChecks.mjs");
const { check, finish } = checkReport();

const user = newHome("kavri-reset-", app);
const movedFolder = join(user.home, "chosen", "library");
mkdirSync(movedFolder, { recursive: true });
const movedDatabase = join(movedFolder, DATABASE_FILE);
const defaultDatabase = databaseOf(user.env);
const windowState = join(user.env.XDG_STATE_HOME, "ru.kavri.app", "window-state-v1.json");
const BOOTSTRAP_KEY = "kavri:v3:visual-bootstrap";

const resetDialogText = (session) => session.execute("return document.querySelector('.reset-dialog')?.textContent ?? ''");
const confirmEnabled = (session) =>
  session.execute(
    `const button = [...document.querySelectorAll('.reset-dialog button')].find((node) => node.textContent.includes('УДАЛИТЬ ВСЁ И ПЕРЕЗАПУСТИТЬ'));
     return button ? !button.disabled : null;`,
  );

/** Replaces what the confirmation's field holds with TEXT, typed key by key. */
async function typeConfirmation(session, text) {
  await session.execute(
    `const field = document.querySelector('.reset-dialog input');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '');
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
  );
  if (text !== "") await session.keys(".reset-dialog input", text);
}

/** Opens the list of files, and waits until the page has painted it for the screenshot. */
async function showFileList(session) {
  await session.click(".reset-scope summary");
  await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

/** Ends the run through the caption's close button (pressed in the page: the close is not what these checks are about). */
async function closeApplication(session) {
  await session.execute("document.querySelector('.caption-close').click()");
}

async function openResetDialog(session) {
  await openDataDialog(session);
  await clickText(session, ".reset-section .dialog-button", "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ");
  await session.waitFor("document.querySelector('.reset-dialog') && !document.querySelector('.reset-scope-loading')", "the list of database files");
}

// First run: seed the library, make the look dark, move the database to a folder of its own, and
// close, which saves the window's geometry.
async function seedMoveAndClose(driver) {
  const session = await open(driver, user);
  try {
    const seeded = await seedTheLibrary(session);
    if (seeded !== "1null") throw new Error(`save_persisted_state: ${seeded}`);
    await session.click(".theme-switch");
    await session.waitFor(`JSON.parse(localStorage.getItem('${BOOTSTRAP_KEY}') ?? '{}').theme === 'dark'`, "the dark look remembered");
    const moved = await session.command("relocate_database", { directory: movedFolder });
    check("the seeded database moves to a folder of its own", moved.location.path === movedDatabase, JSON.stringify(moved.location));
    await closeApplication(session);
    check("the first run ends", await sessionEnded(session), "");
    check("and exits with code 0", (await exitCode(user)) === 0, "");
    check("the window's geometry was saved on closing", existsSync(windowState), windowState);
  } finally {
    await session.close();
  }
}

// Second run: the confirmation, then the reset and the page that comes back.
async function resetEverything(driver) {
  const session = await open(driver, user);
  try {
    const feeds = await session.execute("return document.querySelectorAll('.feed-row').length");
    check("the second run opens the moved library", feeds === 3, `${feeds} sources`);

    await openResetDialog(session);
    const listed = await session.execute("return [...document.querySelectorAll('.reset-scope code')].map((node) => node.textContent)");
    check(
      "the confirmation lists the files of both known databases",
      [defaultDatabase, `${defaultDatabase}-wal`, movedDatabase, `${movedDatabase}-wal`].every((file) => listed.includes(file)),
      listed.join(", "),
    );
    const text = await resetDialogText(session);
    check(
      "the confirmation counts what goes and says what stays",
      text.includes("3источников") && text.includes("4публикаций") && text.includes("1избранное") && text.includes("Файлы резервных копий и OPML"),
      text,
    );
    for (const typed of ["_KAVRI", "_kavri ", "kavri"]) {
      await typeConfirmation(session, typed);
      check(`typed ${JSON.stringify(typed)}, the reset stays closed`, (await confirmEnabled(session)) === false, "");
    }
    await typeConfirmation(session, "_kavri");
    check('typed "_kavri", the reset opens', (await confirmEnabled(session)) === true, "");
    await showFileList(session);
    writeFileSync(join(out, "reset-dialog-dark.png"), await session.screenshot());

    await session.execute("window.__beforeReset = true");
    await clickText(session, ".reset-dialog button", "УДАЛИТЬ ВСЁ И ПЕРЕЗАПУСТИТЬ");
    const reloaded = await session
      .waitFor("!window.__beforeReset && document.querySelector('main.desktop') !== null", "the page loaded again", 30_000)
      .then(() => true)
      .catch(() => false);
    check("the reset loads the page again", reloaded, "");
    const catalog = await session
      .waitFor("document.querySelector('.starter-dialog') !== null", "the starter catalog", 15_000)
      .then(() => true)
      .catch(() => false);
    check("the page comes back on the starter catalog", catalog, "");
    writeFileSync(join(out, "reset-after.png"), await session.screenshot());

    const shownFeeds = await session.execute("return document.querySelectorAll('.feed-row').length");
    check("the library shown is empty", shownFeeds === 0, `${shownFeeds} sources`);
    check(
      "the moved database is gone with its side files",
      [movedDatabase, `${movedDatabase}-wal`, `${movedDatabase}-shm`].every((file) => !existsSync(file)),
      "",
    );
    const location = await session.command("get_database_location");
    check("the database is back in the default folder", location.isDefault === true && location.path === defaultDatabase, JSON.stringify(location));
    const stored = query(user.env, "SELECT COUNT(*) AS n FROM feeds UNION ALL SELECT COUNT(*) FROM articles").map((row) => row.n);
    check("the default folder holds a new, empty library", stored.join() === "0,0", stored.join());
    check("the window's saved geometry is gone", !existsSync(windowState), "");
    const look = await session.execute(
      "return [document.documentElement.getAttribute('data-theme'), matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light']",
    );
    check("the look starts from the system's theme again, not the remembered dark one", look[0] === look[1], look.join(" vs "));

    // In the light look of the new library, the confirmation lists the one database left.
    await session.closeStarterCatalog();
    await openResetDialog(session);
    const left = await session.execute("return [...document.querySelectorAll('.reset-scope code')].map((node) => node.textContent)");
    check("after the reset the host knows only the default database", left.every((file) => file.startsWith(defaultDatabase)) && left.length > 0, left.join(", "));
    await showFileList(session);
    writeFileSync(join(out, `reset-dialog-${look[0]}.png`), await session.screenshot());
    await clickText(session, ".reset-dialog button", "ОТМЕНА");
    await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");
    await closeApplication(session);
    check("the run after the reset ends", await sessionEnded(session), "");
    check("and exits with code 0", (await exitCode(user)) === 0, "");
  } finally {
    await session.close();
  }
}

const driver = await startDriver(user.env);
try {
  await seedMoveAndClose(driver);
  await resetEverything(driver);
} catch (error) {
  check("the reset checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
} finally {
  await driver.stop();
}
removeFolder(user.home);
finish();
