// What the data dialog's end-to-end checks share: a home of their own per program run with the
// record of its exit code, the library database read through sqlite3, the session opened on the
// desktop with every toast kept, clicks by text, the native file choosers answered through the
// test build's door, and the seeded library.
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { clickText, databaseOf, openDesktop, queryDatabase, sleep, userFolders, waitUntil } from "../page/webdriver.mjs";
import { articleRecord, feedRecord, seedLibrary } from "../page/records.mjs";
export { clickText, databaseOf, waitUntil };

const recordExit = new URL("./recordExit", import.meta.url).pathname;

export function query(env, sql) {
  return queryDatabase(databaseOf(env), sql);
}

/** A home of its own, and the record of the program's process id and exit code. */
export function newHome(prefix, app) {
  const { home, env } = userFolders(prefix);
  const record = join(home, "run");
  return { home, env: { ...env, KAVRI_E2E_APP: app, KAVRI_E2E_RECORD: record }, record };
}

export async function open(driver, user) {
  rmSync(`${user.record}.exit`, { force: true });
  rmSync(`${user.record}.pid`, { force: true });
  const session = await openDesktop(driver, recordExit);
  // A plain toast stays 2.8 s; on a loaded machine one poll can take longer, so every toast text
  // the page shows is kept for the checks to find.
  await session.execute(`
    window.__seenToasts = [];
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll(".toast")) window.__seenToasts.push(toast.textContent);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  `);
  return session;
}

/** The exit code the program ended with, once it has ended. */
export async function exitCode(user) {
  const file = `${user.record}.exit`;
  await waitUntil(() => existsSync(file) && readFileSync(file, "utf8").trim() !== "", "the program's exit code", 15_000);
  return Number(readFileSync(file, "utf8").trim());
}


export async function answerDialogs(session, answers) {
  const reply = await session.post("kavri_test_answer_file_dialogs", { answers });
  if (reply !== "1null") throw new Error(`the dialog door refused: ${reply}`);
}

export async function openDataDialog(session) {
  await session.click(".menu-root:nth-child(1) .menu-title");
  await clickText(session, ".menu-dropdown .menu-entry", "Данные и хранение");
  await session.waitFor("document.querySelector('.data-dialog')", "the data dialog");
}

/** Waits for a toast that holds TEXT (a text, or a pattern given as a RegExp). */
export async function waitForToast(session, text) {
  const pattern = text instanceof RegExp ? text.source : text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return session
    .waitFor(
      `[...(window.__seenToasts ?? []), ...[...document.querySelectorAll('.toast')].map((toast) => toast.textContent)].some((shown) => new RegExp(${JSON.stringify(pattern)}).test(shown))`,
      `the toast ${text}`,
      20_000,
    )
    .then(() => true)
    .catch(() => false);
}

export async function dataError(session) {
  return session.execute("return document.querySelector('.data-dialog .error-box')?.textContent ?? ''");
}

// Feed hosts in 192.0.0.0/16 and 198.18.0.0/15: the page's own address rule lets them into
// backups and lists, and the host's refuses them before any name is looked up or any connection
// made, so the refreshes that start-up and the import start fail at once and touch no network.
export const HOSTS = { alpha: "192.0.2.1", beta: "192.0.2.2", gamma: "198.18.0.3" };

// The seeded library: two folders, three feeds, four articles, one of them a favourite.
export function seededState(state) {
  const at = "2026-01-05T10:00:00.000Z";
  const feed = (id, name, folderId) =>
    feedRecord(id, { name, url: `https://${HOSTS[id]}/feed.xml`, siteUrl: `https://${HOSTS[id]}/`, folderId, lastUpdated: at });
  const article = (id, feedId, extra = {}) =>
    articleRecord(id, feedId, {
      title: `Статья ${id}`,
      url: `https://${HOSTS[feedId]}/${id}`,
      publishedAt: `2026-01-0${id.length + 1}T08:00:00.000Z`,
      excerpt: `Кратко о ${id}`,
      content: `Текст статьи ${id} & <всё> "прочее"`,
      ...extra,
    });
  return {
    ...state,
    folders: [
      { id: "tech", name: "Техника", position: 0, createdAt: at },
      { id: "news", name: "Новости & «мир»", position: 1, createdAt: at },
    ],
    feeds: [feed("alpha", "Альфа & Ко", "tech"), feed("beta", 'Бета "B"', "news"), feed("gamma", "Гамма", "")],
    articles: [
      article("a1", "alpha"),
      article("a22", "alpha", { read: true }),
      article("b333", "beta", { favoriteAt: at }),
      article("c4444", "gamma"),
    ],
  };
}

/** Writes the seeded library through the store's own command; answers the host's raw reply. */
export function seedTheLibrary(session) {
  return seedLibrary(session, seededState);
}
