// End-to-end checks of story grouping in the real application: a library with a Russian and an
// English item about one story from two feeds is written through the store's own command, and the
// page, started on it, groups them in its clustering worker into one row of two sources; opening
// that row marks both read (read back from the database file as well). Screenshots of the grouped
// list, light and dark, in the narrow layout.
//
//   node storyGrouping.mjs --app BUILD/kavri --out BUILD/e2e/stories
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  appAndOutFolder,
  checkReport,
  databaseOf,
  openDesktop,
  queryDatabase,
  removeFolder,
  sessionEnded,
  sleep,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";
import { articleRecord, feedRecord, seedLibrary } from "../page/records.mjs";

const { app, out } = appAndOutFolder("storyGrouping.mjs");

const { home, env } = userFolders("kavri-stories-");
const { check, finish } = checkReport();
const database = databaseOf(env);

/** The read marks of the stored articles, by id; empty when the file cannot be read yet. */
function storedReadMarks() {
  return Object.fromEntries(queryDatabase(database, "SELECT id, is_read FROM articles").map((row) => [row.id, row.is_read]));
}

async function waitForStoredRead(ids) {
  const started = Date.now();
  for (;;) {
    const marks = storedReadMarks();
    if (ids.every((id) => marks[id] === 1) || Date.now() - started > 10_000) return marks;
    await sleep(50);
  }
}

const hoursAgo = (hours) => new Date(Date.now() - hours * 3_600_000).toISOString();

function feed(id, name, icon, color) {
  return feedRecord(id, { name, url: `https://${id}.example.org/rss.xml`, icon, color, lastUpdated: hoursAgo(0) });
}

function article(id, feedId, title, excerpt, hours) {
  return articleRecord(id, feedId, { title, publishedAt: hoursAgo(hours), excerpt, content: `<p>${excerpt}</p>` });
}

const STORY = ["ru-gta", "en-gta"];
const library = {
  feeds: [feed("igry", "Игровые новости", "game", "#087d7b"), feed("wire", "Game Wire", "news", "#b3261e")],
  articles: [
    article(
      "ru-gta",
      "igry",
      "GTA 6 перенесли на 2026 год",
      "Rockstar объявила, что выход GTA 6 переносится: игра выйдет в 2026 году, а не осенью.",
      1,
    ),
    article("en-gta", "wire", "GTA 6 delayed to 2026", "Rockstar says GTA 6 has been delayed and now arrives in 2026.", 2),
    article("ru-weather", "igry", "В Москве ожидается снег", "Синоптики обещают снег и гололёд в выходные.", 3),
  ],
};

async function pickScheme(session, id) {
  await session.pickScheme(id);
  await session.execute("document.querySelector('.theme-picker .dialog-close')?.click()");
}

async function checks(session) {
  // No refresh at start: the feeds' addresses lead nowhere in a test.
  const saved = await seedLibrary(session, (loaded) => ({
    ...loaded,
    ...library,
    ui: { ...loaded.ui, refreshFeedsOnStartup: false, periodicRefreshEnabled: false, starterCatalogSeen: true },
  }));
  check("the library is written through the store's command", saved === "1null", saved);
  await session.execute("location.reload()");
  await session.waitFor("document.querySelector('main.desktop') && document.querySelectorAll('.article-list-row').length > 0", "the reloaded list");

  await session.waitFor("document.querySelector('.story-cluster-card')", "a story row", 20_000);
  const row = await session.execute(`
    const card = document.querySelector('.story-cluster-card');
    return {
      meta: card.querySelector('.story-cluster-meta').textContent,
      title: card.querySelector('.article-title').textContent,
      rows: document.querySelectorAll('.story-cluster-wrap').length,
      singles: [...document.querySelectorAll('.article-card-wrap .article-card-title')].map((title) => title.textContent),
      toast: document.querySelector('.toast')?.textContent ?? '',
    };
  `);
  check(
    "the Russian and the English item of two feeds show as one story row",
    row.rows === 1 && row.meta.includes("2 ИСТОЧНИКА · СЮЖЕТ"),
    JSON.stringify(row),
  );
  check("the other article stands alone", row.singles.length === 1 && row.singles[0] === "В Москве ожидается снег", JSON.stringify(row.singles));
  check("grouping raised no notice", row.toast === "", row.toast);

  await session.click(".story-cluster-toggle");
  await session.waitFor("document.querySelectorAll('.story-source-row').length === 2", "the story's member list");
  const expanded = await session.execute(
    "return [...document.querySelectorAll('.story-source-copy b')].map((name) => name.textContent)",
  );
  check("the expanded story lists both sources", expanded.join() === "Игровые новости,Game Wire", expanded.join());

  await session.setWindowRect({ width: 1380, height: 860 });
  const lifted = await session.post("kavri_test_lift_minimum_size");
  if (lifted !== "1null") check("the window's minimum size can be lifted for the narrow screenshots", false, lifted);
  for (const [theme, scheme] of [
    ["light", "light-classic"],
    ["dark", "dark-terminal"],
  ]) {
    await pickScheme(session, scheme);
    for (const width of [1380, 520]) {
      await session.setWindowRect({ width, height: 760 });
      await session.waitFor(`innerWidth === ${width}`, `the width ${width}`);
      await sleep(300);
      writeFileSync(join(out, `stories-${width}-${theme}.png`), await session.screenshot());
      console.log(`screenshot stories-${width}-${theme}.png`);
    }
  }
  await pickScheme(session, "light-classic");
  await session.setWindowRect({ width: 1380, height: 860 });
  await session.waitFor("innerWidth === 1380", "the wide window");

  // After the screenshots' resizes and scheme changes the row must have stopped moving and nothing
  // (the closing theme picker) may lie over it, or the click lands beside it.
  await session.waitFor(
    `(() => {
      const card = document.querySelector('.story-cluster-card');
      if (!card || document.querySelector('.theme-picker')) return false;
      const r = card.getBoundingClientRect();
      const key = [r.x, r.y, r.width, r.height].join();
      const same = window.__storyCardRect === key;
      window.__storyCardRect = key;
      const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return same && top !== null && card.contains(top);
    })()`,
    "the story row settled and uncovered",
    20_000,
  );
  // The row goes read; on a loaded machine the new grouping after the marks may also run past
  // its time budget and show the two articles apart, so no unread story row is what counts
  // here, and the marks themselves are read from the database below.
  const opened =
    "document.querySelector('.story-cluster-card.is-read') || (!document.querySelector('.story-cluster-card.is-unread') && document.querySelectorAll('.article-list-row').length > 0)";
  // A row drawn anew just as the click arrives loses it: while the reading pane still asks for a
  // publication after a while, nothing was opened, and the row is clicked again.
  const nothingOpened = "(document.querySelector('.reader-pane, .reader-view')?.textContent ?? '').includes('Выберите публикацию')";
  try {
    for (let attempt = 1; ; attempt += 1) {
      await session.click(".story-cluster-card");
      const done = await session.waitFor(opened, "the opened story read", 10_000).then(() => true, () => false);
      if (done) break;
      if (attempt === 3 || !(await session.execute(`return ${nothingOpened};`))) {
        await session.waitFor(opened, "the opened story read", 30_000);
        break;
      }
    }
  } catch (error) {
    const state = await session.execute(`return {
      card: document.querySelector('.story-cluster-card')?.className ?? 'none',
      selected: document.querySelector('.article-list-row .selected, .selected')?.textContent?.slice(0, 80) ?? 'none',
      dialog: document.querySelector('[role="dialog"], [role="alertdialog"]')?.className ?? 'none',
      reader: document.querySelector('.reader-pane, .reader-view')?.textContent?.slice(0, 80) ?? 'none',
    };`);
    throw new Error(`${error.message}: ${JSON.stringify(state)}`);
  }
  const marks = await waitForStoredRead(STORY);
  check(
    "opening the story marks both of its articles read, in the database too",
    marks["ru-gta"] === 1 && marks["en-gta"] === 1 && marks["ru-weather"] === 0,
    JSON.stringify(marks),
  );
}

const driver = await startDriver(env);
let session = null;
try {
  session = await openDesktop(driver, app, { keepCatalog: true });
  await checks(session);
} catch (error) {
  check("story grouping checks ran to the end", false, String(error && error.stack ? error.stack : error));
} finally {
  if (session) {
    await session.post("plugin:window|close").catch(() => undefined);
    if (!(await sessionEnded(session))) await session.close();
  }
  await driver.stop();
  removeFolder(home);
}
finish();
