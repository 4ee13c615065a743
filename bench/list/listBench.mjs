// The list benchmark, in the real program (its benchmark build, bench_list_app, driven through
// WebKitWebDriver under Xvfb): opening a selection of 100,000 articles and scrolling it.
//
// Ours: the program's own page on a library of 100,000 articles in 40 feeds, written once through
// the store's own command and loaded by the page as at any start. With the favourites shown, a
// click on "Все публикации" in the sources pane: the page picks the selection's articles out of the
// library, orders them, lays out the first rows through the virtualiser and paints them. Then
// the list is scrolled 120 px in every animation frame for 300 frames, as a fast fling would,
// with the page loading further rows as the end of the drawn part comes near.
// Floor: a bare page (floor.html) in the same view of the same program, on the same origin, with
// the same library read through the same bridge command, a scroll box of the same place and size,
// and the program's own stylesheet, look and card markup with rows as tall as ours: the same click
// makes it keep the selection's articles, sort them newest first and write the visible rows as
// plain elements; each scroll event writes the rows of the new place. No framework.
// Fair because both sides run in the same web view, window and display, one after the other in
// each round (the order alternating), start from a fresh load of their page with the library in
// memory, paint the same rows in the same look, and are timed by the same script: time to the
// first painted row is from the click to the second animation frame after the first new row is in
// the document; the worst frame is the longest gap between two animation frames while the same
// script scrolls the same distance. Beside them each run prints where the time went: the click's
// own script, the scroll handlers' and the style and layout per frame.
//
// Ends with
//   goal list_open: R (ours X ms vs floor Y ms)
//   goal list_scroll: R (ours X ms vs floor Y ms)
// R = floor / ours, each side's median over the rounds.
import { goalLine, median } from "../common/measure.mjs";
import { POST_COMMAND, floorAddress, loadOurs, openProgram, runWithDriver } from "../common/program.mjs";
import { LOAD_WRITTEN_STATE } from "../common/library.mjs";

const app = process.argv[2];
if (!app) {
  console.error("usage: listBench.mjs BENCH_LIST_APP");
  process.exit(2);
}
const ARTICLES = Number(process.env.LIST_BENCH_ARTICLES ?? 100_000);
const ROUNDS = Number(process.env.LIST_BENCH_ROUNDS ?? 5);
const SCROLL_FRAMES = 300;
const SCROLL_STEP = 120;
// Every 20,000th article is a favourite: the list both sides show before the click.
const FAVOURITES = Math.ceil((ARTICLES - 5) / 20_000);
const PAGE = "kavri://app/";
const FLOOR = "kavri://app/bench-list-floor.html";

// Written by the page itself, so that 100,000 records need not travel through the driver.
const SEED = `
  const done = arguments[arguments.length - 1];
  const count = arguments[0];
  ${POST_COMMAND}
  ${LOAD_WRITTEN_STATE}
  (async () => {
    const loaded = await loadWritten();
    const words = "harbour lamp quay winter volunteer evening council station seed garden library river bridge market festival ferry tide".split(" ");
    let seed = 7;
    const word = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return words[seed % words.length]; };
    const phrase = (n) => Array.from({ length: n }, word).join(" ");
    const now = Date.now();
    const at = new Date(now).toISOString();
    const folders = Array.from({ length: 4 }, (_, i) => ({ id: "folder" + i, name: "Папка " + i, position: i, createdAt: at }));
    // Every feed has given all its pages: nothing is fetched while the lists are shown (the
    // benchmark reaches no host), and no older-page load holds the list's growing.
    const feeds = Array.from({ length: 40 }, (_, i) => ({
      id: "feed" + i, name: "Лента " + i + " " + word(), url: "https://feed" + i + ".example.org/rss.xml",
      siteUrl: "https://feed" + i + ".example.org/", folderId: "folder" + (i % 4), icon: "news", color: "#075bd8",
      faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: at, historyPage: 1, historyExhausted: true,
      subscribed: true, etag: "", lastModified: "",
    }));
    const articles = Array.from({ length: count }, (_, i) => {
      const feedId = "feed" + ((i * 7) % 40);
      const excerpt = phrase(18);
      return {
        id: "a" + i, feedId, title: phrase(4 + (i % 7)), url: "https://" + feedId + ".example.org/a" + i,
        // About ten minutes apart, in an order of their own so that the list has to sort them.
        publishedAt: new Date(now - ((i * 7919) % count) * 600_000 - (i % 5) * 1000).toISOString(),
        excerpt, content: "<p>" + excerpt + "</p>", imageUrl: "", readerHtml: "", readerTitle: "", readerByline: "",
        readerSiteName: "", readerFetchedAt: "", read: i % 3 === 0, favoriteAt: i % 20000 === 5 ? at : null, readLaterAt: null,
      };
    });
    const ui = { ...loaded.ui, refreshFeedsOnStartup: false, periodicRefreshEnabled: false, starterCatalogSeen: true };
    await post("save_persisted_state", { state: { ...loaded, folders, feeds, articles, ui } });
    return articles.length;
  })().then(done, (error) => done("failed: " + error));
`;

// The measuring script, the same for both sides: the buttons and rows each side names.
const MEASURE = `
  const done = arguments[arguments.length - 1];
  const [open, from, row, list, frames, step, favourites] = arguments;
  const button = ([selector, text]) => [...document.querySelectorAll(selector)].find((element) => element.textContent.includes(text));
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const painted = (test) => new Promise((resolve) => {
    const then = () => frame().then(frame).then(() => resolve(performance.now()));
    if (test()) return then();
    const observer = new MutationObserver(() => {
      if (!test()) return;
      observer.disconnect();
      then();
    });
    observer.observe(document.body, { childList: true, subtree: true, attributes: true });
  });
  (async () => {
    button(from).click();
    await painted(() => document.querySelectorAll(row).length === favourites);
    // Quiet frames before the clock starts: what the start-up or the first selection left to do is done.
    for (let quiet = 0, last = await frame(); quiet < 10; ) {
      const now = await frame();
      quiet = now - last < 25 ? quiet + 1 : 0;
      last = now;
    }
    const rowsBefore = new Set(document.querySelectorAll(row));
    const started = performance.now();
    button(open).click();
    // The page's own work for the click ends in the tasks queued before this one.
    await null;
    const scriptMs = performance.now() - started;
    const opened = await painted(() => [...document.querySelectorAll(row)].some((element) => !rowsBefore.has(element) && element.isConnected));
    const openMs = opened - started;
    const box = document.querySelector(list);
    // The time the page's own scroll handlers take in each frame, from the first to the last.
    const handlers = [];
    let handlerStart = 0;
    const handlerFirst = () => (handlerStart = performance.now());
    const handlerLast = () => handlers.push(performance.now() - handlerStart);
    document.addEventListener("scroll", handlerFirst, { capture: true, passive: true });
    box.addEventListener("scroll", handlerLast, { passive: true });
    const gaps = [];
    const layouts = [];
    let last = await frame();
    last = performance.now();
    for (let i = 0; i < frames; i += 1) {
      box.scrollTop += step;
      await frame();
      const now = performance.now();
      // Style and layout of the frame, done here rather than right after the frame callbacks.
      void box.getBoundingClientRect().height, document.body.offsetHeight;
      layouts.push(performance.now() - now);
      gaps.push(now - last);
      last = now;
    }
    document.removeEventListener("scroll", handlerFirst, { capture: true });
    box.removeEventListener("scroll", handlerLast);
    handlers.sort((a, b) => a - b);
    const handlerWorstMs = handlers[handlers.length - 1];
    const handlerP95Ms = handlers[Math.floor(handlers.length * 0.95)];
    gaps.sort((a, b) => a - b);
    layouts.sort((a, b) => a - b);
    const layoutP95Ms = layouts[Math.floor(layouts.length * 0.95)];
    return { openMs, scriptMs, handlerWorstMs, handlerP95Ms, layoutP95Ms, worstMs: gaps[gaps.length - 1], p95Ms: gaps[Math.floor(gaps.length * 0.95)], scrolled: box.scrollTop, rows: document.querySelectorAll(row).length };
  })().then(done, (error) => done("failed: " + error));
`;

const SIDES = {
  ours: { open: [".selection-row", "Все публикации"], from: [".selection-row", "Избранное"], row: ".article-list-row .article-card", list: ".article-list" },
  floor: { open: [".floor-selection", "Все публикации"], from: [".floor-selection", "Избранное"], row: "#inner .article-card", list: "#list" },
};

const bootOurs = (session) => loadOurs(session, PAGE, 120_000);

await runWithDriver("list", "kavri-list-bench-", async (driver) => {
  const session = await openProgram(driver, app, 300_000);
  const seeded = await session.executeAsync(SEED, ARTICLES);
  if (seeded !== ARTICLES) throw new Error(`seeding: ${seeded}`);
  await bootOurs(session);
  // The floor's scroll box takes the place and size of ours, its rows the height of our cards, and
  // its page our stylesheets and look.
  const floorPage = await floorAddress(session, FLOOR, { glyph: true });
  console.log(`geometry: ${JSON.stringify(floorPage.geometry)}, look: ${JSON.stringify(floorPage.look)}`);
  const results = { ours: [], floor: [] };
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const side of round % 2 === 0 ? ["ours", "floor"] : ["floor", "ours"]) {
      if (side === "ours") {
        await bootOurs(session);
      } else {
        await session.navigate(floorPage.address);
        const floorState = await session.waitFor("window.listFloor && (window.listFloor.ready || window.listFloor.failed) && window.listFloor", "the floor's library", 120_000);
        if (!floorState.ready) throw new Error(`floor: ${floorState.failed}`);
      }
      const s = SIDES[side];
      const result = await session.executeAsync(MEASURE, s.open, s.from, s.row, s.list, SCROLL_FRAMES, SCROLL_STEP, FAVOURITES);
      if (typeof result !== "object") throw new Error(`${side}: ${result}`);
      console.log(`${round === 0 ? "warm-up" : `round ${round}`} ${side}: ${JSON.stringify(result)}`);
      if (round > 0) results[side].push(result);
    }
  }
  const summary = (side, key) => median(results[side].map((result) => result[key]));
  for (const [goal, key] of [["list_open", "openMs"], ["list_scroll", "worstMs"]]) {
    const ours = summary("ours", key);
    const floor = summary("floor", key);
    console.log(
      goalLine(goal, floor / ours, `ours ${ours.toFixed(1)} ms vs floor ${floor.toFixed(1)} ms, medians of ${ROUNDS} rounds over ${ARTICLES} articles`),
    );
  }
  await session.close();
}, { settleMs: 200 });
