// End-to-end checks of the settings dialog in the real application (a test build): every switch,
// the interval and the font turned away from their defaults, the program left through the
// caption's close button and started again, each choice still there (in the database and in the
// dialog), then all of them turned back and kept over a second restart; the keyboard switch
// really turning the shortcuts off; the working database moved to a folder of the check's own
// (after a backup into the chosen backup folder) and back to the default one, each move reloading
// the page with its notice once. The folder choosers are answered through the test build's door
// (kavri_test_answer_file_dialogs). Screenshots of every section, light and dark, wide and narrow.
//
//   node settingsChecks.mjs --app BUILD/kavri --out BUILD/e2e/settings   (on an X display)
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  DATABASE_FILE,
  appAndOutFolder,
  checkReport,
  clickText,
  dataFolder,
  readSettings,
  removeFolder,
  sessionEnded,
  sleep,
  startDriver,
} from "../page/webdriver.mjs";
import { answerDialogs, exitCode, newHome, open as openSession } from "../data/dataSession.mjs";
import { dialogButtonsAndToasts } from "../page/dialogLayout.mjs";

const { app, out } = appAndOutFolder("settingsChecks.mjs");
const { check, finish } = checkReport();
// A home of the checks' own, with the record of each run's exit code, as the data suite keeps.
const user = newHome("kavri-settings-", app);
const { home, env } = user;
const defaultFolder = dataFolder(env);
const movedFolder = join(home, "elsewhere", "library");
const backupFolder = join(home, "backups");
for (const folder of [movedFolder, backupFolder]) mkdirSync(folder, { recursive: true });

// Every switch of the dialog, by its setting, with the database key it is stored under.
const SWITCHES = {
  rememberSourceViewModes: "remember_source_view_modes",
  refreshFeedsOnStartup: "refresh_feeds_on_startup",
  periodicRefreshEnabled: "periodic_refresh_enabled",
  groupSimilar: "group_similar",
  adBlockEnabled: "ad_block_enabled",
  darkenWebsites: "darken_websites",
  hotkeysEnabled: "hotkeys_enabled",
};
const SECTIONS = ["viewing", "feed", "site", "interface", "storage", "controls"];
const MOVED_NOTICE = "Локальная база перенесена и проверена. Предыдущий файл сохранён для отката.";

const open = (driver) => openSession(driver, user);

/** Leaves through the caption's close button, so that the close flow writes the last changes. */
async function leave(session, what) {
  try {
    await session.click(".caption-close");
  } catch {
    // The program may end before the driver has answered the click.
  }
  check(`${what}: the caption's close ends the application`, await sessionEnded(session, 15_000), "");
  const code = await exitCode(user);
  check(`${what}: the application exits with code 0`, code === 0, `${code}`);
  await session.close();
}

async function openSettings(session) {
  await clickText(session, ".menu-bar > button.menu-title", "Настройки");
  // The dialog takes the focus on the frame after it opens, which may scroll its body to the top.
  await session.waitFor("document.querySelector('.settings-dialog')?.contains(document.activeElement)", "the settings dialog with the focus");
}

/** Closes with the caption's ×: a notice in the window's corner may lie over the footer's button. */
async function closeSettings(session, how = "caption") {
  if (how === "done") await clickText(session, ".settings-footer .dialog-button", "ГОТОВО");
  else await session.click(".settings-dialog .dialog-close");
  await session.waitFor("!document.querySelector('.settings-dialog')", "the settings dialog to close");
}

/** What the dialog shows: each switch's state, the interval, the font and the font's name. */
function shownChoices(session) {
  return session.execute(`
    const dialog = document.querySelector('.settings-dialog');
    const switches = Object.fromEntries([...dialog.querySelectorAll('.settings-switch')].map((node) => [node.dataset.setting, node.querySelector('input').checked]));
    return {
      switches,
      interval: dialog.querySelector('.settings-interval').value,
      font: dialog.querySelector('.settings-font').value,
      fontName: dialog.querySelector('.settings-font-name')?.value ?? null,
    };`);
}

/** Sets a selection list's value as a choice by the user would, through the change event. */
async function choose(session, selector, value) {
  await session.execute(
    `const select = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, arguments[1]);
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    selector,
    value,
  );
}

async function toggle(session, setting) {
  await session.click(`.settings-switch[data-setting="${setting}"] input`);
}

async function ctrlK(session) {
  const control = "\uE009";
  await session.call("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: control },
          { type: "keyDown", value: "k" },
          { type: "keyUp", value: "k" },
          { type: "keyUp", value: control },
        ],
      },
    ],
  });
  await session.call("DELETE", "/actions");
}

function database(folder) {
  return join(folder, DATABASE_FILE);
}

/** The page's toast texts seen while polling through a reload; navigation errors are waited out. */
async function waitForNotice(session, text, timeoutMs = 30_000) {
  const started = Date.now();
  while (Date.now() - started < timeoutMs) {
    try {
      const shown = await session.execute(
        "return [...document.querySelectorAll('.toast')].map((toast) => toast.textContent).join('\\n')",
      );
      if (shown.includes(text)) return true;
    } catch {
      // The old document is going away.
    }
    await sleep(40);
  }
  return false;
}

/** Waits for two frames, so that a scroll has reached the screen before a screenshot. */
function paintedFrames(session) {
  return session.executeAsync(
    "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));",
  );
}

/** Polls a page expression across a reload, while the old document may refuse the script. */
async function waitThroughReload(session, expression, what, timeoutMs = 30_000) {
  const started = Date.now();
  while (Date.now() - started < timeoutMs) {
    try {
      if (await session.execute(`return !!(${expression});`)) return;
    } catch {
      // The old document is going away.
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function screenshots(session) {
  const lifted = await session.post("kavri_test_lift_minimum_size");
  if (lifted !== "1null") check("the window's minimum size can be lifted for the narrow screenshots", false, lifted);
  for (const theme of ["light", "dark"]) {
    const current = await session.execute("return document.documentElement.getAttribute('data-theme')");
    if (current !== theme) await session.click(".theme-switch");
    for (const width of [1380, 520]) {
      await session.setWindowRect({ width, height: 860 });
      await session.waitFor(`innerWidth === ${width}`, `the page ${width} px wide`);
      await openSettings(session);
      const overflow = await session.execute(
        "const dialog = document.querySelector('.settings-dialog').getBoundingClientRect(); return dialog.left >= 0 && dialog.right <= innerWidth && dialog.bottom <= innerHeight;",
      );
      check(`the dialog fits the window, ${width} px wide, ${theme}`, overflow === true, "");
      for (const section of SECTIONS) {
        await session.execute(`document.querySelector('.settings-${section}').scrollIntoView({ block: 'start' })`);
        await paintedFrames(session);
        writeFileSync(join(out, `settings-${width}-${theme}-${section}.png`), await session.screenshot());
      }
      await closeSettings(session);
    }
  }
  await session.setWindowRect({ width: 1380, height: 860 });
  await session.waitFor("innerWidth === 1380", "the wide window again");
}

const BACKUP_NOW_NOTICE = "Резервная копия в выбранной папке создана.";

/** The shown theme made THEME through the caption's switch. */
async function wearTheme(session, theme) {
  const current = await session.execute("return document.documentElement.getAttribute('data-theme')");
  if (current !== theme) await session.click(".theme-switch");
  await session.waitFor(`document.documentElement.getAttribute('data-theme') === '${theme}'`, `the ${theme} theme`);
}

/** Polls the open dialog's layout until a toast reading TEXT is in it; answers that layout. */
async function waitUntilMeasured(session, text, timeoutMs = 30_000) {
  const started = Date.now();
  for (;;) {
    const layout = await dialogButtonsAndToasts(session);
    if (layout.toasts.some((toast) => toast.text.includes(text))) return layout;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for the toast ${text}`);
    await sleep(50);
  }
}

/**
 * A toast raised from the data dialog, wide and narrow, light and dark: measured in the real
 * layout, it covers none of the dialog's buttons and each of them takes the pointer at its
 * centre. Wide, it shows beside the dialog; narrow, where the dialog leaves it no room, it waits
 * and shows once the dialog has closed. Needs the backup folder chosen (the toast comes from
 * "СОЗДАТЬ СЕЙЧАС").
 */
async function toastsBesideTheDataDialog(session) {
  for (const theme of ["light", "dark"]) {
    await wearTheme(session, theme);
    for (const width of [1380, 520]) {
      // The next backup's toast reads as the last one did: that one goes first.
      await session.waitFor("!document.querySelector('.toast')", "the last toast to go", 20_000);
      await session.setWindowRect({ width, height: 860 });
      await session.waitFor(`innerWidth === ${width} && innerHeight === 860`, `the page ${width}×860`);
      await session.click(".menu-root:nth-child(1) .menu-title");
      await clickText(session, ".menu-dropdown .menu-entry", "Данные и хранение");
      await session.waitFor("document.querySelector('.data-dialog')", "the data dialog");
      await session.execute("document.querySelector('.data-dialog .auto-backup-section').scrollIntoView({ block: 'nearest' })");
      await clickText(session, ".auto-backup-section .dialog-button", "СОЗДАТЬ СЕЙЧАС");
      // Measured in the same poll that finds the toast: a plain toast stays only 2.8 s.
      const layout = await waitUntilMeasured(session, BACKUP_NOW_NOTICE);
      const where = `${width}×860, ${theme}`;
      // The screenshot shows the toast as it stays: once its entrance has played, two frames on.
      await session.waitFor(
        "[...document.querySelectorAll('.toast')].every((toast) => toast.getAnimations().every((run) => run.playState !== 'running'))",
        "the toast's entrance to end",
      );
      await paintedFrames(session);
      writeFileSync(join(out, `data-dialog-toast-${width}-${theme}.png`), await session.screenshot());
      check(`${where}: no toast lies over a button of the data dialog`, layout.buttons > 0 && layout.covered.length === 0, JSON.stringify(layout));
      check(`${where}: every button of the data dialog takes the pointer at its centre`, layout.unreachable.length === 0, layout.unreachable.join("; "));
      const notice = layout.toasts.find((toast) => toast.text.includes(BACKUP_NOW_NOTICE));
      if (width === 1380) {
        check(`${where}: the toast shows beside the dialog, clear of it`, notice?.waiting === false && notice.clear, JSON.stringify(layout.toasts));
      } else {
        check(`${where}: with no room beside the dialog the toast waits`, notice?.waiting === true, JSON.stringify(layout.toasts));
      }
      await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");
      await session.waitFor("!document.querySelector('.data-dialog')", "the data dialog to close");
      if (width === 520) {
        const after = await session
          .waitFor(
            `[...document.querySelectorAll('.toast')].find((toast) => toast.textContent.includes(${JSON.stringify(BACKUP_NOW_NOTICE)}) && getComputedStyle(toast).visibility === 'visible')`,
            "the toast in its corner",
          )
          .then(() => true)
          .catch(() => false);
        check(`${where}: the toast that waited shows once the dialog has closed`, after, "");
        writeFileSync(join(out, `data-dialog-toast-${width}-${theme}-closed.png`), await session.screenshot());
      }
    }
  }
  await session.setWindowRect({ width: 1380, height: 860 });
  await session.waitFor("innerWidth === 1380", "the wide window again");
}

/**
 * At 1380×860 a move to a folder that is gone fails, and its error under the database card, far
 * down the dialog's body, is scrolled into view as it appears.
 */
async function failedMoveInView(session) {
  await session.setWindowRect({ width: 1380, height: 860 });
  await session.waitFor("innerWidth === 1380 && innerHeight === 860", "the page 1380×860");
  await openSettings(session);
  await session.execute("document.querySelector('.settings-body').scrollTop = 0");
  await answerDialogs(session, [join(home, "gone")]);
  await clickText(session, ".storage-actions .dialog-button", "ИЗМЕНИТЬ ПАПКУ");
  await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the move question");
  await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ПЕРЕНЕСТИ");
  const text = await session.waitFor("document.querySelector('.storage-error')?.textContent", "the move's error", 30_000);
  check("a move to a folder that is gone says why", text.includes("Выберите существующую локальную папку."), text);
  const inView = await session
    .waitFor(
      `(() => {
        const error = document.querySelector('.storage-error').getBoundingClientRect();
        const body = document.querySelector('.settings-body').getBoundingClientRect();
        return error.height > 0 && error.top >= body.top && error.bottom <= body.bottom && error.bottom <= innerHeight;
      })()`,
      "the error in view",
      5000,
    )
    .then(() => true)
    .catch(async () =>
      session.execute(
        "return JSON.stringify([document.querySelector('.storage-error').getBoundingClientRect(), document.querySelector('.settings-body').getBoundingClientRect()])",
      ),
    );
  check("at 1380×860 the storage error is scrolled into view as it appears", inView === true, `${inView}`);
  await paintedFrames(session);
  writeFileSync(join(out, "settings-storage-error.png"), await session.screenshot());
  check("the failed move left the database where it was", existsSync(database(defaultFolder)) && !existsSync(join(home, "gone")), "");
  await closeSettings(session);
}

// First run: every choice away from its default, then out through the close button.
async function changeEverything(driver) {
  const session = await open(driver);
  try {
    await openSettings(session);
    // The update at start asks for the filter lists; the test build refuses their host's name
    // itself, so that no lookup leaves the machine, and says so where the update's error shows.
    const filterError = await session.waitFor("document.querySelector('.content-filter-error')?.textContent", "the filter update's error");
    check(
      "the filter lists' host is refused by name, never looked up",
      filterError.includes("this build looks up no names: filters.adtidy.org") && !/resolve/i.test(filterError),
      filterError,
    );
    const first = await shownChoices(session);
    check(
      "a fresh library shows every switch on, 30 minutes and PT Mono",
      Object.values(first.switches).every(Boolean) && Object.keys(first.switches).length === 7 && first.interval === "30" && first.font === "pt-mono",
      JSON.stringify(first),
    );
    await session.waitFor(
      "document.querySelector('.storage-path')?.textContent === " + JSON.stringify(defaultFolder),
      "the default folder on the card",
    );
    check("the card names the default folder", (await session.execute("return document.querySelector('.storage-card').textContent")).includes("СТАНДАРТНАЯ ПАПКА"), "");
    await choose(session, ".settings-interval", "120");
    for (const setting of Object.keys(SWITCHES)) await toggle(session, setting);
    await choose(session, ".settings-font", "system");
    await session.waitFor("document.querySelector('.settings-font-name')", "the system font's name field");
    // Emptied the way a user's deletion would (an input event), then typed.
    await session.execute(`const field = document.querySelector('.settings-font-name');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '');
      field.dispatchEvent(new Event('input', { bubbles: true }));`);
    await session.keys(".settings-font-name", "DejaVu Sans Mono");
    const shownFont = await session.execute("return getComputedStyle(document.documentElement).getPropertyValue('--kavri-system-font')");
    check("the typed font name reaches the page at once", shownFont.includes("DejaVu Sans Mono"), shownFont);
    const disabled = await session.execute("return document.querySelector('.settings-interval').disabled");
    check("with the scheduled refresh off the interval is disabled", disabled === true, "");
    await closeSettings(session, "done");

    // The keyboard switch is off: Ctrl+K leaves the search box alone.
    await session.execute("document.activeElement?.blur()");
    await ctrlK(session);
    const searchFocused = await session.execute("return document.activeElement?.classList.contains('search-input') === true");
    check("with the shortcuts off Ctrl+K does not take the search box", searchFocused === false, "");
    writeFileSync(join(out, "settings-shortcuts-off.png"), await session.screenshot());
    await leave(session, "after the changes");
    const stored = readSettings(database(defaultFolder));
    const wrong = Object.values(SWITCHES).filter((key) => stored[key] !== "0");
    check("every switched-off flag is in the database", wrong.length === 0, wrong.map((key) => `${key}=${stored[key]}`).join(", "));
    check(
      "the interval, the font and its name are in the database",
      stored.refresh_interval_minutes === "120" && stored.font_choice === "system" && stored.system_font_family === "DejaVu Sans Mono",
      `${stored.refresh_interval_minutes} ${stored.font_choice} ${stored.system_font_family}`,
    );
  } catch (error) {
    await session.close();
    throw error;
  }
}

// Second run: the choices came back; turned back to their defaults and out again.
async function restoreEverything(driver) {
  const session = await open(driver);
  try {
    await openSettings(session);
    const shown = await shownChoices(session);
    check(
      "after the restart every switch is off, 120 minutes and the system font with its name",
      Object.values(shown.switches).every((on) => on === false) &&
        shown.interval === "120" &&
        shown.font === "system" &&
        shown.fontName === "DejaVu Sans Mono",
      JSON.stringify(shown),
    );
    const font = await session.execute("return document.documentElement.dataset.font");
    check("the interface starts in the chosen font", font === "system", font);
    for (const setting of Object.keys(SWITCHES)) await toggle(session, setting);
    await choose(session, ".settings-interval", "15");
    await choose(session, ".settings-font", "ibm-plex-mono");
    await closeSettings(session);
    await session.execute("document.activeElement?.blur()");
    await ctrlK(session);
    const focused = await session
      .waitFor("document.activeElement?.classList.contains('search-input')", "the search box to take the focus")
      .catch(() => false);
    check("with the shortcuts on again Ctrl+K takes the search box", focused === true, "");
    await leave(session, "after turning everything back");
    const stored = readSettings(database(defaultFolder));
    const wrong = Object.values(SWITCHES).filter((key) => stored[key] !== "1");
    check("every switched-on flag is in the database", wrong.length === 0, wrong.map((key) => `${key}=${stored[key]}`).join(", "));
    check(
      "the new interval and font are in the database, the typed name kept",
      stored.refresh_interval_minutes === "15" && stored.font_choice === "ibm-plex-mono" && stored.system_font_family === "DejaVu Sans Mono",
      `${stored.refresh_interval_minutes} ${stored.font_choice} ${stored.system_font_family}`,
    );
  } catch (error) {
    await session.close();
    throw error;
  }
}

// Third run: the screenshots, then the database moved away and back.
async function moveAndBack(driver) {
  const session = await open(driver);
  try {
    await openSettings(session);
    const shown = await shownChoices(session);
    check(
      "after the second restart every switch is on again, 15 minutes and IBM Plex Mono",
      Object.values(shown.switches).every(Boolean) && shown.interval === "15" && shown.font === "ibm-plex-mono",
      JSON.stringify(shown),
    );
    await closeSettings(session);
    await screenshots(session);
    await failedMoveInView(session);

    // A backup folder first, so that the move backs the library up there.
    await session.click(".menu-root:nth-child(1) .menu-title");
    await clickText(session, ".menu-dropdown .menu-entry", "Данные и хранение");
    await session.waitFor("document.querySelector('.data-dialog')", "the data dialog");
    await answerDialogs(session, [backupFolder]);
    await clickText(session, ".auto-backup-section .dialog-button", "ВЫБРАТЬ ПАПКУ");
    await session.waitFor(`document.querySelector('.backup-folder')?.textContent.includes(${JSON.stringify(backupFolder)})`, "the backup folder");
    await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");
    await session.waitFor("!document.querySelector('.data-dialog')", "the data dialog to close");
    await toastsBesideTheDataDialog(session);

    // A cancelled chooser changes nothing and says nothing.
    await openSettings(session);
    await answerDialogs(session, [null]);
    await clickText(session, ".storage-actions .dialog-button", "ИЗМЕНИТЬ ПАПКУ");
    await session.waitFor("!document.querySelector('.storage-actions button:disabled.storage-change')", "the cancelled choice to end");
    check("a cancelled folder chooser leaves no error", !(await session.execute("return !!document.querySelector('.storage-error')")), "");

    await answerDialogs(session, [movedFolder]);
    await clickText(session, ".storage-actions .dialog-button", "ИЗМЕНИТЬ ПАПКУ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the move question");
    const question = await session.execute("return document.querySelector('.modal-backdrop [role=\"alertdialog\"]').textContent");
    check("the move asks with the chosen folder", question.includes("ПЕРЕНОС ЛОКАЛЬНОЙ БАЗЫ") && question.includes(movedFolder), question);
    writeFileSync(join(out, "settings-move-question.png"), await session.screenshot());
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ПЕРЕНЕСТИ");
    check("after the move the reloaded page shows the notice", await waitForNotice(session, MOVED_NOTICE), "");
    await waitThroughReload(session, "document.querySelector('main.desktop')", "the desktop after the reload");
    // The library is still empty, so the reloaded page opens the starter catalog again.
    await session.closeStarterCatalog();
    check("the notice's key is gone once shown", (await session.execute("return sessionStorage.getItem('kavri:storage-moved')")) === null, "");
    check("the database now lies in the chosen folder", existsSync(database(movedFolder)), movedFolder);
    check("the previous file stays where it was", existsSync(database(defaultFolder)), defaultFolder);
    const backups = readdirSync(backupFolder).filter((name) => /^kavri-before-storage-.*\.kavribackup$/.test(name));
    check("the library was backed up into the backup folder before the move", backups.length === 1, readdirSync(backupFolder).join(", "));
    const moved = readSettings(database(movedFolder));
    check("the moved database holds the library's settings", moved.refresh_interval_minutes === "15" && moved.font_choice === "ibm-plex-mono", JSON.stringify(moved).slice(0, 200));
    const cell = await session.execute("return document.querySelector('.status-database').textContent");
    check("the status bar says the database is in a chosen folder", cell === "БАЗА: ВЫБРАННАЯ ПАПКА", cell);
    await openSettings(session);
    await session.waitFor(`document.querySelector('.storage-path')?.textContent === ${JSON.stringify(movedFolder)}`, "the moved folder on the card");
    check("the card names a custom folder", (await session.execute("return document.querySelector('.storage-card').textContent")).includes("ПОЛЬЗОВАТЕЛЬСКАЯ ПАПКА"), "");
    await session.execute("document.querySelector('.settings-storage').scrollIntoView({ block: 'start' })");
    await paintedFrames(session);
    writeFileSync(join(out, "settings-storage-moved.png"), await session.screenshot());
    await closeSettings(session);

    // A manual reload shows no notice: it was taken.
    await session.execute("window.__kavriBeforeReload = true; location.reload()");
    await waitThroughReload(
      session,
      "!window.__kavriBeforeReload && document.querySelector('main.desktop') && document.querySelector('.status-database')?.textContent === 'БАЗА: ВЫБРАННАЯ ПАПКА'",
      "the desktop after a manual reload",
    );
    await session.closeStarterCatalog();
    const again = await session.execute("return sessionStorage.getItem('kavri:storage-moved') === null && ![...document.querySelectorAll('.toast')].some((toast) => toast.textContent.includes('Локальная база перенесена'))");
    check("a later reload shows the notice no more", again === true, "");

    // And back to the default folder.
    await openSettings(session);
    await session.waitFor(`document.querySelector('.storage-path')?.textContent === ${JSON.stringify(movedFolder)}`, "the moved folder on the card");
    await clickText(session, ".storage-actions .dialog-button", "ПО УМОЛЧАНИЮ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the return question");
    const back = await session.execute("return document.querySelector('.modal-backdrop [role=\"alertdialog\"]').textContent");
    check("the return asks with the default folder", back.includes("СТАНДАРТНАЯ ПАПКА БАЗЫ") && back.includes(defaultFolder), back);
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ВЕРНУТЬ");
    check("after the return the reloaded page shows the notice", await waitForNotice(session, MOVED_NOTICE), "");
    await session.waitFor("document.querySelector('.status-database')?.textContent === 'БАЗА: XDG_DATA_HOME · ЛОКАЛЬНАЯ'", "the default folder in the status bar");
    await session.closeStarterCatalog();
    await openSettings(session);
    await session.waitFor(`document.querySelector('.storage-path')?.textContent === ${JSON.stringify(defaultFolder)}`, "the default folder on the card");
    check("the card names the default folder again", (await session.execute("return document.querySelector('.storage-card').textContent")).includes("СТАНДАРТНАЯ ПАПКА"), "");
    check("two moves wrote two backups", readdirSync(backupFolder).filter((name) => name.startsWith("kavri-before-storage-")).length === 2, readdirSync(backupFolder).join(", "));
    await closeSettings(session);
    await leave(session, "after the moves");
  } catch (error) {
    await session.close();
    throw error;
  }
}

const driver = await startDriver(env);
try {
  for (const step of [changeEverything, restoreEverything, moveAndBack]) await step(driver);
} catch (error) {
  check("the settings checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
} finally {
  await driver.stop();
}
removeFolder(home);
finish();
