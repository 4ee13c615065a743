// End-to-end checks of the reader view in the real application: a feed and its article pages
// served by a fixture server on loopback (admitted by the test build's switch for that one
// address and port), an article opened in READER, its copy painted with its image from the media
// scheme, loading and error states, and after a restart the copy shown from the store without a
// second fetch. Then the storage budget: copies seeded through the page's own save command, the
// slider moved to 500 MB, and the oldest copy trimmed in the database while favourites and
// read-later copies stay. Screenshots of the states go to --out.
//
//   node readerChecks.mjs --app BUILD/kavri --out BUILD/e2e/reader
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { SEND_TO_HOST, addSource, articleCard, checkReport, databaseOf, instanceGone, openDesktop, queryDatabase, removeFolder, sessionEnded, sleep, startDriver, userFolders } from "../page/webdriver.mjs";
import { serve } from "../page/fixtureServer.mjs";

const args = process.argv.slice(2);
const option = (name) => {
  const index = args.indexOf(name);
  return index >= 0 ? args[index + 1] : undefined;
};
const app = option("--app");
const out = option("--out") ?? join(tmpdir(), "kavri-reader-e2e");
if (!app) {
  console.error("usage: readerChecks.mjs --app BINARY [--out FOLDER]");
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const { check, finish } = checkReport();

// The fixture server: one feed, three article pages (the second held until released, the third
// missing) and their pictures, every address on this server alone.

function png(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3)]);
  for (let x = 0; x < width; x += 1) row.set([r, (g + x) % 256, b], 1 + x * 3);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(pixels)), chunk("IEND", Buffer.alloc(0))]);
}

const ARTICLES = [
  { slug: "harbour", title: "Harbour lights return", published: "2026-05-20T10:00:00Z" },
  { slug: "station", title: "Seed library opens in the station", published: "2026-05-19T10:00:00Z" },
  { slug: "missing", title: "A page that is gone", published: "2026-05-18T10:00:00Z" },
  // One of DOMPurify's clobbering payloads in the article's body: the form's input stands in for
  // the form's parentNode, which once sent Readability's walk round the two for ever.
  {
    slug: "clobbered",
    title: "A form that names its parent",
    published: "2026-05-17T10:00:00Z",
    inside: "<div onclick=alert(0)><form onsubmit=alert(1)><input onfocus=alert(2) name=parentNode>123</form></div>",
  },
];

function articlePage(article) {
  const paragraphs = Array.from(
    { length: 6 },
    (_, index) =>
      `<p>Paragraph ${index + 1} of ${article.title.toLowerCase()}: the volunteers worked through the winter, and the town ` +
      `came out on the first warm evening to see what they had made. <a href="/more/${index}">More</a></p>`,
  ).join("\n");
  return `<!doctype html><html><head><meta charset="utf-8"><title>${article.title} | Fixture Gazette</title>
<meta property="og:site_name" content="Fixture Gazette"><script>document.title = "ran";</script></head>
<body><header><nav><a href="/">Home</a></nav></header><article><h1>${article.title}</h1>
<p class="byline">By Ada Fixture</p>
<figure><img src="/img/${article.slug}.png" alt="${article.title}" width="480" height="240" onerror="document.title='owned'"><figcaption>Picture of ${article.slug}</figcaption></figure>
${paragraphs}${article.inside ?? ""}
<img src="/pixel.gif" width="1" height="1"></article><footer>© Fixture</footer></body></html>`;
}

const requests = new Map();
let releaseHeld = () => undefined;
const held = new Promise((resolve) => (releaseHeld = resolve));
const server = await serve(async (request, response) => {
  const path = new URL(request.url, "http://fixture").pathname;
  requests.set(path, (requests.get(path) ?? 0) + 1);
  const base = server.origin;
  if (path === "/feed.xml") {
    const items = ARTICLES.map(
      (article) =>
        `<item><title>${article.title}</title><link>${base}/article/${article.slug}</link><guid>${article.slug}</guid>` +
        `<pubDate>${new Date(article.published).toUTCString()}</pubDate><description>A short note on ${article.slug}.</description></item>`,
    ).join("");
    response.writeHead(200, { "Content-Type": "application/rss+xml" });
    response.end(`<?xml version="1.0"?><rss version="2.0"><channel><title>Fixture Gazette</title><link>${base}/</link>${items}</channel></rss>`);
    return;
  }
  const article = ARTICLES.find((entry) => path === `/article/${entry.slug}`);
  if (article && article.slug !== "missing") {
    if (article.slug === "station") await held;
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(articlePage(article));
    return;
  }
  const image = ARTICLES.find((entry) => path === `/img/${entry.slug}.png`);
  if (image) {
    response.writeHead(200, { "Content-Type": "image/png" });
    response.end(png(480, 240, [20, 90, 160]));
    return;
  }
  response.writeHead(404, { "Content-Type": "text/plain" });
  response.end("not here");
});
const { port, origin } = server;

const { home, env } = userFolders("kavri-reader-");
const database = databaseOf(env);
const sql = (query) => queryDatabase(database, query);

async function waitForRows(query, test, timeoutMs = 20_000) {
  const started = Date.now();
  for (;;) {
    const rows = sql(query);
    if (test(rows) || Date.now() - started > timeoutMs) return rows;
    await sleep(100);
  }
}

const open = (driver) => openDesktop(driver, app, { args: [`--kavri-test-public-server=127.0.0.1:${port}`] });

async function quit(session) {
  await session.click(".caption-close");
  check("the application ends for the restart", (await sessionEnded(session)) && (await instanceGone(env.XDG_RUNTIME_DIR, `--kavri-test-public-server=127.0.0.1:${port}`)), "");
  await session.close();
}

const READER_TAB = ".reader-mode-tabs [role=tab]:nth-child(2)";
const PAINTED = `(() => {
  const images = [...document.querySelectorAll('.reader-extracted-content img')];
  return images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);
})()`;

async function shoot(session, name) {
  writeFileSync(join(out, `${name}.png`), await session.screenshot());
  console.log(`screenshot ${name}.png`);
}

async function setTheme(session, theme) {
  if ((await session.execute("return document.documentElement.getAttribute('data-theme')")) !== theme) {
    await session.click(".theme-switch");
    await session.waitFor(`document.documentElement.getAttribute('data-theme') === '${theme}'`, `the ${theme} theme`);
  }
}

async function firstRun(driver) {
  const session = await open(driver);
  try {
    check("the fixture feed is subscribed", (await addSource(session, `${origin}/feed.xml`)) === "added");
    await session.waitFor(`${articleCard("Harbour lights return")} !== undefined`, "the fixture feed's articles", 20_000);

    await session.execute(`${articleCard("Harbour lights return")}.click()`);
    await session.click(READER_TAB);
    await session.waitFor(PAINTED, "the painted reader copy", 30_000);
    const painted = await session.execute(`
      const content = document.querySelector('.reader-extracted-content');
      return {
        sources: [...content.querySelectorAll('img')].map((image) => image.getAttribute('src')),
        html: content.innerHTML,
        title: document.title,
        heading: document.querySelector('.reader-title').textContent,
      };`);
    check(
      "the copy's image loads from the media scheme",
      painted.sources.length === 1 && painted.sources.every((source) => source.startsWith("kavri-media:")),
      painted.sources.join(", "),
    );
    check(
      "the copy holds no script, handler, pixel or remote address",
      !/<script|onerror|pixel|127\.0\.0\.1:\d+\/img/.test(painted.html) && painted.title !== "ran" && painted.title !== "owned",
      painted.title,
    );
    check("the heading is the extracted title", painted.heading === "Harbour lights return | Fixture Gazette", painted.heading);
    const stored = await waitForRows(
      "SELECT b.reader_html AS html, b.reader_site_name AS site FROM article_bodies b JOIN articles a ON a.id = b.article_id WHERE a.url LIKE '%/article/harbour'",
      (rows) => rows[0]?.html?.includes("Paragraph 6"),
    );
    check("the copy reaches the database", stored[0]?.html?.includes("Paragraph 6") && stored[0]?.site === "Fixture Gazette", "");
    for (const theme of ["light", "dark"]) {
      await setTheme(session, theme);
      await shoot(session, `reader-full-${theme}`);
    }

    // Loading: the second page is held by the server until the screenshots are taken.
    await session.execute(`${articleCard("Seed library opens in the station")}.click()`);
    await session.waitFor("document.querySelector('.reader-fetch-primary')?.textContent.includes('ЗАГРУЖАЮ')", "the loading state");
    for (const theme of ["dark", "light"]) {
      await setTheme(session, theme);
      await shoot(session, `reader-loading-${theme}`);
    }
    // Switching away while it loads: the late copy must not show in the next article's view.
    await session.execute(`${articleCard("A page that is gone")}.click()`);
    await session.waitFor("document.querySelector('.reader-fetch-error') !== null", "the error of the missing page", 20_000);
    releaseHeld();
    await waitForRows(
      "SELECT b.reader_html AS html FROM article_bodies b JOIN articles a ON a.id = b.article_id WHERE a.url LIKE '%/article/station'",
      (rows) => rows[0]?.html?.includes("Paragraph 6"),
    );
    const errorView = await session.execute(`return {
      // Not "error": the driver's client reads a value's error key as the driver's own failure.
      failure: document.querySelector('.reader-fetch-error')?.textContent ?? '',
      copy: document.querySelector('.reader-extracted-content')?.textContent ?? '',
      heading: document.querySelector('.reader-title').textContent,
      fallback: document.querySelector('.reader-feed-fallback')?.textContent ?? '',
    }`);
    check(
      "a late copy of another article never shows in the view of the one now open",
      errorView.copy === "" && errorView.heading === "A page that is gone",
      JSON.stringify(errorView),
    );
    check("the failed page says why and keeps the feed's text", errorView.failure.includes("404") && errorView.fallback.includes("missing"), errorView.failure);
    const read = sql("SELECT is_read AS read FROM articles WHERE url LIKE '%/article/missing'");
    check("the failure does not change the article's read mark beyond its opening", read[0]?.read === 1, JSON.stringify(read));
    for (const theme of ["light", "dark"]) {
      await setTheme(session, theme);
      await shoot(session, `reader-error-${theme}`);
    }

    // A page whose form clobbers its own parentNode: a copy, and a page that still answers.
    await session.execute(`${articleCard("A form that names its parent")}.click()`);
    await session.waitFor(PAINTED, "the copy of the page whose form names its parent", 30_000);
    const clobbered = await session.execute(`return {
      html: document.querySelector('.reader-extracted-content').innerHTML,
      heading: document.querySelector('.reader-title').textContent,
    }`);
    check(
      "a page whose form clobbers its parentNode gets its copy, without the form or its handlers",
      clobbered.heading.startsWith("A form that names its parent") && clobbered.html.includes("Paragraph 6") && !/<form|<input|alert/.test(clobbered.html),
      clobbered.heading,
    );

    // Narrow: the window below its minimum, which the test build can lift.
    await session.execute(`${articleCard("Harbour lights return")}.click()`);
    await session.waitFor(PAINTED, "the painted copy again", 20_000);
    const lifted = await session.post("kavri_test_lift_minimum_size");
    if (lifted === "1null") {
      for (const theme of ["dark", "light"]) {
        await setTheme(session, theme);
        await session.setWindowRect({ width: 520, height: 860 });
        await session.waitFor("innerWidth <= 560", "the narrow window");
        await sleep(300);
        await shoot(session, `reader-narrow-${theme}`);
        await session.setWindowRect({ width: 1380, height: 860 });
        await session.waitFor("innerWidth > 1000", "the wide window again");
      }
    } else {
      check("the window's minimum size can be lifted for the narrow screenshots", false, lifted);
    }
    await sleep(500);
    await quit(session);
  } catch (error) {
    await session.close();
    throw error;
  }
}

async function secondRun(driver) {
  const fetchedBefore = requests.get("/article/harbour") ?? 0;
  const session = await open(driver);
  try {
    await session.waitFor(`${articleCard("Harbour lights return")} !== undefined`, "the stored articles");
    await session.execute(`${articleCard("Harbour lights return")}.click()`);
    await session.waitFor(PAINTED, "the stored copy after the restart", 20_000);
    const text = await session.execute("return document.querySelector('.reader-extracted-content').textContent");
    check(
      "after a restart the copy is shown from the store without fetching the page again",
      text.includes("Paragraph 6") && (requests.get("/article/harbour") ?? 0) === fetchedBefore,
      `page fetched ${requests.get("/article/harbour")} times`,
    );
    await seedLargeCopies(session);
    await budgetChecks(session);
    await quit(session);
  } catch (error) {
    await session.close();
    throw error;
  }
}

// Older articles whose copies only the store holds: 34 ordinary ones of 8 million characters
// (together just over 500 MB as both sides count them, so that the oldest two must go), and a
// favourite and a read-later article older than all. Fifty newer articles without bodies stand
// before them in the list; the first load still carries the newest fifty bodies, these among
// them. Each copy goes in a message of its own.
const BIG = 8_000_000;
const BIG_COUNT = 34;
const bigId = (index) => `big-${String(index).padStart(2, "0")}`;
async function seedLargeCopies(session) {
  await session.setTimeouts({ script: 600_000 });
  const seeded = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const BIG = arguments[0];
     ${SEND_TO_HOST}
     const call = (cmd, args) =>
       sendToHost(JSON.stringify({ cmd, args })).then((reply) => {
         if (reply[0] !== "1") throw new Error(cmd + ": " + reply.slice(1));
         return JSON.parse(reply.slice(1));
       });
     (async () => {
       const state = await call("load_persisted_state", { includeAllBodies: false });
       const feedId = state.feeds[0].id;
       const row = (id, publishedAt, marks = {}) => ({
         id, feedId, title: id, url: "https://example.invalid/" + id, publishedAt, excerpt: "", content: "",
         imageUrl: "", readerHtml: "", readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "",
         read: true, favoriteAt: null, readLaterAt: null, ...marks,
       });
       const body = (id, html, fetchedAt) => ({
         articleId: id, content: "", readerHtml: html, readerTitle: id, readerByline: "", readerSiteName: "", readerFetchedAt: fetchedAt,
       });
       const changes = (articles, bodies) => ({
         upsertFolders: [], deleteFolderIds: [], upsertFeeds: [], deleteFeedIds: [], upsertArticles: articles,
         upsertArticleBodies: bodies, deleteArticleIds: [], theme: state.theme, backup: state.backup, ui: state.ui,
       });
       const fillers = Array.from({ length: 50 }, (_, index) => row("filler-" + index, "2026-06-0" + (1 + (index % 9)) + "T00:00:00.000Z"));
       const bigIds = Array.from({ length: arguments[1] }, (_, index) => "big-" + String(index).padStart(2, "0"));
       const fetchedAt = (index) => new Date(Date.UTC(2020, 0, 1 + index)).toISOString();
       const old = [
         ...bigIds.map((id, index) => row(id, fetchedAt(index))),
         row("kept-favourite", "2019-01-01T00:00:00.000Z", { favoriteAt: "2026-01-01T00:00:00.000Z" }),
         row("kept-later", "2019-01-01T00:00:00.000Z", { readLaterAt: "2026-01-01T00:00:00.000Z" }),
       ];
       await call("apply_persisted_changes", { changes: changes([...fillers, ...old], [
         body("kept-favourite", "<p>favourite copy</p>", "2019-01-01T00:00:00.000Z"),
         body("kept-later", "<p>read-later copy</p>", "2019-01-01T00:00:00.000Z"),
       ]) });
       const huge = "<p>" + "x".repeat(BIG) + "</p>";
       for (const [index, id] of bigIds.entries()) {
         await call("apply_persisted_changes", { changes: changes([], [body(id, huge, fetchedAt(index))]) });
       }
       return call("get_stored_reader_cache_bytes", {});
     })().then(done, (error) => done("failed: " + error));`,
    BIG,
    BIG_COUNT,
  );
  check("the large copies are seeded through the page's save command", typeof seeded === "number" && seeded > 500 * 1024 * 1024, `${seeded}`);
}

async function openDataDialog(session) {
  await session.click(".menu-root:nth-child(1) .menu-title");
  await session.execute(
    "[...document.querySelectorAll('.menu-entry')].find((entry) => entry.textContent.includes('Данные и хранение')).click()",
  );
  await session.waitFor("document.querySelector('.cache-section') !== null", "the data dialog's cache section");
  await session.waitFor("!document.querySelector('.cache-totals output').textContent.includes('СЧИТАЮ')", "the measured cache", 20_000);
}

// The dialog measures again when it opens, so the seeded copies count without a restart.
async function budgetChecks(session) {
  {
    await openDataDialog(session);
    const shown = await session.execute("return document.querySelector('.cache-totals output').textContent");
    check("the dialog counts the stored copies", /МБ|ГБ/.test(shown), shown);
    await shoot(session, "data-dialog-cache-light");
    // A toast lasts a few seconds, and the trim may take longer on a loaded machine: every toast
    // shown from here on is kept for the check below.
    await session.execute(`
      window.__seenToasts = [];
      new MutationObserver(() => {
        for (const toast of document.querySelectorAll('.toast')) {
          if (!window.__seenToasts.includes(toast.textContent)) window.__seenToasts.push(toast.textContent);
        }
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    `);
    await session.execute(`
      const slider = document.querySelector('.cache-slider');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '0');
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    `);
    const rows = await waitForRows(
      "SELECT article_id AS id, length(reader_html) AS size FROM article_bodies WHERE article_id LIKE 'big-%' OR article_id LIKE 'kept-%' ORDER BY article_id",
      (found) => found.find((row) => row.id === bigId(1))?.size === 0,
      120_000,
    );
    const sizes = Object.fromEntries(rows.map((row) => [row.id, row.size]));
    const trimmed = Array.from({ length: BIG_COUNT }, (_, index) => bigId(index)).filter((id) => sizes[id] === 0);
    check(
      "the 500 MB limit trims the oldest copies and only as many as it must",
      trimmed.join() === [bigId(0), bigId(1)].join() && Object.keys(sizes).length === BIG_COUNT + 2,
      trimmed.join(),
    );
    check("favourite and read-later copies are never trimmed", sizes["kept-favourite"] > 0 && sizes["kept-later"] > 0, JSON.stringify(sizes));
    const toast = await session
      .waitFor("window.__seenToasts.find((text) => text.includes('Лимит кэша применён'))", "the limit's toast")
      .catch(async () => (await session.execute("return window.__seenToasts.join(' | ')")) ?? "");
    check("the limit says it was applied", toast.includes("Лимит кэша применён"), toast);
    const limit = await waitForRows("SELECT value FROM settings WHERE key = 'cache_limit_mb'", (found) => found[0]?.value === "500");
    check("the chosen limit is stored", limit[0]?.value === "500", JSON.stringify(limit));
    await session.click(".data-dialog .dialog-close");
    await setTheme(session, "dark");
    await openDataDialog(session);
    await shoot(session, "data-dialog-cache-dark");
    await session.click(".data-dialog .dialog-close");
  }
}

const driver = await startDriver(env);
try {
  await firstRun(driver);
  await secondRun(driver);
} catch (error) {
  check("reader checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
} finally {
  releaseHeld();
  await driver.stop();
  server.close();
  removeFolder(home);
}
finish();
