// The reading side end to end in the real application (test build), its sites served on loopback
// by the fixture server (fixtureServer.mjs), which the program is told to count as a public site:
// a source added by its site's address (discovery) and by its feed's; thirteen feeds refreshed six,
// six and one at a time; a broken feed marked with its error while the others refresh; search and
// the date filter narrowing the list; at most three image requests at once; a read mark and a
// favourite kept across a restart; and the same server refused by the rules of a release. Screens
// of each pane state, light and dark, go to OUT.
//
//   node readingChecks.mjs --app BUILD/kavri --out BUILD/e2e/reading
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  KEY,
  Session,
  addSource,
  appAndOutFolder,
  checkReport,
  databaseOf,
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
    // A refreshing glyph blinks, and from just under full opacity: one that reached full opacity
    // would lose its layer at each blink and have the pane laid out again, hundreds at a time in
    // a big refresh. The blink's steps are read by moving its animation, then put back.
    const blink = await session.execute(`
      const glyph = document.querySelector('.source-glyph.status-refreshing');
      const [animation] = glyph.getAnimations();
      if (!animation) return null;
      const at = animation.currentTime;
      const seen = [0, 300, 500, 800].map((ms) => {
        animation.currentTime = ms;
        return Number(getComputedStyle(glyph).opacity);
      });
      animation.currentTime = at;
      return seen;
    `);
    check(
      "a refreshing glyph blinks and never reaches full opacity",
      Array.isArray(blink) && blink.every((opacity) => opacity < 1) && Math.min(...blink) < 0.5,
      JSON.stringify(blink),
    );
    // Only a row in sight blinks: hundreds of blinks for rows out of sight held the page through a
    // big refresh. The sources section is made short, so that the last rows leave it; scrolled
    // into sight, the last one blinks, in step with the first (the blink's period is 900 ms).
    const rowAt = (index) => `[...document.querySelectorAll('.sidebar-sources .source-row-wrap')].at(${index})`;
    const blinkOf = (row) =>
      `${row}.querySelector('.source-glyph.status-refreshing')?.getAnimations().find((animation) => animation.animationName === 'kavri-glyph-blink')`;
    const firstStart = await session.execute(`return ${blinkOf(rowAt(0))}?.startTime ?? null`);
    await session.execute("Object.assign(document.querySelector('.sidebar-sources').style, { flex: 'none', height: '120px' })");
    await session.waitFor(`!${rowAt(-1)}.hasAttribute('data-shown')`, "the last source out of sight");
    const outOfSight = await session.execute(
      `return { blinks: ${blinkOf(rowAt(-1))} !== undefined, opacity: Number(getComputedStyle(${rowAt(-1)}.querySelector('.source-glyph')).opacity) }`,
    );
    check("a refreshing source out of sight does not blink", outOfSight.blinks === false && outOfSight.opacity === 1, JSON.stringify(outOfSight));
    await session.execute(`${rowAt(-1)}.scrollIntoView({ block: "end" })`);
    const inStep = `(() => {
      const start = ${blinkOf(rowAt(-1))}?.startTime;
      if (typeof start !== 'number' || !${rowAt(-1)}.hasAttribute('data-shown')) return false;
      const apart = Math.abs(start - ${firstStart}) % 900;
      return Math.min(apart, 900 - apart) < 1;
    })()`;
    const stepped = await session.waitFor(inStep, "the last source blinking in step with the first").then(() => true, () => false);
    check(
      "a source scrolled into sight blinks in step with those that blinked before",
      typeof firstStart === "number" && stepped,
      `first started at ${firstStart}, the last at ${await session.execute(`return ${blinkOf(rowAt(-1))}?.startTime ?? null`)}`,
    );
    await session.execute(`
      const section = document.querySelector('.sidebar-sources');
      Object.assign(section.style, { flex: '', height: '' });
      section.scrollTop = 0;
    `);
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
    // A letter typed draws the list's rows on the screen only: the rows beyond its lower edge, kept
    // ready for scrolling, come once its first frame is drawn. Read as the found list is written,
    // in the task of the letter, before any frame.
    const rowsBelow = `(() => {
      const list = document.querySelector('.article-list');
      const bottom = list.getBoundingClientRect().bottom;
      return [...list.querySelectorAll('.article-list-row')].filter((row) => row.getBoundingClientRect().top >= bottom).length;
    })()`;
    const belowAtOnce = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const found = () => {
        const titles = [...document.querySelectorAll('.article-list-row .article-card-title')];
        return titles.length > 0 && titles.every((title) => title.textContent.includes('назад'));
      };
      const observer = new MutationObserver(() => {
        if (!found()) return;
        observer.disconnect();
        done(${rowsBelow});
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      const input = document.querySelector('.search-input');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'назад');
      input.dispatchEvent(new Event('input', { bubbles: true }));`);
    check("a letter typed draws no row below the screen before its first frame", belowAtOnce === 0, `${belowAtOnce} rows below`);
    const belowLater = await session.waitFor(rowsBelow, "rows below the screen for scrolling").catch(() => 0);
    check("the rows below the screen are drawn after that frame", belowLater > 0, `${belowLater} rows below`);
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
    const card = await session.waitFor(
      `(() => {
        const card = [...document.querySelectorAll('.article-card')].find((c) => c.textContent.includes(${JSON.stringify(title)}));
        card?.scrollIntoView({ block: "center" });
        return card?.className;
      })()`,
      "the read article after a restart",
      30_000,
    );
    check("a read mark survives a restart", card.includes("is-read"), card);
    // The refresh that starts with the program may still reorder the list under the pointer: find,
    // bring into view and click the card in one step, again until the article opens.
    await session.waitFor(
      `(() => {
        if (document.querySelector('.reader-title')?.textContent === ${JSON.stringify(title)}) return true;
        const card = [...document.querySelectorAll('.article-card')].find((c) => c.textContent.includes(${JSON.stringify(title)}));
        card?.scrollIntoView({ block: "center" });
        card?.click();
        return false;
      })()`,
      "the article opened again",
      30_000,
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

// A narrow window over a long library, as a user reads it: the list is hidden while an article is
// read, and a refresh then must neither grow it by itself (which once blanked the whole window)
// nor page every feed's archive; back on the list the user finds the card where it was.
const LONG_FEEDS = ["mike", "november", "oscar", "papa"];
const LONG_LIBRARY = 20_000;

/** The stored articles of the long library: older than every item the feeds serve, spread over the feeds. */
function seedLongLibrary(database) {
  const feeds = LONG_FEEDS.map((name, index) => `SELECT ${index} AS n, id FROM feeds WHERE url LIKE '%/feeds/${name}.xml'`).join(" UNION ALL ");
  execFileSync("sqlite3", [
    database,
    `WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < ${LONG_LIBRARY - 1}),
          feed AS (${feeds})
     INSERT INTO articles (id, feed_id, title, url, published_at, excerpt, is_read)
     SELECT 'long-' || i, feed.id, 'Архивная публикация ' || i, '${fixture.origin}/posts/long/' || i,
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-41 days', '-' || (i * 7) || ' minutes'),
            'Анонс архивной публикации ' || i, 0
     FROM seq JOIN feed ON feed.n = i % ${LONG_FEEDS.length};`,
  ]);
  return Number(execFileSync("sqlite3", [database, "SELECT count(*) FROM articles"], { encoding: "utf8" }).trim());
}

/** The first card wholly in the list's view: its title and how far below the list's top it lies. */
const firstCardInView = `
  const list = document.querySelector('.article-list');
  const top = list.getBoundingClientRect().top;
  const card = [...list.querySelectorAll('.article-card')].find((c) => c.getBoundingClientRect().top >= top);
  return card ? [card.querySelector('.article-card-title').textContent, Math.round(card.getBoundingClientRect().top - top)] : null;`;

/** Resolves after two frames have been drawn, so that what a change set in motion is on screen. */
const twoFrames = (session) =>
  session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");

/** Waits until the list's offset stays the same across two drawn frames. */
async function settledList(session) {
  const offset = () => session.execute("return document.querySelector('.article-list').scrollTop");
  for (let last = await offset(), rounds = 0; ; rounds += 1) {
    await twoFrames(session);
    const now = await offset();
    if (now === last) return;
    if (rounds > 100) throw new Error("the list's offset never settled");
    last = now;
  }
}

const windowWhole = `return !!document.querySelector('main.desktop .title-bar .caption-close') && !!document.querySelector('.articles-pane')`;

async function narrowLongLibrary() {
  const own = userFolders("kavri-reading-narrow-");
  own.env.TZ = "UTC";
  const database = databaseOf(own.env);
  const driver = await startDriver(own.env);
  try {
    let session = await open(driver, [publicServer]);
    try {
      for (const name of LONG_FEEDS) {
        const added = await addSource(session, `${fixture.origin}/feeds/${name}.xml`);
        if (added !== "added") check(`the feed ${name} is added`, false, added);
      }
      await session.waitFor(`document.querySelectorAll('.feed-row').length === ${LONG_FEEDS.length}`, "the long library's feeds");
    } finally {
      await session.execute("document.querySelector('.caption-close').click()").catch(() => undefined);
      await sessionEnded(session, 60_000);
      await session.close();
    }
    const stored = seedLongLibrary(database);
    check(`the long library holds at least ${LONG_LIBRARY} articles`, stored >= LONG_LIBRARY, String(stored));

    session = await open(driver, [publicServer]);
    try {
      await session.post("kavri_test_lift_minimum_size");
      await session.setWindowRect({ width: 520, height: 860 });
      await session.waitFor("innerWidth === 520", "the narrow window");
      await showAll(session);
      await session.waitFor(`${listCount} === ${stored}`, "the whole long library listed", 60_000);
      // Every article a card of its own: a story plan arriving midway would move the cards.
      await session.execute("document.querySelector('.story-grouping-control.active')?.click()");
      await session.waitFor("!document.querySelector('.story-grouping-control.active')", "story grouping off");
      await session.waitFor("document.querySelector('.articles-pane:not([hidden]) .article-card')", "the list's cards");
      await shootBothLooks(session, "narrow-long-list");

      // Read a card some way down the list.
      // The rows drawn there are measured and the list corrects its offset by what they differ
      // from the estimate; the place is read once the offset holds from one frame to the next.
      await session.execute("document.querySelector('.article-list').scrollTop = 2400");
      await session.waitFor("document.querySelector('.article-list').scrollTop > 1000", "the list scrolled");
      await settledList(session);
      const place = await session.execute(firstCardInView);
      await session.execute(
        `[...document.querySelectorAll('.article-card')].find((c) => c.querySelector('.article-card-title').textContent === arguments[0]).click()`,
        place[0],
      );
      await session.waitFor(
        `document.querySelector('.reader-title')?.textContent === ${JSON.stringify(place[0])} && document.querySelector('.articles-pane').hidden`,
        "the article read with the list hidden",
      );
      await shootBothLooks(session, "narrow-long-reading");

      // A refresh while the list is hidden.
      const before = fixture.log.length;
      await session.execute(`${toolbarButton("↻")}.click()`);
      await until(
        () => fixture.log.slice(before).filter((entry) => entry.kind === "feeds" && entry.answeredAt !== null).length >= LONG_FEEDS.length,
        "the refresh's feed requests",
      );
      await session.waitFor("document.querySelectorAll('.source-glyph.status-refreshing').length === 0", "the refresh to end", 30_000);
      await twoFrames(session);
      await twoFrames(session);
      check("the window stays whole after the refresh", (await session.execute(windowWhole)) === true);
      const grown = await session.execute("return Number.parseFloat(document.querySelector('.article-list-inner')?.style.height ?? 'NaN')");
      check("the hidden list did not grow by itself", grown > 0 && grown < 100 * 200, String(grown));
      const paged = fixture.log.slice(before).filter((entry) => /[?&]paged?=/.test(entry.search));
      check("no older page is fetched", paged.length === 0, paged.map((entry) => entry.path + entry.search).join(" "));

      // Back to the list: the same card at the same place.
      await session.execute(
        "[...document.querySelectorAll('.section-tab')].find((tab) => tab.textContent.includes('ЛЕНТА')).click()",
      );
      await session.waitFor("!document.querySelector('.articles-pane').hidden", "the list shown again");
      await settledList(session);
      const back = await session.execute(firstCardInView);
      check(
        "the list keeps its place across the tab switch",
        back !== null && back[0] === place[0] && Math.abs(back[1] - place[1]) <= 2,
        JSON.stringify([place, back]),
      );
      check("and the window is still whole", (await session.execute(windowWhole)) === true);

      // A pane that fails to draw: the failure in its place, the window around it, and its
      // reload button bringing the page back.
      // The fault: a node the list pane drew is taken away behind React's back, so that removing
      // it (the search cleared) fails in the middle of drawing the pane.
      await session.keys(".search-input", "Архивная");
      await session.waitFor("document.querySelector('.articles-pane .filter-strip')", "the filter strip of the search");
      await session.execute("document.body.append(document.querySelector('.articles-pane .filter-strip'))");
      await session.execute("document.querySelector('.search-clear').click()");
      await session.waitFor("document.querySelector('.render-fault')", "the pane's failure shown");
      await session.execute("document.body.querySelector(':scope > .filter-strip')?.remove()");
      check("a pane's failure leaves the title bar and its caption buttons", (await session.execute(
        "return !!document.querySelector('.title-bar .caption-close') && !!document.querySelector('.render-fault button')",
      )) === true);
      await shootBothLooks(session, "narrow-render-fault");
      await session.setWindowRect({ width: 1380, height: 860 });
      await session.waitFor("innerWidth === 1380", "the wide window");
      await shootBothLooks(session, "render-fault");
      await session.execute("document.querySelector('.render-fault button').click()");
      await session.waitFor("document.querySelector('.workspace') && !document.querySelector('.render-fault')", "the page reloaded", 60_000);
      check("its reload button brings the page back", true);
    } finally {
      await session.execute("document.querySelector('.caption-close').click()").catch(() => undefined);
      await sessionEnded(session, 60_000);
      await session.close();
    }
  } finally {
    await driver.stop();
    removeFolder(own.home);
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
    // A site address typed without its scheme goes through the browser's own form check to the
    // host, which answers for it as for the full address.
    await session.press(KEY.escape);
    await session.waitFor("!document.querySelector('form.add-source-dialog')", "the add-source dialog to close");
    // WebDriver's own click on the button skips that check; a click of the X pointer does not.
    await session.execute(`${toolbarButton("ДОБАВИТЬ ИСТОЧНИК")}.click()`);
    await session.waitFor("document.querySelector('#add-source-address')", "the add-source dialog");
    await session.keys("#add-source-address", `127.0.0.1:${fixture.port}/feeds/alpha.xml`);
    const button = await session.execute(`
      const box = document.querySelector('form.add-source-dialog button[type=submit]').getBoundingClientRect();
      return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2), innerWidth, innerHeight];`);
    const windowId = execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
    const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", windowId], { encoding: "utf8" });
    const size = Object.fromEntries(geometry.trim().split("\n").map((line) => line.split("=")));
    check("the active X window is the program's", Number(size.WIDTH) === button[2] && Number(size.HEIGHT) === button[3], geometry.replace(/\n/g, " "));
    execFileSync("xdotool", ["mousemove", "--window", windowId, String(button[0]), String(button[1]), "click", "1"]);
    const bare = await session
      .waitFor("document.querySelector('form.add-source-dialog .form-error')?.textContent", "the host's answer", 30_000)
      .then((text) => text.replace(/^!\s*/, "").trim())
      .catch(() => "nothing shown");
    check(
      "an address without its scheme reaches the host and gets the host's answer",
      bare === "Локальные и служебные адреса не поддерживаются.",
      bare,
    );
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
  await narrowLongLibrary();
} catch (error) {
  check("the narrow long-library checks ran to the end", false, String(error && error.stack ? error.stack : error));
}
try {
  await releaseRules();
} catch (error) {
  check("the release-rules check ran to the end", false, String(error));
}
await fixture.close();
removeFolder(home);
report.finish();
