// The reading side end to end in the real application (test build), its sites served on loopback
// by the fixture server (fixtureServer.mjs), which the program is told to count as a public site:
// a source added by its site's address (discovery) and by its feed's; thirteen feeds refreshed six,
// six and one at a time; a broken feed marked with its error while the others refresh; search and
// the date filter narrowing the list; at most three image requests at once; a read mark and a
// favourite kept across a restart; and the same server refused by the rules of a release. Screens
// of each pane state, light and dark, go to OUT.
//
//   node readingChecks.mjs --app BUILD/kavri --out BUILD/e2e/reading
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  Session,
  addSource,
  appAndOutFolder,
  checkReport,
  removeFolder,
  sessionEnded,
  sleep,
  startDriver,
  toolbarButton,
  userFolders,
} from "../page/webdriver.mjs";
import { startFixtureServer } from "./fixtureServer.mjs";

const { app, out } = appAndOutFolder("readingChecks.mjs");

const report = checkReport();
const { check } = report;
const fixture = await startFixtureServer();
const publicServer = `--kavri-test-public-server=127.0.0.1:${fixture.port}`;
// The dates of the items are read in one zone, whatever the machine's.
const { home, env } = userFolders("kavri-reading-");
env.TZ = "UTC";

/** Waits, polling, until TEST holds on this side (the fixture server's log). */
async function until(test, what, timeoutMs = 60_000) {
  const started = Date.now();
  while (!test()) {
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

async function open(driver, programArgs) {
  const session = await Session.create(driver.base, { binary: app, args: programArgs });
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load", 30_000);
  await session.waitForShownWindow(30_000);
  await session.waitFor("document.querySelector('.workspace')", "the workspace", 30_000);
  await session.closeStarterCatalog();
  return session;
}

const listCount = "Number.parseInt(document.querySelector('.list-count')?.textContent ?? 'NaN', 10)";

const showAll = (session) =>
  session.execute(
    "[...document.querySelectorAll('.selection-row')].find((row) => row.textContent.includes('Все публикации')).click()",
  );

const feedRows = `[...document.querySelectorAll('.feed-row')].map((row) => row.textContent)`;

async function shoot(session, name) {
  writeFileSync(join(out, `${name}.png`), await session.screenshot());
  console.log(`screenshot ${name}.png`);
}

async function pickScheme(session, id) {
  await session.execute(
    "if (!document.querySelector('.theme-picker')) document.querySelector('.scheme-gallery-button').click();",
  );
  await session.waitFor(`document.querySelector('[data-scheme-id="${id}"]')`, `the option ${id}`);
  await session.click(`[data-scheme-id="${id}"]`);
  await session.waitFor(`document.documentElement.getAttribute('data-scheme') === '${id}'`, `scheme ${id}`);
  await session.execute("document.querySelector('.theme-picker .dialog-close')?.click()");
}

/** Both looks of the state on screen; the light one last, as the checks go on in it. */
async function shootBothLooks(session, name) {
  await pickScheme(session, "dark-terminal");
  await shoot(session, `reading-${name}-dark`);
  await pickScheme(session, "light-classic");
  await shoot(session, `reading-${name}-light`);
}

const FEEDS = [
  "alpha",
  "bravo",
  "charlie",
  "delta",
  "echo",
  "foxtrot",
  "golf",
  "hotel",
  "india",
  "juliet",
  "kilo",
  "lima",
  "broken",
];

async function firstRun(driver) {
  const session = await open(driver, [publicServer]);
  try {
    await pickScheme(session, "light-classic");
    await shootBothLooks(session, "empty-library");

    // Images are held until three wait, so that a fourth at once would be seen.
    fixture.holdInGroups("images", () => 3);
    check(
      "a source is added by its site's address (discovery)",
      (await addSource(session, `${fixture.origin}/site/alpha`)) === "added",
    );
    const found = await session.execute(`return ${feedRows}`);
    check(
      "the discovered feed is listed with its title",
      found.some((text) => text.includes("Лента alpha")),
      found.join(" | "),
    );
    check(
      "discovery read the site's page, then the feed it names",
      fixture.log.some((entry) => entry.path === "/site/alpha") && fixture.log.some((entry) => entry.path === "/feeds/alpha.xml"),
    );
    check("a source is added by its feed's address", (await addSource(session, `${fixture.origin}/feeds/bravo.xml`)) === "added");
    await showAll(session);
    await session.waitFor(`${listCount} === 6`, "the six articles of two feeds");
    await session.waitFor(
      "[...document.querySelectorAll('.article-card-thumbnail img')].filter((img) => img.complete && img.naturalWidth > 0).length >= 6",
      "the six thumbnails",
      30_000,
    );
    const imageRequests = fixture.log.filter((entry) => entry.kind === "images").length;
    check(
      "at most three image requests are in flight, and three are",
      fixture.mostInFlight.images === 3 && imageRequests >= 6,
      `most ${fixture.mostInFlight.images} of ${imageRequests}`,
    );
    fixture.open("images");

    for (const name of FEEDS.slice(2)) {
      const added = await addSource(session, `${fixture.origin}/feeds/${name}.xml`);
      if (added !== "added") check(`the feed ${name} is added`, false, added);
    }
    await session.waitFor(`document.querySelectorAll('.feed-row').length === ${FEEDS.length}`, "thirteen sources");
    await showAll(session);
    await session.waitFor(`${listCount} === ${FEEDS.length * 3}`, "every feed's articles");
    await shootBothLooks(session, "many-items");

    // Refresh: every feed has a newer item now, one is broken, and the feeds are held in groups
    // of six, the last of the one left, to see how many come at once.
    fixture.refreshed();
    fixture.breakFeed("broken");
    const before = fixture.log.length;
    const groups = fixture.holdInGroups("feeds", (released) => Math.min(6, FEEDS.length - released), { paused: true });
    await session.execute(`${toolbarButton("↻")}.click()`);
    await session.waitFor(
      `document.querySelectorAll('.source-glyph.status-refreshing').length === ${FEEDS.length}`,
      "every source marked as refreshing",
    );
    await until(() => fixture.held("feeds") === 6, "the first six feed requests");
    await shootBothLooks(session, "loading");
    groups.resume();
    await until(() => groups.reduce((sum, group) => sum + group.length, 0) === FEEDS.length, "every feed request").catch(
      () => undefined,
    );
    const sizes = groups.map((group) => group.length);
    check("thirteen feeds refresh six, six and one at a time", sizes.join() === "6,6,1", sizes.join());
    check("no more than six feed requests are in flight", fixture.mostInFlight.feeds <= 6, String(fixture.mostInFlight.feeds));
    const ordered = groups.every(
      (group, index) =>
        index === 0 ||
        group.every((entry) =>
          groups[index - 1].every((earlier) => earlier.answeredAt !== null && earlier.answeredAt <= entry.arrivedAt),
        ),
    );
    check("each group starts only once the one before is answered", ordered);
    check(
      "the refresh asked for every feed once",
      fixture.log.slice(before).filter((entry) => entry.kind === "feeds").length === FEEDS.length,
    );
    fixture.open("feeds");

    await session.waitFor("document.querySelectorAll('.feed-row-status.error').length > 0", "the broken feed's error", 30_000);
    const errored = await session.execute(
      `return [...document.querySelectorAll('.feed-row')].filter((row) => row.querySelector('.feed-row-status.error')).map((row) => row.textContent)`,
    );
    check(
      "the broken feed, and only it, shows its error",
      errored.length === 1 && errored[0].includes("broken"),
      errored.join(" | "),
    );
    await session.waitFor(
      `${listCount} === ${FEEDS.length * 3 + FEEDS.length - 1}`,
      "the newer items of the twelve working feeds",
      30_000,
    );
    check("the other twelve feeds still refresh", true);
    await session.execute("document.querySelector('.feed-row-status.error').scrollIntoView({ block: 'center' })");
    await shootBothLooks(session, "error");

    // Search narrows the list to what matches, and clearing it brings the list back.
    await session.keys(".search-input", "india свежая");
    await session.waitFor(`${listCount} === 1`, "one search result").catch(() => undefined);
    const searched = await session.execute(
      `return [${listCount}, [...document.querySelectorAll('.article-card-title')].map((t) => t.textContent)]`,
    );
    check("search narrows the list", searched[0] === 1 && searched[1][0] === "india свежая", JSON.stringify(searched));
    await session.execute("document.querySelector('.search-clear').click()");
    await session.waitFor(`${listCount} === ${FEEDS.length * 4 - 1}`, "the whole list again");

    // The date filter: today has each working feed's newer item and every feed's item of today.
    await session.click(".date-filter-button");
    await session.waitFor("document.querySelector('.date-quick-button')", "the date popover");
    const quick = async (label) => {
      await session.execute(
        `[...document.querySelectorAll('.date-quick-button')].find((b) => b.textContent === ${JSON.stringify(label)}).click()`,
      );
    };
    await quick("СЕГОДНЯ");
    const today = FEEDS.length * 2 - 1;
    await session.waitFor(`${listCount} === ${today}`, "today's articles").catch(() => undefined);
    check("the date filter keeps today's articles", (await session.execute(`return ${listCount}`)) === today);
    if (!(await session.execute("return !!document.querySelector('.date-quick-button')")))
      await session.click(".date-filter-button");
    await quick("7 ДНЕЙ");
    const week = FEEDS.length * 3 - 1;
    await session.waitFor(`${listCount} === ${week}`, "the last seven days' articles").catch(() => undefined);
    check("the date filter keeps the last seven days", (await session.execute(`return ${listCount}`)) === week);
    const day = await session.execute(`
      if (!document.querySelector('.calendar-day')) document.querySelector('.date-filter-button').click();
      const days = [...document.querySelectorAll('.calendar-day.has-articles')];
      return days.length;`);
    check("the calendar marks the days that have articles", day >= 1, String(day));
    if (!(await session.execute("return !!document.querySelector('.date-quick-button')")))
      await session.click(".date-filter-button");
    await quick("ЛЮБАЯ");
    await session.waitFor(`${listCount} === ${FEEDS.length * 4 - 1}`, "every article again");
    await session.execute("document.body.click()");

    // Read and favourite one article, then leave. The card is read and clicked in one go: the list
    // may be drawn anew between two scripts.
    await session.waitFor("document.querySelector('.article-card .article-card-title')", "an article card");
    const title = await session.execute(`const card = document.querySelector('.article-card');
      const title = card.querySelector('.article-card-title').textContent;
      card.click();
      return title;`);
    await session.waitFor(
      `document.querySelector('.reader-title')?.textContent === ${JSON.stringify(title)}`,
      "the article opened",
    );
    await session.execute(
      "[...document.querySelectorAll('.reader-tool')].find((b) => b.textContent.includes('В ИЗБРАННОЕ')).click()",
    );
    await session.waitFor(
      "[...document.querySelectorAll('.reader-tool')].some((b) => b.textContent.includes('В ИЗБРАННОМ'))",
      "the favourite mark",
    );

    // A narrow window: the panes give way to one another.
    await session.post("kavri_test_lift_minimum_size");
    await session.setWindowRect({ width: 520, height: 860 });
    await session.waitFor("innerWidth === 520", "the narrow window");
    await shootBothLooks(session, "narrow");
    await session.setWindowRect({ width: 1380, height: 860 });
    await session.waitFor("innerWidth === 1380", "the wide window again");
    return title;
  } finally {
    // Leave the way a user does, through the caption's close button: the close flow writes the
    // last marks before the program ends (a bare exit command would drop a change set not yet due).
    await session.execute("document.querySelector('.caption-close').click()").catch(() => undefined);
    await sessionEnded(session, 60_000);
    await session.close();
  }
}

async function secondRun(driver, title) {
  const session = await open(driver, [publicServer]);
  try {
    await session.waitFor(
      `document.querySelectorAll('.feed-row').length === ${FEEDS.length}`,
      "the thirteen sources after a restart",
      30_000,
    );
    await showAll(session);
    await session.execute(
      `[...document.querySelectorAll('.article-card')].find((c) => c.textContent.includes(${JSON.stringify(title)}))?.scrollIntoView()`,
    );
    const card = await session.waitFor(
      `[...document.querySelectorAll('.article-card')].find((c) => c.textContent.includes(${JSON.stringify(title)}))?.className`,
      "the read article after a restart",
      30_000,
    );
    check("a read mark survives a restart", card.includes("is-read"), card);
    await session.execute(
      `[...document.querySelectorAll('.article-card')].find((c) => c.textContent.includes(${JSON.stringify(title)})).click()`,
    );
    await session.waitFor(
      `document.querySelector('.reader-title')?.textContent === ${JSON.stringify(title)}`,
      "the article opened again",
    );
    const favourite = await session.execute(
      "return [...document.querySelectorAll('.reader-tool')].map((b) => b.textContent).join(' | ')",
    );
    check("a favourite survives a restart", favourite.includes("В ИЗБРАННОМ"), favourite);
  } finally {
    await session
      .execute(`window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd: "exit_application", args: {} }));`)
      .catch(() => undefined);
    await session.close();
  }
}

// Without the switch the program keeps the rules a release has, and the same server is refused.
async function releaseRules() {
  const other = userFolders("kavri-reading-release-");
  const driver = await startDriver(other.env);
  const session = await open(driver, []);
  try {
    const before = fixture.log.length;
    const refused = await addSource(session, `${fixture.origin}/feeds/alpha.xml`);
    check("the release rules refuse the fixture server", refused === "Локальные и служебные адреса не поддерживаются.", refused);
    check("and nothing reaches it", fixture.log.length === before, `${fixture.log.length - before} requests`);
  } finally {
    await session
      .execute(`window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd: "exit_application", args: {} }));`)
      .catch(() => undefined);
    await session.close();
    await driver.stop();
    removeFolder(other.home);
  }
}

const driver = await startDriver(env);
try {
  const title = await firstRun(driver);
  await secondRun(driver, title);
} catch (error) {
  check("the reading checks ran to the end", false, String(error && error.stack ? error.stack : error));
} finally {
  await driver.stop();
}
try {
  await releaseRules();
} catch (error) {
  check("the release-rules check ran to the end", false, String(error));
}
await fixture.close();
removeFolder(home);
report.finish();
