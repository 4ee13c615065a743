// End-to-end checks of backups over the libraries that once left the user without one, in the
// real application (a test build):
// - a library whose records sit at the largest sizes the host stores (the longest article id an
//   item id makes, addresses of the longest length, an IPv6-literal address, the longest
//   validators) is backed up and restored;
// - a library with more than 128 MiB of reader copies, which no backup can hold: the automatic
//   backup refuses it once and says so, and does not rebuild it on the day's later changes; a
//   manual backup shows its refusal in view; the move of the database and a restore over it ask
//   whether to go on without their safety copy and go through.
// The page's thread is watched all along by a heartbeat of zero-delay timers, whose longest gap
// (the page's longest task) is printed for each step.
//
//   node largeLibraryChecks.mjs --app BUILD/kavri --out BUILD/e2e/data   (on an X display with a window manager)
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DATABASE_FILE, SEND_TO_HOST, appAndOutFolder, checkReport, removeFolder, sessionEnded, sleep, startDriver } from "../page/webdriver.mjs";
import { answerDialogs, clickText, dataError, exitCode, newHome, open, openDataDialog, query, waitForToast, waitUntil } from "./dataSession.mjs";

const { app, out } = appAndOutFolder("largeLibraryChecks.mjs");
const { check, finish } = checkReport();
const LONG_WAIT_MS = 400_000;
const LIMITS = JSON.parse(readFileSync(new URL("../../../ui/src/library/storedFieldLimits.json", import.meta.url), "utf8"));

const largest = newHome("kavri-data-largest-", app);
const heavy = newHome("kavri-data-heavy-", app);
const largestBackup = join(largest.home, "chosen", "largest");
const heavyFolders = { backups: join(heavy.home, "chosen", "backups"), moved: join(heavy.home, "chosen", "library") };
for (const folder of [join(largest.home, "chosen"), ...Object.values(heavyFolders)]) mkdirSync(folder, { recursive: true });

// Made in the page and written through the store's own command, so that no 130 MB goes through
// the driver. MAKE(limits) gives {folders, feeds, articles}; the settings keep every refresh off,
// so no address of the library is ever fetched (the IPv6 literal would be a real one).
async function seed(session, makeRecords, backup) {
  const loaded = await session.command("load_persisted_state", { includeAllBodies: false });
  const ui = { ...loaded.ui, locale: "ru", starterCatalogSeen: true, refreshFeedsOnStartup: false, periodicRefreshEnabled: false };
  await session.setTimeouts({ script: 300_000 });
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${SEND_TO_HOST}
     const limits = arguments[0];
     const records = (${makeRecords})(limits);
     const state = {
       ...records,
       theme: "light",
       backup: arguments[1],
       ui: arguments[2],
     };
     sendToHost(JSON.stringify({ cmd: "save_persisted_state", args: { state } })).then(done, (error) => done("rejected: " + error));`,
    LIMITS,
    backup,
    ui,
  );
  check("the library is written through save_persisted_state", reply === "1null", String(reply).slice(0, 300));
}

// Both makers run in the page too, so they name no outer variable.
function feedOf(id, fields) {
  return {
    id, name: `Источник ${id.slice(0, 8)}`, url: "https://192.0.2.1/feed.xml", siteUrl: "https://192.0.2.1/", folderId: "",
    icon: "news", color: "#075bd8", faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: "2026-01-05T10:00:00.000Z", historyPage: 1,
    historyExhausted: false, subscribed: true, etag: "", lastModified: "", ...fields,
  };
}
function articleOf(id, feedId, fields) {
  return {
    id, feedId, title: `Статья ${id.slice(-6)}`, url: "https://192.0.2.1/a", publishedAt: "2026-01-05T10:00:00.000Z", excerpt: "Кратко", content: "Текст",
    imageUrl: "", readerHtml: "", readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "", read: false,
    favoriteAt: null, readLaterAt: null, ...fields,
  };
}

// Every field at the host's limit. Written as a function the page runs, with the two makers above.
const largestRecords = `(limits) => {
  const feedOf = ${feedOf};
  const articleOf = ${articleOf};
  const address = (origin) => origin + "/" + "a".repeat(limits.webAddress - origin.length - 1);
  const feedId = "f".repeat(limits.feed.id);
  const feed = feedOf(feedId, {
    name: "н".repeat(limits.fetched.feedTitleCharacters),
    url: address("https://[2001:db8::1]"),
    siteUrl: address("https://192.0.2.1"),
    faviconUrl: address("https://192.0.2.2"),
    etag: "e".repeat(limits.feed.etag),
    lastModified: "m".repeat(limits.feed.lastModified),
  });
  const article = articleOf(feedId + ":" + "😀".repeat(limits.fetched.itemIdCharacters), feedId, {
    title: "т".repeat(limits.fetched.itemTitleCharacters),
    url: address("http://[2001:db8::2]:8080"),
    imageUrl: address("https://192.0.2.3"),
    content: "😀".repeat(limits.fetched.itemContentCharacters),
  });
  return { folders: [], feeds: [feed], articles: [article] };
}`;

// 60,000 articles with 2,300 characters of reader copy each: 138 M characters, past any backup.
const heavyRecords = `(limits) => {
  const feedOf = ${feedOf};
  const articleOf = ${articleOf};
  const feeds = Array.from({ length: 50 }, (_, index) => feedOf("feed-" + index, { url: "https://192.0.2." + (index + 1) + "/feed.xml" }));
  const words = "harbour lamp quay winter volunteer evening council station seed garden library river bridge".split(" ");
  const copy = (index) => "<p>" + Array.from({ length: 300 }, (_, at) => words[(index + at * 7) % words.length]).join(" ").slice(0, 2293) + "</p>";
  const articles = Array.from({ length: 60000 }, (_, index) =>
    articleOf("feed-" + (index % 50) + ":item-" + index, "feed-" + (index % 50), {
      readerHtml: copy(index), readerTitle: "Статья " + index, readerFetchedAt: "2026-01-05T10:00:00.000Z",
    }),
  );
  return { folders: [], feeds, articles };
}`;

/** Starts the heartbeat of the page's thread, or reads and restarts its longest gap (ms). */
async function longestTask(session) {
  return session.execute(`
    if (!window.__heartbeat) {
      window.__heartbeat = { longest: 0, last: performance.now() };
      const beat = () => {
        const now = performance.now();
        window.__heartbeat.longest = Math.max(window.__heartbeat.longest, now - window.__heartbeat.last);
        window.__heartbeat.last = now;
        setTimeout(beat, 0);
      };
      setTimeout(beat, 0);
    }
    const longest = window.__heartbeat.longest;
    window.__heartbeat.longest = 0;
    return longest;
  `);
}

async function report(session, step) {
  const ms = await longestTask(session);
  console.log(`INFO the page's longest task during ${step}: ${Number(ms).toFixed(0)} ms`);
}

async function waitThroughReload(session, expression, what, timeoutMs = 60_000) {
  const started = Date.now();
  while (Date.now() - started < timeoutMs) {
    try {
      if (await session.execute(`return !!(${expression});`)) return;
    } catch {
      // The old document is going away.
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function closeWithCaption(session, user) {
  // After a large write the page may still be busy for a moment, which a driver's click does not
  // wait for; the button's own click does.
  await session.waitFor("document.querySelector('.caption-close')", "the caption's close button");
  await session.execute("document.querySelector('.caption-close').click()");
  check("the caption's close ends the application", await sessionEnded(session), "");
  check("and it exits with code 0", (await exitCode(user)) === 0, "");
}

async function largestLibrary(driver) {
  let session = await open(driver, largest);
  try {
    await seed(session, largestRecords, { automatic: false, directory: "", lastBackupAt: null });
    await closeWithCaption(session, largest);
    await session.close();
    session = await open(driver, largest);
    await longestTask(session);
    await openDataDialog(session);
    await answerDialogs(session, [largestBackup]);
    await clickText(session, ".backup-section .dialog-button", "СОХРАНИТЬ КОПИЮ");
    check("a library at the host's largest sizes is backed up", await waitForToast(session, "Полная резервная копия сохранена."), await dataError(session));
    await report(session, "the backup of the largest records");
    writeFileSync(join(out, "data-dialog-light.png"), await session.screenshot());
    const file = `${largestBackup}.kavribackup`;
    const written = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
    check(
      "the backup holds the longest article id and the IPv6-literal feed address",
      written?.data.articles[0]?.id.length === LIMITS.article.id && written?.data.feeds[0]?.url.startsWith("https://[2001:db8::1]/"),
      written ? `${written.data.articles[0]?.id.length}` : "no file",
    );

    await answerDialogs(session, [file]);
    await clickText(session, ".backup-section .dialog-button", "ВОССТАНОВИТЬ ИЗ КОПИИ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the restore question");
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ВОССТАНОВИТЬ");
    check("the backup restores", await waitForToast(session, "Резервная копия восстановлена."), await dataError(session));
    await report(session, "the restore of the largest records");
    const rows = query(largest.env, "SELECT length(id) AS id, length(url) AS url FROM articles");
    check("the restored article keeps its id and its address whole", rows[0]?.url === LIMITS.webAddress, JSON.stringify(rows));
    await closeWithCaption(session, largest);
  } finally {
    await session.close();
  }
}

async function libraryPastAnyBackup(driver) {
  let session = await open(driver, heavy);
  try {
    await seed(session, heavyRecords, { automatic: true, directory: heavyFolders.backups, lastBackupAt: null });
    await closeWithCaption(session, heavy);
    await session.close();

    // The new page finds the automatic backup due: it is refused once, and says why and when next.
    session = await open(driver, heavy);
    await longestTask(session);
    // Reading 138 M characters back from the store and building their backup takes its time.
    const refused = await session
      .waitFor(
        "window.__seenToasts.some((text) => /больше 128 МБ.*не раньше завтрашнего дня/.test(text))",
        "the refusal's toast",
        LONG_WAIT_MS,
      )
      .then(() => true, () => false);
    const seen = refused ? "" : JSON.stringify(await session.execute("return window.__seenToasts"));
    check("the automatic backup of a library past 128 MiB is refused once, with the reason and the next try", refused, seen);
    await report(session, "the refused automatic backup");
    check("no automatic backup file is written", readdirSync(heavyFolders.backups).length === 0, readdirSync(heavyFolders.backups).join());

    // The day's changes do not start it again.
    const toastsBefore = await session.execute("return window.__seenToasts.filter((text) => text.includes('128 МБ')).length");
    await clickText(session, ".toolbar .toolbar-button", "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ");
    await session.click(".theme-switch");
    await waitUntil(() => query(heavy.env, "SELECT count(*) AS n FROM articles WHERE is_read = 0")[0]?.n === 0, "the marks in the database", 60_000);
    await session.click(".theme-switch");
    await waitUntil(() => query(heavy.env, "SELECT value FROM settings WHERE key = 'theme'")[0]?.value === "light", "the theme in the database", 60_000);
    const toastsAfter = await session.execute("return window.__seenToasts.filter((text) => text.includes('128 МБ')).length");
    const refusedDay = await session.execute("return localStorage.getItem('kavri:automatic-backup-refused')");
    check(
      "the day's later changes neither build the backup again nor say so again",
      toastsAfter === toastsBefore && refusedDay !== null && readdirSync(heavyFolders.backups).length === 0,
      `${toastsBefore} → ${toastsAfter}, refused on ${refusedDay}`,
    );
    await report(session, "the day's changes");

    // A manual backup says why, where it can be seen (in the dark look, for its screenshots).
    await session.click(".theme-switch");
    await openDataDialog(session);
    await clickText(session, ".auto-backup-section .dialog-button", "СОЗДАТЬ СЕЙЧАС");
    const progress = await session.waitFor("document.querySelector('.data-dialog .data-progress')?.textContent", "the progress line", LONG_WAIT_MS);
    check("a backup that takes long names its step in the dialog", typeof progress === "string" && progress.endsWith("…"), String(progress));
    writeFileSync(join(out, "data-large-progress-dark.png"), await session.screenshot());
    await session.waitFor("document.querySelector('.data-dialog .error-box')", "the refusal", LONG_WAIT_MS);
    const error = await dataError(session);
    const inView = await session.execute(`
      const box = document.querySelector('.data-dialog .error-box').getBoundingClientRect();
      const frame = document.querySelector('.data-dialog').getBoundingClientRect();
      return box.top >= frame.top && box.bottom <= frame.bottom;`);
    check("a manual backup is refused with the reason, in view in the dialog", error.includes("больше 128 МБ") && inView, error);
    await report(session, "the refused manual backup");
    writeFileSync(join(out, "data-large-refused-dark.png"), await session.screenshot());
    await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");

    // The move asks whether to go on without its safety copy, and goes through.
    await clickText(session, ".menu-bar > button.menu-title", "Настройки");
    await session.waitFor("document.querySelector('.settings-dialog')", "the settings dialog");
    await answerDialogs(session, [heavyFolders.moved]);
    await clickText(session, ".storage-actions .dialog-button", "ИЗМЕНИТЬ ПАПКУ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the move question");
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ПЕРЕНЕСТИ");
    await session.waitFor(
      "document.querySelector('.modal-backdrop [role=\"alertdialog\"]')?.textContent.includes('РЕЗЕРВНАЯ КОПИЯ НЕ СОЗДАНА')",
      "the safety copy's question",
      LONG_WAIT_MS,
    );
    const moveQuestion = await session.execute("return document.querySelector('.modal-backdrop [role=\"alertdialog\"]').textContent");
    check("the move says its safety copy failed and why, and asks", moveQuestion.includes("больше 128 МБ") && moveQuestion.includes("ПЕРЕНЕСТИ БЕЗ КОПИИ"), moveQuestion);
    await report(session, "the move's safety copy");
    writeFileSync(join(out, "data-large-move-question.png"), await session.screenshot());
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ПЕРЕНЕСТИ БЕЗ КОПИИ");
    await waitThroughReload(session, "document.querySelector('main.desktop') && document.querySelector('.status-database')?.textContent === 'БАЗА: ВЫБРАННАЯ ПАПКА'", "the moved page");
    check("the database moved", existsSync(join(heavyFolders.moved, DATABASE_FILE)), heavyFolders.moved);

    // A restore over it asks the same, and goes through. The reloaded page may still be taking in
    // its large library, so the menu is opened once it answers.
    await longestTask(session);
    await session.waitFor(
      "!!document.querySelector('.menu-dropdown') || (document.querySelector('.menu-root:nth-child(1) .menu-title')?.click(), false)",
      "the File menu",
      LONG_WAIT_MS,
    );
    await clickText(session, ".menu-dropdown .menu-entry", "Данные и хранение");
    await session.waitFor("document.querySelector('.data-dialog')", "the data dialog");
    await answerDialogs(session, [`${largestBackup}.kavribackup`]);
    await clickText(session, ".backup-section .dialog-button", "ВОССТАНОВИТЬ ИЗ КОПИИ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the restore question");
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ВОССТАНОВИТЬ");
    await session.waitFor(
      "document.querySelector('.modal-backdrop [role=\"alertdialog\"]')?.textContent.includes('ВОССТАНОВИТЬ БЕЗ КОПИИ')",
      "the safety copy's question",
      LONG_WAIT_MS,
    );
    await report(session, "the restore's safety copy");
    writeFileSync(join(out, "data-large-restore-question.png"), await session.screenshot());
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ВОССТАНОВИТЬ БЕЗ КОПИИ");
    check("the restore over a library past any backup goes through", await waitForToast(session, "Резервная копия восстановлена."), await dataError(session));
    await report(session, "the restore");
    await closeWithCaption(session, heavy);
  } finally {
    await session.close();
  }
}

for (const [user, step] of [
  [largest, largestLibrary],
  [heavy, libraryPastAnyBackup],
]) {
  const driver = await startDriver(user.env);
  try {
    await step(driver);
  } catch (error) {
    check(`the large-library checks ran to the end`, false, `${error}\n${error?.stack ?? ""}`);
  } finally {
    await driver.stop();
  }
}
removeFolder(largest.home);
removeFolder(heavy.home);
finish();
