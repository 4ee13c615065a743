// What the benchmarks driven through WebKitWebDriver share: the driver in a home of its own and
// the run's status, the session on the program's desktop (or on MiniBrowser, for the benchmarks
// of the page alone), the fresh load of ours, and the address of a floor page that takes the
// place, size and look of our list.
import { REPLY_TEXT, Session, removeFolder, sleep, startDriver, userFolders } from "../../tests/e2e/page/webdriver.mjs";

/**
 * Runs BODY(driver, env) with WebKitWebDriver in a fresh home named from PREFIX (ENV: the
 * environment that names that home, for programs the body starts itself), then stops the
 * driver, runs CLEANUP, waits SETTLE_MS for the program's processes to let go of the home, and
 * removes it. Ends the process: 0 when BODY finished, 1 (with "NAME bench failed") when it threw.
 */
export async function runWithDriver(name, prefix, body, { cleanup = () => {}, settleMs = 0 } = {}) {
  const { home, env } = userFolders(prefix);
  const driver = await startDriver(env);
  let status = 0;
  try {
    await body(driver, env);
  } catch (error) {
    console.error(`${name} bench failed: ${error}`);
    status = 1;
  } finally {
    await driver.stop();
    cleanup();
    if (settleMs > 0) await sleep(settleMs);
    removeFolder(home);
  }
  process.exit(status);
}

/**
 * In-page script text defining post(cmd, args): one bridge command as the page sends it,
 * resolving with its parsed answer (a large answer read from its parts, REPLY_TEXT) and
 * rejecting with the host's error text.
 */
export const POST_COMMAND = `${REPLY_TEXT}
  const post = (cmd, args) =>
    window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd, args })).then(replyText).then((reply) => {
      if (!reply.startsWith("1")) throw new Error(cmd + ": " + reply.slice(1));
      return JSON.parse(reply.slice(1));
    });`;

/**
 * The program APP under the driver, once its desktop is drawn and its window shown, the starter
 * catalog closed and the window 1400 x 900 at the screen's corner; scripts may run SCRIPT_MS.
 */
export async function openProgram(driver, app, scriptMs) {
  const session = await Session.create(driver.base, { binary: app, args: [] });
  await session.setTimeouts({ script: scriptMs });
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load", 60_000);
  await session.waitForShownWindow();
  await session.closeStarterCatalog();
  await session.setWindowRect({ x: 0, y: 0, width: 1400, height: 900 });
  return session;
}

/** WebKitGTK's MiniBrowser under the driver, for a page of the benchmark's own; scripts may run SCRIPT_MS. */
export async function openMiniBrowser(driver, scriptMs) {
  const session = await Session.create(driver.base, {
    binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    args: ["--automation"],
  });
  await session.setTimeouts({ script: scriptMs });
  return session;
}

/** Loads the program's page PAGE afresh and waits up to PATIENCE_MS for its list. */
export async function loadOurs(session, page, patienceMs) {
  await session.navigate(page);
  await session.waitFor("document.querySelector('main.desktop') && document.querySelector('.article-list-row')", "the desktop with its list", patienceMs);
}

/**
 * The address of the floor page FLOOR whose scroll box takes the place and size of our list, its
 * rows the height of our cards, and its page our stylesheets and look (with GLYPH, the first
 * card's source glyph too). Ours must be shown.
 */
export async function floorAddress(session, floor, { glyph = false } = {}) {
  const geometry = await session.execute(`
    const list = document.querySelector('.article-list').getBoundingClientRect();
    const rows = [...document.querySelectorAll('.article-list-row')].filter((row) => row.querySelector('.article-card'));
    const row = rows.reduce((sum, element) => sum + element.getBoundingClientRect().height, 0) / rows.length;
    return { left: list.left, top: list.top, width: list.width, height: list.height, row: Math.round(row) };
  `);
  const look = await session.execute(
    `
    const root = Object.fromEntries([...document.documentElement.attributes].map((attribute) => [attribute.name, attribute.value]));
    const styles = [...document.querySelectorAll('link[rel=stylesheet]')].map((link) => new URL(link.href).pathname);
    const look = { root: JSON.stringify(root), styles: JSON.stringify(styles), body: document.body.className };
    if (arguments[0]) look.glyph = document.querySelector('.article-card .source-glyph')?.textContent ?? '';
    return look;
  `,
    glyph,
  );
  const address = `${floor}?${new URLSearchParams([...Object.entries(geometry).map(([key, value]) => [key, String(Math.round(value))]), ...Object.entries(look)])}`;
  return { address, geometry, look };
}
