// End-to-end checks of the page in the real application (or, with --dev URL, in WebKit's
// MiniBrowser against the development server): start-up through the host, persistence across a
// restart (read back from the database file as well), the splitters, the embedded fonts, the
// focus kept inside a dialog, the palettes of all sixteen schemes, the chrome that selects no
// text, a damaged library file reported until dismissed, and screenshots.
//
//   node pageChecks.mjs --app BUILD/kavri --out BUILD/e2e/page
//   node pageChecks.mjs --dev http://127.0.0.1:1420/ --out /tmp/page
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { KEY, Session, dataFolder, databaseOf, readSettings, removeFolder, sessionEnded, sleep, startDriver, userFolders } from "./webdriver.mjs";

const args = process.argv.slice(2);
const option = (name) => {
  const index = args.indexOf(name);
  return index >= 0 ? args[index + 1] : undefined;
};
const app = option("--app");
const dev = option("--dev");
const out = option("--out") ?? join(tmpdir(), "kavri-page-e2e");
if (!app && !dev) {
  console.error("usage: pageChecks.mjs (--app BINARY | --dev URL) [--out FOLDER]");
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const palettes = JSON.parse(readFileSync(new URL("./palettes.json", import.meta.url), "utf8"));

const home = mkdtempSync(join(tmpdir(), "kavri-page-"));
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, "data"),
  XDG_STATE_HOME: join(home, "state"),
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_CACHE_HOME: join(home, "cache"),
  XDG_RUNTIME_DIR: join(home, "runtime"),
  LANG: "ru_RU.UTF-8",
};
for (const folder of ["data", "state", "config", "cache", "runtime"]) mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });

const database = databaseOf(env);

/** The settings table of the library database as the host wrote it; empty before the first write. */
const storedSettings = () => readSettings(database);

/** Polls the database until its settings pass the test; answers the last settings read. */
async function waitForStored(test) {
  const started = Date.now();
  for (;;) {
    const settings = storedSettings();
    if (test(settings) || Date.now() - started > 10_000) return settings;
    await sleep(50);
  }
}

const results = [];
function check(name, ok, detail = "") {
  results.push({ name, ok, detail });
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
}

async function open(driver) {
  const session = await Session.create(
    driver.base,
    app ? { binary: app, args: [] } : { binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", args: ["--automation"] },
  );
  if (dev) await session.navigate(dev);
  // Generous bounds: a start on a loaded machine can take long, and these checks are not about speed.
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load", 60_000);
  if (app) await session.waitForShownWindow(30_000);
  await session.closeStarterCatalog();
  return session;
}

const readPalette = `
  const style = getComputedStyle(document.documentElement);
  const names = arguments[0];
  return Object.fromEntries(names.map((name) => [name, style.getPropertyValue('--' + name).trim().toLowerCase()]));
`;

// The policy the page scheme sends, as the page's own document enforces it: a <base> moves no
// address, an <object> loads nothing and a form submits nowhere, not even into a frame of the page
// with one of the page's own files; a <style> without the serve's nonce styles nothing.
async function policyChecks(session) {
  const probe = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const refused = [];
    const listen = (event) => refused.push(event.effectiveDirective);
    document.addEventListener('securitypolicyviolation', listen);
    const before = document.baseURI;
    const base = document.createElement('base');
    base.href = 'https://base.example/';
    document.head.prepend(base);
    const moved = document.baseURI !== before;
    base.remove();
    const style = document.createElement('style');
    style.textContent = '.policy-probe { width: 7px; }';
    document.head.append(style);
    const probe = document.createElement('div');
    probe.className = 'policy-probe';
    const frame = document.createElement('iframe');
    frame.name = 'policy-probe-frame';
    const object = document.createElement('object');
    object.type = 'text/plain';
    object.data = '/fonts/OFL-PTMono.txt';
    const form = document.createElement('form');
    form.action = '/fonts/OFL-PTMono.txt';
    form.target = frame.name;
    // Laid out, off the screen: an object without a box is never loaded at all.
    for (const element of [probe, frame, object, form]) Object.assign(element.style, { position: 'fixed', left: '-400px', top: '0' });
    document.body.append(probe, frame, object, form);
    const styled = getComputedStyle(probe).width === '7px';
    form.submit();
    const started = Date.now();
    const wait = () => {
      const both = refused.includes('object-src') && refused.includes('form-action');
      if (!both && Date.now() - started < 10000) return setTimeout(wait, 50);
      document.removeEventListener('securitypolicyviolation', listen);
      for (const element of [style, probe, frame, object, form]) element.remove();
      done({ moved, styled, refused: [...new Set(refused)].sort() });
    };
    wait();
  `);
  check("a <base> in the page moves none of its addresses", probe.moved === false, JSON.stringify(probe));
  check("a <style> without the serve's nonce styles nothing", probe.styled === false, JSON.stringify(probe));
  check(
    "the page loads no <object> and submits no form",
    probe.refused.includes("object-src") && probe.refused.includes("form-action"),
    JSON.stringify(probe),
  );
}

async function firstRun(driver) {
  const session = await open(driver);
  try {
    const shown = await session.execute("return [document.visibilityState, innerWidth, innerHeight]");
    check("the window shows after the first render", shown[0] === "visible" && shown[1] > 0, JSON.stringify(shown));
    const boot = await session.execute("return document.querySelector('.toast')?.textContent ?? ''");
    check("the library loads through the host without an error", boot === "", boot);

    const fonts = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      Promise.all([...document.fonts].map((face) => face.load().catch(() => undefined)))
        .then(() => done([...document.fonts].map((face) => face.family + ' ' + face.status).sort()));
    `);
    const wantedFonts = ["KAVRI IBM Plex Mono loaded", "KAVRI JetBrains Mono loaded", "KAVRI PT Mono loaded"];
    check("the three embedded interface fonts load", fonts.join() === wantedFonts.join(), fonts.join(", "));

    await policyChecks(session);
    await chromeChecks(session);

    const names = Object.keys(palettes["light-classic"]);
    const wrong = [];
    for (const [id, expected] of Object.entries(palettes)) {
      await session.pickScheme(id);
      const actual = await session.execute(readPalette, names);
      for (const name of names) if (actual[name] !== expected[name]) wrong.push(`${id} --${name}: ${actual[name]} (want ${expected[name]})`);
    }
    check("the sixteen palettes", wrong.length === 0, wrong.slice(0, 8).join("; "));

    // The window's minimum is wider than the narrow layouts; the test build can lift it.
    if (app) {
      const lifted = await session.post("kavri_test_lift_minimum_size");
      if (lifted !== "1null") check("the window's minimum size can be lifted for the narrow screenshots", false, lifted);
    }
    for (const theme of ["light", "dark"]) {
      await session.pickScheme(theme === "light" ? "light-classic" : "dark-terminal");
      await session.execute("document.querySelector('.theme-picker .dialog-close')?.click()");
      for (const width of [1380, 1050, 760, 520]) {
        await session.setWindowRect({ width, height: 860 });
        await sleep(300);
        const viewport = await session.execute("return innerWidth");
        writeFileSync(join(out, `window-${width}-${theme}.png`), await session.screenshot());
        console.log(`screenshot window-${width}-${theme}.png (page ${viewport} px wide)`);
        if (viewport !== width) check(`the window takes the width ${width} for its screenshot`, false, `${viewport}`);
      }
    }
    await session.setWindowRect({ width: 1380, height: 860 });
    await sleep(300);
    // Narrowing the window for the screenshots fitted the panes and lowered their stored widths;
    // the View menu's reset gives the drag its room back, and the drag comes last, so that its
    // width is the one the store keeps and the restart must show.
    await session.click(".menu-root:nth-child(2) .menu-title");
    await session.click(".menu-dropdown .menu-entry-wrap:last-child .menu-entry");
    const reset = await session.execute(
      "return ['sources', 'articles'].map((pane) => Number(document.querySelector('.splitter-' + pane).getAttribute('aria-valuenow')))",
    );
    check("the View menu's reset gives the panes their first widths", reset.join() === "235,430", reset.join());
    await session.click(".text-size-group .text-size-step:last-child");
    await session.waitFor("document.querySelector('.text-size-value').textContent.includes('110%')", "text size 110%");
    const before = Number(await session.execute("return document.querySelector('.splitter-sources').getAttribute('aria-valuenow')"));
    await session.dragBy(".splitter-sources", 60);
    const after = Number(await session.execute("return document.querySelector('.splitter-sources').getAttribute('aria-valuenow')"));
    check("dragging the first splitter moves the sources pane", after === before + 60, `${before} -> ${after}`);
    if (app) {
      // The page writes a change set 220 ms after the last change; the host puts it in the file.
      const stored = await waitForStored((settings) => Number(settings.text_scale) === 1.1 && Number(settings.sources_pane_width) === after);
      check(
        "the page's changes reach the database",
        Number(stored.text_scale) === 1.1 && Number(stored.sources_pane_width) === after,
        `text_scale ${stored.text_scale}, sources_pane_width ${stored.sources_pane_width}`,
      );
    }

    await focusTrapChecks(session);

    if (app) await maximiseChecks(session);
    await sleep(800);
    // Narrowing the window for the screenshots refits the panes, so what must survive the
    // restart is the width the page holds now.
    const kept = Number(await session.execute("return document.querySelector('.splitter-sources').getAttribute('aria-valuenow')"));
    return { after: kept };
  } finally {
    if (app) await session.close();
  }
}

// The chrome is not text to select: a drag over the status bar or along the menu bar (as when the
// pointer slips while the window is moved by its caption) leaves no selection; the badge shows
// its whole name.
async function chromeChecks(session) {
  const drags = [
    [".status-bar .status-cell:first-child", ".status-bar .status-cell:last-child"],
    [".menu-bar", ".menu-bar .menu-root:first-child .menu-title"],
    [".toolbar", ".toolbar-button.primary"],
  ];
  const selected = [];
  for (const [from, to] of drags) {
    await session.execute("getSelection().removeAllRanges()");
    await session.dragAcross(from, to);
    const text = await session.execute("return getSelection().toString()");
    if (text !== "") selected.push(`${from} -> ${to}: ${JSON.stringify(text)}`);
  }
  await session.execute("document.querySelector('.menu-root .menu-title.open')?.click()");
  check("dragging over the chrome selects no text", selected.length === 0, selected.join("; "));
  const badge = await session.execute(`
    const badge = document.querySelector('.title-bar .title-badge');
    return [badge.textContent, badge.scrollWidth, badge.clientWidth];
  `);
  check("the title badge shows its whole name", badge[0] === "Каври" && badge[1] <= badge[2], JSON.stringify(badge));
}

// No control of the window asks a question yet, so the check asks one through the window's own
// confirmation service, found from the desktop element along React's record of its components.
const askQuestion = `
  const desktop = document.querySelector('main.desktop');
  const key = Object.keys(desktop).find((name) => name.startsWith('__reactFiber$'));
  for (let fiber = desktop[key]; fiber; fiber = fiber.return) {
    const runtime = fiber.memoizedProps && fiber.memoizedProps.runtime;
    if (!runtime || !runtime.confirmations) continue;
    window.__kavriAnswer = 'pending';
    runtime.confirmations
      .askConfirmation({ title: 'Проверка', message: 'Продолжить?', confirmLabel: 'ДА', danger: false })
      .then((answer) => { window.__kavriAnswer = answer; });
    return true;
  }
  return false;
`;

const activeButton = `
  const active = document.activeElement;
  const dialog = document.querySelector('.modal-backdrop [role="alertdialog"]');
  return dialog && dialog.contains(active) ? [...dialog.querySelectorAll('button')].indexOf(active) : -1;
`;

async function focusTrapChecks(session) {
  await session.execute("document.querySelector('.text-size-value').focus()");
  if (!(await session.execute(askQuestion))) {
    check("a confirmation opens", false, "the window's confirmation service was not found");
    return;
  }
  await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the confirmation");
  const buttons = await session.execute("return document.querySelectorAll('.modal-backdrop [role=\"alertdialog\"] button').length");
  const last = buttons - 1;
  // The cancel button, the dialog's last, takes the focus on the next frame.
  const opened = await session.waitFor(`(() => { ${activeButton} })() === ${last}`, "the focus in the confirmation", 5000).catch(() => false);
  check("the confirmation takes the focus on its cancel button", opened === true, "");

  const forward = [];
  for (let press = 0; press <= buttons; press += 1) {
    await session.press(KEY.tab);
    forward.push(await session.execute(activeButton));
  }
  const wanted = [...Array(buttons).keys(), 0];
  check("Tab stays inside the dialog and wraps from its last control to its first", forward.join() === wanted.join(), forward.join());
  await session.press(KEY.tab, { shift: true });
  const backward = await session.execute(activeButton);
  check("Shift+Tab wraps from the first control to the last", backward === last, `${backward}`);

  await session.press(KEY.escape);
  await session.waitFor("!document.querySelector('.modal-backdrop')", "the confirmation to close");
  const after = await session.execute("return [window.__kavriAnswer, document.activeElement?.classList.contains('text-size-value') ?? false]");
  check("Escape answers no and the focus goes back where it was", after[0] === false && after[1] === true, JSON.stringify(after));
}

async function maximiseChecks(session) {
  const normal = await session.windowRect();
  const screen = await session.execute("return [screen.width, screen.height]");
  await session.click(".caption-buttons button:nth-child(2)");
  const maximised = await session.waitForRect((rect) => rect.width >= screen[0] - 2, "the maximised window");
  check("the caption's maximise button maximises the window", maximised.width > normal.width, JSON.stringify(maximised));
  await session.click(".caption-buttons button:nth-child(2)");
  const restored = await session.waitForRect((rect) => rect.width < screen[0] - 2, "the restored window");
  check("pressed again, it restores the window", Math.abs(restored.width - normal.width) <= 2, JSON.stringify(restored));
}

async function secondRun(driver, expected) {
  const session = await open(driver);
  try {
    const scale = await session.execute("return document.querySelector('.text-size-value').textContent");
    check("a change persisted in the store shows after a restart", scale.includes("110%"), scale);
    const width = Number(await session.execute("return document.querySelector('.splitter-sources').getAttribute('aria-valuenow')"));
    check("the dragged pane width persists through a restart", width === expected.after, `${width}`);
    // A change made just before closing is saved by the close flow, which then ends the process.
    await session.click(".theme-switch");
    const theme = await session.execute("return document.documentElement.getAttribute('data-theme')");
    await session.click(".caption-close");
    check("the caption's close button ends the application", await sessionEnded(session), "");
    return { theme };
  } finally {
    await session.close();
  }
}

async function thirdRun(driver, expected) {
  const session = await open(driver);
  try {
    const theme = await session.execute("return document.documentElement.getAttribute('data-theme')");
    check("the close flow saved the last change", theme === expected.theme, `${theme}`);
    // Pressed from the page after the script has answered: a WebDriver click waits for a rendering
    // update that a window being minimised may never give, and then hangs the driver.
    await session.execute("setTimeout(() => document.querySelector('.caption-buttons button:nth-child(1)').click(), 0); return true");
    const hidden = await session.waitFor("document.visibilityState === 'hidden'", "the minimised window", 5000).catch(() => false);
    check("the caption's minimise button minimises the window", hidden === true, "");
  } finally {
    await session.close();
  }
}

// A library file that is not a database, in a home of its own: the window opens, says that the
// library did not open for as long as the user has not dismissed it (a passing notice would be
// gone before the window shows), and its status bar never reads ready, since nothing is saved.
async function damagedLibraryRun() {
  const damaged = userFolders("kavri-page-damaged-");
  const file = databaseOf(damaged.env);
  mkdirSync(dataFolder(damaged.env), { recursive: true, mode: 0o700 });
  // The right first bytes, then pages of nothing SQLite can read.
  writeFileSync(file, Buffer.concat([Buffer.from("SQLite format 3\0"), Buffer.alloc(64 * 1024 - 16, 0xa5)]));
  const damagedDriver = await startDriver(damaged.env);
  try {
    const session = await open(damagedDriver);
    try {
      const error = '.toast[role="alert"]';
      const shown = await session.waitFor(`document.querySelector('${error}')?.textContent`, "the start-up error").catch(() => "");
      check("a damaged library file is reported once the window shows", shown !== "", shown);
      // Longer than any passing notice lives.
      await sleep(4000);
      const [kept, status] = await session.execute(
        `return [document.querySelector('${error}')?.textContent ?? '', document.querySelector('.status-state')?.textContent ?? '']`,
      );
      check("the start-up error stays on screen", kept === shown && kept !== "", kept);
      check("the status bar does not read ready while the library is not open", status !== "" && !status.includes("ГОТОВО"), status);
      writeFileSync(join(out, "window-damaged-library.png"), await session.screenshot());
      await session.click(`${error} .toast-dismiss`);
      const dismissed = await session.waitFor(`!document.querySelector('${error}')`, "the error to go").catch(() => false);
      check("the error's close button dismisses it", dismissed === true, "");
    } finally {
      await session.close();
    }
  } finally {
    await damagedDriver.stop();
    removeFolder(damaged.home);
  }
}

const driver = await startDriver(env);
try {
  const first = await firstRun(driver);
  if (app) await thirdRun(driver, await secondRun(driver, first));
} catch (error) {
  check("page checks ran to the end", false, `${error}${error?.cause ? ` (${error.cause})` : ""}\n${error?.stack ?? ""}`);
} finally {
  await driver.stop();
  removeFolder(home);
}
if (app) {
  try {
    await damagedLibraryRun();
  } catch (error) {
    check("the damaged-library checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
  }
}
const failed = results.filter((result) => !result.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
