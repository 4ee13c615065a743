// End-to-end checks of the data dialog and the close flow in the real application (a test build):
// a backup saved, the library changed, the backup restored and the database compared with what
// it held before, with the backup of the replaced library in the chosen backup folder; a backup
// made now and the daily one that a new folder gets at once; the subscriptions exported as OPML
// and imported into an empty library; and the application closed with the caption's button and
// by the window manager, each ending with exit code 0 and the last change in the database. The native file choosers are answered through the
// test build's door (kavri_test_answer_file_dialogs) with the paths this check picks.
//
//   node dataChecks.mjs --app BUILD/kavri --out BUILD/e2e/data   (on an X display with a window manager)
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { checkReport, removeFolder, sessionEnded, startDriver, appAndOutFolder } from "../page/webdriver.mjs";
import {
  answerDialogs,
  clickText,
  dataError,
  exitCode,
  newHome,
  open,
  openDataDialog,
  query,
  seedTheLibrary,
  waitForToast,
  waitUntil,
} from "./dataSession.mjs";

const { app, out } = appAndOutFolder("dataChecks.mjs");
const { check, finish } = checkReport();

/** What the comparison of a restore looks at: feeds, articles with their marks, and the settings that travel. */
function libraryRows(env) {
  const settings = Object.fromEntries(query(env, "SELECT key, value FROM settings").map((row) => [row.key, row.value]));
  return {
    folders: query(env, "SELECT id, name, position FROM folders ORDER BY id"),
    feeds: query(env, "SELECT id, name, url, site_url, folder_id FROM feeds ORDER BY id"),
    articles: query(env, "SELECT id, feed_id, title, is_read, favorite_at FROM articles ORDER BY id"),
    theme: settings.theme,
    textScale: settings.text_scale,
  };
}

/** The rows of each part that only one of two library reads holds, for a failed comparison to show. */
function rowDifferences(want, got) {
  const lines = [];
  for (const key of Object.keys(want)) {
    const wanted = [want[key]].flat().map((row) => JSON.stringify(row) ?? "nothing");
    const found = [got[key]].flat().map((row) => JSON.stringify(row) ?? "nothing");
    const missing = wanted.filter((row) => !found.includes(row));
    const extra = found.filter((row) => !wanted.includes(row));
    if (missing.length > 0 || extra.length > 0) lines.push(`${key}: want ${missing.join(" ") || "-"} | got ${extra.join(" ") || "-"}`);
  }
  return lines.join("\n");
}

const owner = newHome("kavri-data-", app);
const empty = newHome("kavri-data-empty-", app);
const backupPath = join(owner.home, "chosen", "library-backup");
const opmlPath = join(owner.home, "chosen", "subscriptions.opml");
const folderA = join(owner.home, "chosen", "backups-a");
const folderB = join(owner.home, "chosen", "backups-b");
for (const folder of [folderA, folderB]) mkdirSync(folder, { recursive: true });

/** The backups of one kind in a folder, by the names the page gives them. */
function backupsIn(folder, kind) {
  return readdirSync(folder).filter((name) => new RegExp(`^kavri-${kind}-\\d{4}-\\d\\d-\\d\\dT[\\d-]+Z\\.kavribackup$`).test(name));
}

// First run: the library is seeded through the store's own command, then the caption closes the
// window right after a change, which the close flow must save.
async function seedAndCloseWithCaption(driver) {
  const session = await open(driver, owner);
  try {
    const saved = await seedTheLibrary(session);
    check("the library is seeded through save_persisted_state", saved === "1null", saved);
    await session.click(".theme-switch");
    const theme = await session.execute("return document.documentElement.getAttribute('data-theme')");
    await session.click(".caption-close");
    check("the caption's close button ends the application", await sessionEnded(session), "");
    const code = await exitCode(owner);
    check("closed with the caption's button, the application exits with code 0", code === 0, `${code}`);
    const stored = libraryRows(owner.env);
    check("the change made just before the caption's close is in the database", stored.theme === theme, `${stored.theme} (want ${theme})`);
    check("the seeded rows stay in the database", stored.feeds.length === 3 && stored.articles.length === 4, JSON.stringify(stored.feeds.length));
  } finally {
    await session.close();
  }
}

// Second run: back up, change, restore, compare; export the subscriptions; close by the window
// manager right after a change.
async function backupRestoreExportAndWindowManagerClose(driver) {
  const session = await open(driver, owner);
  try {
    // What the backup must bring back, read whole: a read that found a part missing would make
    // the restore's comparison wait for a library that never was.
    const before = await waitUntil(() => {
      const rows = libraryRows(owner.env);
      return rows.feeds.length === 3 && rows.articles.length === 4 && rows.theme !== undefined && rows.textScale !== undefined ? rows : null;
    }, "the seeded library in the database");

    await openDataDialog(session);
    const summary = await session.execute("return [...document.querySelectorAll('.data-summary dt')].map((node) => node.textContent)");
    check("the data dialog counts sources, articles, favourites and read-later items", summary.join() === "3,4,1,0", summary.join());
    writeFileSync(join(out, "data-dialog.png"), await session.screenshot());

    await answerDialogs(session, [backupPath]);
    await clickText(session, ".backup-section .dialog-button", "СОХРАНИТЬ КОПИЮ");
    const saved = await waitForToast(session, "Полная резервная копия сохранена.");
    check("saving a backup says so", saved, await dataError(session));
    const file = `${backupPath}.kavribackup`;
    const written = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
    check(
      "the backup lands at the chosen path with its extension, as version 3 with every article and body",
      written?.format === "kavri-backup" &&
        written.version === 3 &&
        written.data.articles.length === 4 &&
        written.data.articles.some((article) => article.content.includes('& <всё> "прочее"')),
      written ? `${written.format} ${written.version} ${written.data.articles.length}` : "no file",
    );
    await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");
    await session.waitFor("!document.querySelector('.data-dialog')", "the data dialog to close");

    // Changes to undo: every article read, a larger text, the other theme.
    await clickText(session, ".toolbar .toolbar-button", "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ");
    await session.click(".text-size-group .text-size-step:last-child");
    await session.click(".theme-switch");
    const changed = await waitUntil(() => {
      const rows = libraryRows(owner.env);
      return rows.articles.every((article) => article.is_read === 1) && rows.theme !== before.theme && rows.textScale !== before.textScale
        ? rows
        : null;
    }, "the changes in the database").catch(() => null);
    check("the changes reach the database before the restore", changed !== null, "");

    // A backup folder, with automatic backups off: the restore still backs up first.
    await openDataDialog(session);
    await answerDialogs(session, [folderA]);
    await clickText(session, ".auto-backup-section .dialog-button", "ВЫБРАТЬ ПАПКУ");
    const chosen = await session
      .waitFor(`document.querySelector('.backup-folder')?.textContent.includes(${JSON.stringify(folderA)})`, "the chosen folder")
      .catch(() => false);
    check("the chosen backup folder shows in the dialog", chosen === true, await dataError(session));

    await answerDialogs(session, [file]);
    await clickText(session, ".backup-section .dialog-button", "ВОССТАНОВИТЬ ИЗ КОПИИ");
    await session.waitFor("document.querySelector('.modal-backdrop [role=\"alertdialog\"]')", "the restore question");
    const question = await session.execute("return document.querySelector('.modal-backdrop [role=\"alertdialog\"]').textContent");
    check(
      "the restore asks with the file's name and counts",
      question.includes("library-backup.kavribackup") && question.includes("Источники: 3") && question.includes("Публикации: 4"),
      question,
    );
    writeFileSync(join(out, "data-restore-question.png"), await session.screenshot());
    await clickText(session, '.modal-backdrop [role="alertdialog"] button', "ВОССТАНОВИТЬ");
    const restored = await waitForToast(session, "Резервная копия восстановлена.");
    check("the restore says so and closes the dialog", restored && !(await session.execute("return !!document.querySelector('.data-dialog')")), "");
    const after = await waitUntil(() => {
      const rows = libraryRows(owner.env);
      return JSON.stringify(rows) === JSON.stringify(before) ? rows : null;
    }, "the restored database").catch(() => libraryRows(owner.env));
    check("after the restore the database holds what it held at the backup", JSON.stringify(after) === JSON.stringify(before), rowDifferences(before, after));
    const beforeRestore = backupsIn(folderA, "before-restore");
    const safety = beforeRestore.length === 1 ? JSON.parse(readFileSync(join(folderA, beforeRestore[0]), "utf8")) : null;
    check(
      "the restore first wrote the library it replaced into the backup folder, automatic backups off",
      safety !== null && safety.data.articles.every((article) => article.read === true),
      beforeRestore.join(", "),
    );
    const shownTheme = await session.execute("return document.documentElement.getAttribute('data-theme')");
    check("the page shows the restored theme", shownTheme === before.theme, `${shownTheme}`);

    await openDataDialog(session);
    await answerDialogs(session, [opmlPath]);
    await clickText(session, ".opml-section .dialog-button", "ЭКСПОРТ OPML");
    const exported = await waitForToast(session, "Подписки экспортированы в OPML.");
    const opml = existsSync(opmlPath) ? readFileSync(opmlPath, "utf8") : "";
    check(
      "the subscriptions are exported as OPML, names escaped",
      exported && opml.includes('xmlUrl="https://192.0.2.1/feed.xml"') && opml.includes("Альфа &amp; Ко") && opml.includes("Бета &quot;B&quot;"),
      opml.slice(0, 200),
    );

    // A cancelled chooser ends the operation silently.
    await answerDialogs(session, [null]);
    await clickText(session, ".opml-section .dialog-button", "ИМПОРТ OPML");
    // The import asks for the file from the backup worker, which takes a moment to start: its busy
    // mark may not be drawn yet right after the click, and an operation clicked while it runs is
    // refused. Wait for the mark to show (a quick end may pass unseen), then to go.
    await session
      .waitFor("!!document.querySelector('.data-dialog [aria-busy=\"true\"]')", "the cancelled import to start", 5000)
      .catch(() => undefined);
    await session.waitFor("!document.querySelector('.data-dialog [aria-busy=\"true\"]')", "the cancelled import to end");
    check("a cancelled chooser leaves no error", (await dataError(session)) === "", await dataError(session));

    await clickText(session, ".auto-backup-section .dialog-button", "СОЗДАТЬ СЕЙЧАС");
    const now = await waitForToast(session, "Резервная копия в выбранной папке создана.");
    const last = await session.execute("return document.querySelector('.last-backup').textContent");
    check(
      "creating a backup now writes it into the folder and tells when",
      now && backupsIn(folderA, "auto").length === 1 && last.startsWith("Последняя копия: "),
      `${backupsIn(folderA, "auto").join(", ")} | ${last}`,
    );
    // Automatic backups on, then a new folder: the daily backup follows into it at once.
    await session.click(".auto-backup-section input[type=checkbox]");
    await answerDialogs(session, [folderB]);
    await clickText(session, ".auto-backup-section .dialog-button", "ВЫБРАТЬ ПАПКУ");
    const automatic = await waitForToast(session, "Автоматическая резервная копия создана.");
    check("with automatic backups on, a new folder gets a backup at once", automatic && backupsIn(folderB, "auto").length === 1, backupsIn(folderB, "auto").join(", "));
    const settings = () =>
      Object.fromEntries(
        query(owner.env, "SELECT key, value FROM settings WHERE key IN ('automatic_backup', 'backup_directory', 'last_backup_at')").map(
          (row) => [row.key, row.value],
        ),
      );
    const kept = await waitUntil(() => {
      const backup = settings();
      return backup.backup_directory === folderB && backup.last_backup_at !== "" && backup.automatic_backup !== undefined ? backup : null;
    }, "the backup settings in the database").catch(() => settings());
    check("the backup folder, the switch and the last time reach the database", kept.backup_directory === folderB, JSON.stringify(kept));
    await clickText(session, ".data-footer .dialog-button", "ЗАКРЫТЬ");

    // The window manager's close, right after a change.
    await session.click(".text-size-group .text-size-step:last-child");
    const scale = await session.execute("return document.querySelector('.text-size-value').textContent");
    const pid = readFileSync(`${owner.record}.pid`, "utf8").trim();
    const windows = execFileSync("wmctrl", ["-lp"], { encoding: "utf8", env: owner.env });
    const line = windows.split("\n").find((entry) => entry.split(/\s+/)[2] === pid);
    if (!line) throw new Error(`no window of process ${pid}: ${windows}`);
    execFileSync("wmctrl", ["-i", "-c", line.split(/\s+/)[0]], { env: owner.env });
    check("the window manager's close ends the application", await sessionEnded(session), "");
    const code = await exitCode(owner);
    check("closed by the window manager, the application exits with code 0", code === 0, `${code}`);
    const closed = libraryRows(owner.env);
    check("the change made just before the window manager's close is in the database", Number(closed.textScale) === 1.1, `${closed.textScale} (shown ${scale})`);
  } finally {
    await session.close();
  }
}

// Third run, in an empty home: the exported list imported into an empty library.
async function importIntoEmptyLibrary(driver) {
  const session = await open(driver, empty);
  try {
    await openDataDialog(session);
    await answerDialogs(session, [opmlPath]);
    await clickText(session, ".opml-section .dialog-button", "ИМПОРТ OPML");
    // The refresh that follows fails at once (see HOSTS) and may replace the first toast quickly.
    const imported = await waitForToast(session, /Импортировано (и обновлено )?источников: 3\./);
    check("the import into an empty library says how many sources came", imported, await dataError(session));
    const rows = await waitUntil(() => {
      const feeds = libraryRows(empty.env).feeds;
      return feeds.length === 3 ? feeds : null;
    }, "the imported feeds in the database").catch(() => libraryRows(empty.env).feeds);
    const folders = libraryRows(empty.env).folders.map((folder) => folder.name).sort();
    check(
      "the imported feeds and their folders are in the new database",
      rows.map((feed) => feed.url).sort().join() ===
        ["https://192.0.2.1/feed.xml", "https://192.0.2.2/feed.xml", "https://198.18.0.3/feed.xml"].join() &&
        folders.join() === ["Новости & «мир»", "Техника"].sort().join(),
      `${rows.map((feed) => `${feed.name} ${feed.url}`).join("; ")} | ${folders.join("; ")}`,
    );
    check("the imported names read as written", rows.map((feed) => feed.name).sort().join() === ["Альфа & Ко", 'Бета "B"', "Гамма"].sort().join(), rows.map((feed) => feed.name).join());
    writeFileSync(join(out, "data-after-import.png"), await session.screenshot());
    await session.click(".caption-close");
    check("the caption's close ends the application after the import", await sessionEnded(session), "");
    const code = await exitCode(empty);
    check("and it exits with code 0", code === 0, `${code}`);
  } finally {
    await session.close();
  }
}

for (const [user, steps] of [
  [owner, [seedAndCloseWithCaption, backupRestoreExportAndWindowManagerClose]],
  [empty, [importIntoEmptyLibrary]],
]) {
  const driver = await startDriver(user.env);
  try {
    for (const step of steps) await step(driver);
  } catch (error) {
    check(`the data checks ran to the end`, false, `${error}\n${error?.stack ?? ""}`);
  } finally {
    await driver.stop();
  }
}
removeFolder(owner.home);
removeFolder(empty.home);
finish();
