// End-to-end checks of the window's dialogs and keys in the real application: the starter
// catalog at the first start and after a restart, F5, Escape closing the topmost layer first,
// the page's own edit menu on a right click (never the browser's), help, and screenshots of the
// catalog, the folder manager, help and the edit menu in both themes, wide and narrow.
//
//   node dialogChecks.mjs --app BUILD/kavri --out BUILD/e2e/dialogs
import { execFileSync, spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { KEY, appAndOutFolder, checkReport, databaseOf, openDesktop, readSettings, removeFolder, sessionEnded, sleep, startDriver, userFolders } from "../page/webdriver.mjs";

const { app, out } = appAndOutFolder("dialogChecks.mjs");
const { check, finish } = checkReport();
const { home, env } = userFolders("kavri-dialogs-");
const database = databaseOf(env);
const F5 = "\uE035";

/** Waits, polling, until TEST holds on this side. */
async function until(test, what, timeoutMs = 10_000) {
  const started = Date.now();
  while (!test()) {
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}


// The starter catalog is among the dialogs these checks look at: it stays as it opens.
const open = (driver) => openDesktop(driver, app, { keepCatalog: true });


/** Clicks the menu bar's title, then the entry with the given text. */
async function menuEntry(session, title, entry) {
  await session.execute(
    `[...document.querySelectorAll('.menu-title')].find((button) => button.textContent.includes(arguments[0])).click()`,
    title,
  );
  await session.waitFor(`[...document.querySelectorAll('.menu-entry')].some((button) => button.textContent.includes(${JSON.stringify(entry)}))`, entry);
  await session.execute(
    `[...document.querySelectorAll('.menu-entry')].find((button) => button.textContent.includes(arguments[0])).click()`,
    entry,
  );
}

/** The state in both themes, wide and narrow; `again` puts back what a resize closes. */
async function shots(session, name, again = async () => undefined) {
  for (const theme of ["light", "dark"]) {
    const current = await session.execute("return document.documentElement.getAttribute('data-theme')");
    if (current !== theme) {
      await session.execute("document.querySelector('.theme-switch').click()");
      await session.waitFor(`document.documentElement.getAttribute('data-theme') === '${theme}'`, `the ${theme} theme`);
    }
    for (const width of [1380, 520]) {
      await session.setWindowRect({ width, height: 860 });
      await session.waitFor(`innerWidth === ${width}`, `the window at ${width} px`).catch(() => undefined);
      await sleep(200);
      await again();
      writeFileSync(join(out, `${name}-${width}-${theme}.png`), await session.screenshot());
    }
  }
  await session.setWindowRect({ width: 1380, height: 860 });
}

async function firstStart(driver) {
  const session = await open(driver);
  try {
    const opened = await session.execute("return document.querySelector('.starter-dialog') !== null");
    check("the starter catalog is open at the first start", opened === true);
    const counts = await session.execute(`
      const dialog = document.querySelector('.starter-dialog');
      return [dialog.querySelectorAll('.starter-category').length, dialog.querySelectorAll('.starter-entry').length,
              dialog.querySelector('.starter-footer').textContent];
    `);
    check("it shows the six Russian categories and the ten games", counts[0] === 6 && counts[1] === 10, JSON.stringify(counts));
    check("its second button continues without subscriptions", String(counts[2]).includes("ПРОДОЛЖИТЬ БЕЗ ПОДПИСОК"), counts[2]);
    await session.post("kavri_test_lift_minimum_size");
    await shots(session, "catalog");

    await session.click(".starter-dialog .dialog-close");
    const closed = await session.waitFor("!document.querySelector('.starter-dialog')", "the catalog to close").catch(() => false);
    check("its × closes it", closed === true);

    // F5: a manual refresh; with nothing subscribed it says so.
    await session.press(F5);
    const told = await session
      .waitFor("document.querySelector('.toast')?.textContent.includes('Сначала добавьте хотя бы один источник.')", "the refresh notice", 5000)
      .catch(() => false);
    check("F5 refreshes every feed by hand", told === true);

    // Escape: a question first, then the dialog under it.
    await menuEntry(session, "Лента", "Управление папками");
    await session.waitFor("document.querySelector('.folder-manager-dialog')", "the folder manager");
    await session.keys(".folder-manager-create input", "Проверка");
    await session.click(".folder-manager-create button[type='submit']");
    await session.waitFor("document.querySelector('.folder-manager-current-header b')?.textContent === 'Проверка'", "the new folder chosen");
    await shots(session, "folder-manager");
    await session.execute("document.querySelector('.folder-manager-order .danger').click()");
    await session.waitFor("document.querySelector('.confirmation-dialog')", "the delete question");
    await session.press(KEY.escape);
    const first = await session
      .waitFor("!document.querySelector('.confirmation-dialog')", "the question to close", 5000)
      .then(() => session.execute("return document.querySelector('.folder-manager-dialog') !== null"))
      .catch(() => "question stayed");
    check("Escape answers the question and leaves the folder manager open", first === true, String(first));
    await session.press(KEY.escape);
    const second = await session.waitFor("!document.querySelector('.folder-manager-dialog')", "the folder manager to close", 5000).catch(() => false);
    check("a second Escape closes the folder manager", second === true);

    // The page's own context menus: a right click never gets the browser's menu.
    await session.execute(`
      window.__kavriMenus = [];
      window.addEventListener('contextmenu', (event) => window.__kavriMenus.push(event.defaultPrevented));
    `);
    await session.keys(".search-input", "kavri");
    await session.execute("const box = document.querySelector('.search-input'); box.focus(); box.select();");
    await session.contextClick(".search-input");
    const menu = await session
      .waitFor("document.querySelector('.edit-menu')", "the edit menu", 5000)
      .then(() =>
        session.execute(`return [...document.querySelectorAll('.edit-menu .popup-menu-entry')].map((entry) => entry.textContent.trim() + (entry.disabled ? ' (off)' : ''))`),
      )
      .catch(() => null);
    check(
      "a right click in a text field shows the page's own edit menu",
      Array.isArray(menu) && menu.length === 7 && menu[0].includes("ОТМЕНИТЬ") && menu[6].includes("ВЫДЕЛИТЬ ВСЁ"),
      JSON.stringify(menu),
    );
    await shots(session, "edit-menu", async () => {
      if (await session.execute("return document.querySelector('.edit-menu') !== null")) return;
      await session.execute("const box = document.querySelector('.search-input'); box.focus(); box.select();");
      await session.contextClick(".search-input");
      await session.waitFor("document.querySelector('.edit-menu')", "the edit menu again", 5000);
    });
    await session.press(KEY.escape);
    await session.waitFor("!document.querySelector('.edit-menu')", "the edit menu to close", 5000).catch(() => undefined);
    const inField = await session.execute("const seen = window.__kavriMenus; window.__kavriMenus = []; return seen;");
    await session.contextClick(".status-bar");
    const plain = await session.execute("return [window.__kavriMenus, document.querySelector('.edit-menu') !== null]");
    check(
      "the browser's own menu is refused for every right click, and plain text gets no menu",
      inField.length > 0 && inField.every((prevented) => prevented === true) && plain[0].join() === "true" && plain[1] === false,
      JSON.stringify([inField, ...plain]),
    );

    // ВСТАВИТЬ pastes what another application copied: the X clipboard is set from outside, and
    // the entry is clicked with real X input, as a user would after copying an address elsewhere.
    const copied = "https://лента.example/rss.xml?tag=a%20b";
    // xclip offers one form of the text: the one browsers and editors offer beside their others,
    // and the one WebKit asks for.
    const target = "text/plain;charset=utf-8";
    const owner = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", target], { stdio: ["pipe", "ignore", "ignore"] });
    owner.stdin.end(copied);
    try {
      await until(() => {
        try {
          return execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", target], { encoding: "utf8" }) === copied;
        } catch {
          return false;
        }
      }, "the X clipboard to hold the copied text");
      await session.execute(`const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        const box = document.querySelector('.search-input'); set.call(box, ''); box.dispatchEvent(new Event('input', { bubbles: true }));`);
      await session.contextClick(".search-input");
      await session.waitFor("document.querySelector('.edit-menu')", "the edit menu for pasting", 5000);
      const entry = await session.execute(`
        const entry = [...document.querySelectorAll('.edit-menu .popup-menu-entry')].find((e) => e.textContent.includes('ВСТАВИТЬ'));
        const box = entry.getBoundingClientRect();
        return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2), innerWidth, innerHeight];`);
      const windowId = execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
      const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", windowId], { encoding: "utf8" });
      const size = Object.fromEntries(geometry.trim().split("\n").map((line) => line.split("=")));
      check("the active X window is the program's", Number(size.WIDTH) === entry[2] && Number(size.HEIGHT) === entry[3], geometry.replace(/\n/g, " "));
      execFileSync("xdotool", ["mousemove", "--window", windowId, String(entry[0]), String(entry[1]), "click", "1"]);
      const pasted = await session
        .waitFor(`document.querySelector('.search-input').value === ${JSON.stringify(copied)}`, "the pasted text", 10_000)
        .then(() => true)
        .catch(async () => session.execute("return [document.querySelector('.search-input').value, document.querySelector('.toast')?.textContent ?? '']"));
      check("ВСТАВИТЬ in the edit menu pastes text copied in another application", pasted === true, JSON.stringify(pasted));
    } finally {
      owner.kill();
    }
    await session.execute(`const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const box = document.querySelector('.search-input'); set.call(box, ''); box.dispatchEvent(new Event('input', { bubbles: true }));`);

    // Help.
    await session.execute(
      "[...document.querySelectorAll('.menu-title')].find((button) => button.textContent.includes('Справка')).click()",
    );
    await session.execute("document.querySelector('.menu-entry').click()");
    const help = await session.waitFor("document.querySelector('.help-dialog')?.textContent", "help", 5000).catch(() => "");
    check("help lists the shortcuts as on", help.includes("Горячие клавиши сейчас включены.") && help.includes("Alt+F4"), "");
    await shots(session, "help");
    await session.press(KEY.escape);
    const helpClosed = await session.waitFor("!document.querySelector('.help-dialog')", "help to close", 5000).catch(() => false);
    check("Escape closes help", helpClosed === true);
    const seen = readSettings(database).starter_catalog_seen;
    check("closing the catalog with × does not mark it seen", seen === undefined || Number(seen) === 0, String(seen));
  } finally {
    await session.close();
  }
}

async function restart(driver) {
  const session = await open(driver);
  try {
    const opened = await session.execute("return document.querySelector('.starter-dialog') !== null");
    check("after a restart the unseen catalog opens again", opened === true);

    // The dialog is modal for the page, not for the window: its caption buttons stay under the pointer.
    const hit = await session.execute(`
      return [...document.querySelectorAll('.caption-button')].map((button) => {
        const box = button.getBoundingClientRect();
        return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)?.closest('.caption-button') === button;
      });`);
    check("with the catalog open the caption buttons are reachable", hit.length === 3 && hit.every(Boolean), JSON.stringify(hit));
    const covered = await session.execute(`
      const box = document.querySelector('.theme-switch').getBoundingClientRect();
      return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)?.closest('.theme-switch') !== null;`);
    check("and the rest of the window stays under the dialog's backdrop", covered === false);
    // A real click of × runs the close flow while the catalog is still open.
    await session
      .pointerAt(await session.find(".caption-close"), [
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
      ])
      .catch(() => undefined);
    const ended = await sessionEnded(session, 30_000);
    check("× closes the program with the catalog open", ended === true);
  } finally {
    await session.close().catch(() => undefined);
  }
}

const driver = await startDriver(env);
try {
  await firstStart(driver);
  await restart(driver);
} catch (error) {
  check("dialog checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
} finally {
  await driver.stop();
  removeFolder(home);
}
finish();
