// The search benchmark, in the real program (the list benchmark's build of it with this
// benchmark's bare page, bench_search_app, driven through WebKitWebDriver under Xvfb): typing a
// word into the search box over a library of 20,000 and of 100,000 articles until the list shows
// what it finds.
//
// Ours: the program's own page on a library of N articles in 40 feeds, written once through the
// store's own command and loaded by the page as at any start. The word "маяк" is typed into the
// toolbar's search box one letter every 120 ms, as a quick typist would; its first three letters
// match nearly every article (the texts speak of "9 мая"), the whole word only the one article in
// 500 that names a lighthouse. Timed from the moment the last letter is typed (its planned time,
// so that a page still busy with the letters before it is not spared the wait) to the second
// animation frame after every card of the list shows a found article: the first search after the
// start, the goal's figure; then, the box emptied and the page quiet, the same word again (printed).
// Bare page: floor.html in the same view of the same program, on the same origin, with the same
// library read through the same bridge command, normalised once at its load, kept beside the
// library; on each input event it runs the same test over the same texts, sorts the found articles
// newest first and writes the visible rows as plain elements under the program's stylesheet. The
// same script types the same word into its field at the same pace and waits for the same rows.
// Fair because both sides run in the same web view, window and display, one after the other in
// each round (the order alternating), from a fresh load of their page with the library in memory
// and a few quiet frames, and are timed by the same script.
//
// Ends with
//   goal search_20k: R (ours X ms vs budget 50 ms)
//   goal search_100k: R (ours X ms vs budget 200 ms)
//   goal search_vs_bare: R (the lower of the two sizes' bare / ours)
// each side's median over the rounds; the machine's load average is printed beside each figure.
//
// Memory, measured on the way: the proportional set size of all the program's processes (the
// program, WebKit's web and network processes), read from /proc. Idle: a fresh start of the
// program on the library, the list drawn, the page quiet and then left alone a few seconds, the
// median of a few readings; the same after the first start on an empty library, so that the bytes
// each article adds are what the library costs above it. Peak: the highest sum seen from that
// start until the page is idle. Ends with
//   goal memory_idle_20k: R (ours X MB vs budget 400 MB)
// and prints the bytes per article at each size and the 100,000 load's peak.
import { loadavg } from "node:os";
import { Session, sleep } from "../../tests/e2e/page/webdriver.mjs";
import { programProcesses, startSampler } from "../refresh/processes.mjs";
import { goalLine, median } from "../common/measure.mjs";
import { floorAddress, openProgram, runWithDriver } from "../common/program.mjs";
import { LIGHTHOUSE as MARK, LIGHTHOUSE_LIBRARY as LIBRARY, SEED_LIBRARY } from "../common/seed.mjs";

const app = process.argv[2];
if (!app) {
  console.error("usage: searchBench.mjs BENCH_SEARCH_APP");
  process.exit(2);
}
const SIZES = (process.env.SEARCH_BENCH_SIZES ?? "20000,100000").split(",").map(Number);
const BUDGETS = { 20000: 50, 100000: 200 };
const MEMORY_BUDGETS_MB = { 20000: 400 };
const IDLE_WAIT_MS = 5000;
const ROUNDS = Number(process.env.SEARCH_BENCH_ROUNDS ?? 3);
const WORD = "маяк";
const KEY_GAP_MS = 120;
const PAGE = "kavri://app/";
const FLOOR = "kavri://app/bench-list-floor.html";
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

// The measuring script, the same for both sides: the field and the rows each side names.
const MEASURE = `
  const done = arguments[arguments.length - 1];
  const [field, row, title, word, mark, gap] = arguments;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const input = document.querySelector(field);
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const shown = () => {
    const cards = document.querySelectorAll(row);
    if (cards.length === 0) return false;
    for (const card of cards) if (!card.querySelector(title)?.textContent.includes(mark)) return false;
    return true;
  };
  const quiet = async () => {
    for (let quiet = 0, last = await frame(); quiet < 10; ) {
      const now = await frame();
      quiet = now - last < 25 ? quiet + 1 : 0;
      last = now;
    }
  };
  const type = async () => {
    input.focus();
    const start = performance.now();
    const planned = [...word].map((_, index) => start + index * gap);
    for (let index = 0; index < word.length; index += 1) {
      const wait = planned[index] - performance.now();
      if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
      setValue.call(input, word.slice(0, index + 1));
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
    const last = planned[planned.length - 1];
    await new Promise((resolve) => {
      if (shown()) return resolve();
      const observer = new MutationObserver(() => {
        if (!shown()) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await frame();
    await frame();
    return performance.now() - last;
  };
  (async () => {
    // Quiet frames before the clock starts: what the start-up left to do is done.
    await quiet();
    const searchMs = await type();
    const rows = document.querySelectorAll(row).length;
    // The same word once more, the box emptied and the page quiet between: a search after the first.
    setValue.call(input, "");
    input.dispatchEvent(new Event("input", { bubbles: true }));
    await quiet();
    const againMs = await type();
    return { searchMs, againMs, rows };
  })().then(done, (error) => done("failed: " + error));
`;

const SIDES = {
  ours: { field: "input.search-input", row: ".article-list-row .article-card", title: ".article-card-title" },
  bare: { field: "#search", row: "#inner .article-card", title: ".article-card-title" },
};


const QUIET = `
  const done = arguments[arguments.length - 1];
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  (async () => {
    for (let quiet = 0, last = await frame(); quiet < 10; ) {
      const now = await frame();
      quiet = now - last < 25 ? quiet + 1 : 0;
      last = now;
    }
  })().then(() => done(true), (error) => done("failed: " + error));
`;

/** The program's PSS once its page is quiet and has been left alone: the median of five readings. */
async function idlePssMb(session) {
  await session.executeAsync(QUIET);
  await sleep(IDLE_WAIT_MS);
  const readings = [];
  for (let reading = 0; reading < 5; reading += 1) {
    readings.push(programProcesses(new Set()));
    await sleep(400);
  }
  const sum = (processes, kind) => processes.filter((entry) => kind === undefined || entry.kind === kind).reduce((total, entry) => total + entry.pssMb, 0);
  const middle = median(readings.map((processes) => sum(processes)));
  const chosen = readings.find((processes) => sum(processes) === middle);
  return { totalMb: middle, pageMb: sum(chosen, "page"), hostMb: sum(chosen, "host") };
}

const browserOptions = { binary: app, args: [] };

/** A fresh start of the program on the stored library, until its list is drawn and the page idle. */
async function freshStart(driverBase, previous) {
  await previous.close();
  // The next start finds the library's lock free and no instance to hand itself to.
  for (let waited = 0; programProcesses(new Set()).length > 0; waited += 100) {
    if (waited > 60_000) throw new Error("the program did not end after its session was closed");
    await sleep(100);
  }
  const sampler = startSampler(new Set());
  const session = await Session.create(driverBase, browserOptions);
  await session.setTimeouts({ script: 300_000 });
  await session.waitFor("document.querySelector('main.desktop') && document.querySelector('.article-list-row')", "the desktop with its list", 300_000);
  await session.waitForShownWindow();
  await session.setWindowRect({ x: 0, y: 0, width: 1400, height: 900 });
  const idle = await idlePssMb(session);
  return { session, idle, peakMb: sampler.stop().peakPssMb };
}

async function bootOurs(session) {
  await session.navigate(PAGE);
  await session.waitFor("document.querySelector('main.desktop') && document.querySelector('.article-list-row')", "the desktop with its list", 180_000);
}

await runWithDriver(
  "search",
  "kavri-search-bench-",
  async (driver) => {
    let session = await openProgram(driver, app, 300_000);
    const empty = await idlePssMb(session);
    const emptyMb = empty.totalMb;
    const split = (idle) => `the web process ${idle.pageMb.toFixed(0)} MB, the program and the network process ${idle.hostMb.toFixed(0)} MB`;
    console.log(`empty library: idle PSS ${emptyMb.toFixed(0)} MB, all processes (${split(empty)}; load ${load()})`);
    const medians = {};
    const memory = {};
    for (const size of SIZES) {
      const seeded = await session.executeAsync(SEED_LIBRARY, size, LIBRARY);
      if (seeded !== size) throw new Error(`seeding: ${seeded}`);
      const started = await freshStart(driver.base, session);
      session = started.session;
      const idleMb = started.idle.totalMb;
      memory[size] = { idleMb, peakMb: started.peakMb, perArticle: ((idleMb - emptyMb) * 1024 * 1024) / size };
      console.log(
        `${size} articles, fresh start: idle PSS ${idleMb.toFixed(0)} MB (${split(started.idle)}), peak ${started.peakMb.toFixed(0)} MB, ` +
          `${memory[size].perArticle.toFixed(0)} bytes per article above the empty library (load ${load()})`,
      );
      await bootOurs(session);
      // The bare page's scroll box takes the place and size of ours, its rows the height of our
      // cards, and its page our stylesheets and look.
      const { address: bareAddress } = await floorAddress(session, FLOOR);
      const results = { ours: [], bare: [] };
      for (let round = 0; round <= ROUNDS; round += 1) {
        for (const side of round % 2 === 0 ? ["ours", "bare"] : ["bare", "ours"]) {
          if (side === "ours") {
            await bootOurs(session);
          } else {
            await session.navigate(bareAddress);
            const bare = await session.waitFor("window.searchFloor && (window.searchFloor.ready || window.searchFloor.failed) && window.searchFloor", "the bare page's library", 180_000);
            if (!bare.ready) throw new Error(`bare page: ${bare.failed}`);
          }
          const s = SIDES[side];
          const result = await session.executeAsync(MEASURE, s.field, s.row, s.title, WORD, MARK, KEY_GAP_MS);
          if (typeof result !== "object") throw new Error(`${side}: ${result}`);
          console.log(`${size} articles, ${round === 0 ? "warm-up" : `round ${round}`} ${side}: ${JSON.stringify(result)} (load ${load()})`);
          if (round > 0) results[side].push(result.searchMs);
        }
      }
      medians[size] = { ours: median(results.ours), bare: median(results.bare) };
    }
    for (const size of SIZES) {
      const budget = BUDGETS[size];
      if (budget === undefined) continue;
      const ours = medians[size].ours;
      console.log(goalLine(`search_${size / 1000}k`, budget / ours, `ours ${ours.toFixed(1)} ms vs budget ${budget} ms, median of ${ROUNDS} rounds, load ${load()}`));
    }
    const ratios = SIZES.map((size) => ({ size, ratio: medians[size].bare / medians[size].ours }));
    const worst = ratios.reduce((a, b) => (b.ratio < a.ratio ? b : a));
    const detail = SIZES.map((size) => `${size / 1000}k: ours ${medians[size].ours.toFixed(1)} ms vs bare ${medians[size].bare.toFixed(1)} ms`).join("; ");
    console.log(goalLine("search_vs_bare", worst.ratio, `${detail}; the lower of the sizes' ratios`));
    for (const size of SIZES) {
      const { idleMb, peakMb, perArticle } = memory[size];
      const budget = MEMORY_BUDGETS_MB[size];
      const figures = `idle ${idleMb.toFixed(0)} MB, peak of the load ${peakMb.toFixed(0)} MB, ${perArticle.toFixed(0)} bytes per article above the empty library's ${emptyMb.toFixed(0)} MB; all processes`;
      if (budget === undefined) console.log(`memory ${size / 1000}k: ${figures}`);
      else console.log(goalLine(`memory_idle_${size / 1000}k`, budget / idleMb, `ours ${idleMb.toFixed(0)} MB vs budget ${budget} MB; ${figures}`));
    }
    await session.close();
  },
  { settleMs: 200 },
);
