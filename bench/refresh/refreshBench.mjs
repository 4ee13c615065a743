// The refresh benchmark, in the real program (its benchmark build, bench_refresh_app: a release
// with the end-to-end doors, driven through WebKitWebDriver under Xvfb), its feeds served on
// loopback by fixtureServer.mjs in a process of its own: 500 subscriptions of 40 items each, every
// item with a body and a picture.
//
// Ours: a library that holds the 500 subscriptions and no article yet (written through the
// store's own command and loaded by the page as at any start, as an OPML import leaves it: the
// import's own address rule refuses a loopback server, so the list is written beside it); then the
// toolbar's refresh, which refreshes every feed as the import's refresh does: six fetches at a
// time, batch after batch, each merged into the library and written by the page's change sets,
// until every item is in the database (polled with sqlite3). Timed from the click.
// Reference: the floor the page adds to. The same program, the same fresh home and page, the same
// feeds fetched and parsed by the host through the same command, fetch_feed, in the same batches
// of six, and each answer taken whole by the page; nothing merged, drawn or stored.
// Fair because both sides run in the same build, on the same server and machine, one after the
// other in each round (the order alternating), each in a fresh program on a fresh home. Beside
// the times each run prints the CPU time of the page's web process and of the host's processes
// (the program and WebKit's network process), and the highest sum of the proportional set sizes of
// all of them, sampled every 200 ms, with its anonymous part: the libraries' pages in the rest count
// for less while another WebKit program runs on the machine, which moves the sum by tens of MB.
//
// Beside them the page's side prints what it did during the refresh: the fetches it had out, the
// tasks that held its thread 50 ms or more, and the parts of the window whose elements changed.
// REFRESH_BENCH_FEEDS, REFRESH_BENCH_ITEMS and REFRESH_BENCH_ROUNDS change the sizes, and
// REFRESH_BENCH_UI (JSON) settings of the seeded library, e.g. {"groupSimilar":false}, to see what
// one part of the page costs.
//
// Ends with
//   goal refresh_500: R (ours X ms vs host floor Y ms)
//   goal refresh_peak_pss: R (ours X MB vs budget 500 MB)
//   goal refresh_page_cpu: R (ours X µs vs budget Y µs)
// the last against a quarter of the page's CPU per stored item that the refresh took when that goal
// was set (PAGE_CPU_BEFORE_US, the middle of the runs then, at load 14-41).
// R = reference / ours, each side's median over the rounds; the page's CPU time per stored item
// printed above them.
import { execFile, fork } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { REPLY_TEXT, openDesktop, removeFolder, sleep, startDriver, toolbarButton, userFolders } from "../../tests/e2e/page/webdriver.mjs";
import { goalLine, median } from "../common/measure.mjs";
import { startSampler } from "./processes.mjs";

const app = process.argv[2];
if (!app) {
  console.error("usage: refreshBench.mjs BENCH_REFRESH_APP");
  process.exit(2);
}
const FEEDS = Number(process.env.REFRESH_BENCH_FEEDS ?? 500);
const ITEMS = Number(process.env.REFRESH_BENCH_ITEMS ?? 40);
const ROUNDS = Number(process.env.REFRESH_BENCH_ROUNDS ?? 2);
const PSS_BUDGET_MB = 500;
const PAGE_CPU_BEFORE_US = 1177;
const TIMEOUT_MS = 600_000;
// Between two looks at the database while ours runs.
const POLL_MS = 20;
const run = promisify(execFile);

const server = fork(new URL("./fixtureServer.mjs", import.meta.url).pathname, [String(FEEDS), String(ITEMS)], {
  stdio: ["ignore", "inherit", "inherit", "ipc"],
});
const served = await new Promise((resolve) => server.once("message", resolve));
const feedRequests = async () => {
  server.send("count");
  return (await new Promise((resolve) => server.once("message", resolve))).feedRequests;
};
console.log(`serving ${FEEDS} feeds x ${ITEMS} items, ${(served.feedBytes / 1e6).toFixed(1)} MB of feeds, on port ${served.port}`);

const POST = `
  ${REPLY_TEXT}
  const post = (cmd, args) => window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd, args })).then(replyText);`;

// The 500 subscriptions, as an import writes them: refreshing, never fetched.
const SEED = `
  const done = arguments[arguments.length - 1];
  const urls = arguments[0];
  ${POST}
  (async () => {
    // The page saves its settings once the starter catalog is closed; seeding before that save
    // has landed would race it, and a library with no saved settings has no language yet.
    let loaded;
    for (;;) {
      loaded = JSON.parse((await post("load_persisted_state", { includeAllBodies: true })).slice(1));
      if (loaded.ui.locale) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const at = new Date().toISOString();
    const feeds = urls.map((url, i) => ({
      id: "feed" + i, name: "Лента " + i, url, siteUrl: "", folderId: "", icon: "news", color: "#075bd8",
      faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: at, historyPage: 1, historyExhausted: false,
      subscribed: true, etag: "", lastModified: "",
    }));
    const ui = { ...loaded.ui, refreshFeedsOnStartup: false, periodicRefreshEnabled: false, starterCatalogSeen: true, ...arguments[1] };
    const saved = await post("save_persisted_state", { state: { ...loaded, folders: [], feeds, articles: [], ui } });
    return saved.startsWith("1") ? feeds.length : saved;
  })().then(done, (error) => done("failed: " + error));
`;

// The host's floor: every feed through fetch_feed, six at a time, each answer taken whole.
const REFERENCE = `
  const done = arguments[arguments.length - 1];
  const [urls, batch] = arguments;
  ${POST}
  (async () => {
    const started = performance.now();
    let bytes = 0;
    let failed = 0;
    for (let start = 0; start < urls.length; start += batch) {
      const replies = await Promise.all(urls.slice(start, start + batch).map((url) =>
        post("fetch_feed", { url, etag: "", lastModified: "", force: true })));
      for (const reply of replies) {
        if (!reply.startsWith("1")) failed += 1;
        bytes += reply.length;
      }
    }
    // One answer read as the page reads them, to be sure that the answers hold the items.
    const items = JSON.parse((await post("fetch_feed", { url: urls[0], etag: "", lastModified: "", force: true })).slice(1)).items.length;
    return { ms: performance.now() - started, bytes, failed, items };
  })().then(done, (error) => done("failed: " + error));
`;

const DONE_TOAST = "Обновлено источников:";

async function storedArticles(database) {
  try {
    const { stdout } = await run("sqlite3", ["-readonly", database, "SELECT count(*) FROM articles"]);
    return Number(stdout.trim());
  } catch {
    return 0;
  }
}

async function load() {
  try {
    const { stdout } = await run("uptime");
    return stdout.trim().replace(/^.*load average: /, "");
  } catch {
    return "?";
  }
}

async function oneRun(side) {
  const { home, env } = userFolders(`kavri-refresh-bench-${side}-`);
  const driver = await startDriver(env);
  const excluded = new Set([server.pid]);
  try {
    const args = [`--kavri-test-public-server=127.0.0.1:${served.port}`];
    let session = await openDesktop(driver, app, { args });
    await session.setTimeouts({ script: TIMEOUT_MS });
    const seeded = await session.executeAsync(SEED, served.urls, JSON.parse(process.env.REFRESH_BENCH_UI ?? "{}"));
    if (seeded !== FEEDS) throw new Error(`seeding: ${seeded}`);
    await session.navigate("kavri://app/");
    await session.waitFor(`document.querySelectorAll('.feed-row').length >= ${Math.min(FEEDS, 20)} && ${toolbarButton("")} !== undefined`, "the subscriptions in the sources pane", 120_000);
    await sleep(1000);
    const requestsBefore = await feedRequests();
    const loadBefore = await load();
    const sampler = startSampler(excluded);
    let result;
    if (side === "reference") {
      const answer = await session.executeAsync(REFERENCE, served.urls, 6);
      if (typeof answer !== "object" || answer.failed > 0 || answer.items !== ITEMS) throw new Error(`reference: ${JSON.stringify(answer)}`);
      result = { ms: answer.ms, answerMb: Number((answer.bytes / 1e6).toFixed(1)) };
    } else {
      // Timed from the click itself, as the reference is timed in the page: not from before the
      // driver's round trip that carries it.
      const clickedAt = await session.execute(`
        window.__refreshDoneAt = null;
        const started = performance.now();
        new MutationObserver((changes, observer) => {
          if ([...document.querySelectorAll('.toast')].some((toast) => toast.textContent.includes(${JSON.stringify(DONE_TOAST)}))) {
            window.__refreshDoneAt = performance.now() - started;
            observer.disconnect();
          }
        }).observe(document.body, { childList: true, subtree: true, characterData: true });
        // Where the page's time goes: every task that held its thread 50 ms or more, and when
        // each fetch_feed went out and came back.
        window.__trace = { long: [], sent: 0, lastSentAt: 0, lastReplyAt: 0 };
        const trace = window.__trace;
        let expected = performance.now() + 20;
        const tick = () => {
          const now = performance.now();
          if (now - expected >= 50) trace.long.push([Math.round(expected - started), Math.round(now - expected)]);
          expected = now + 20;
          setTimeout(tick, 20);
        };
        setTimeout(tick, 20);
        trace.mutations = {};
        new MutationObserver((records) => {
          for (const record of records) {
            const target = record.target.nodeType === 1 ? record.target : record.target.parentElement;
            const where = target?.closest?.('.sources-pane, aside, .article-list, .reader-pane, .status-bar, .toolbar, .toast, .title-bar')?.className.split(' ')[0] ?? target?.tagName;
            const key = where + ':' + record.type + (record.type === 'attributes' ? '.' + record.attributeName : '');
            trace.mutations[key] = (trace.mutations[key] ?? 0) + Math.max(1, record.addedNodes.length + record.removedNodes.length);
          }
        }).observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
        const handler = window.webkit.messageHandlers.kavri;
        const post = handler.postMessage.bind(handler);
        handler.postMessage = (message) => {
          if (!message.includes('"fetch_feed"')) return post(message);
          trace.sent += 1;
          trace.lastSentAt = performance.now() - started;
          return post(message).then((reply) => { trace.lastReplyAt = performance.now() - started; return reply; });
        };
        const clickedAt = Date.now();
        ${toolbarButton("ОБНОВИТЬ ЛЕНТУ")}.click();
        return clickedAt;
      `);
      const database = join(env.XDG_DATA_HOME, "ru.kavri.app", "kavri-v3.db");
      const firstStoredAt = { at: null };
      // Polled often, each poll a connection of its own that closes at once: the figure is when
      // a poll first saw every item, so the wait between polls counts against ours.
      for (;;) {
        const stored = await storedArticles(database);
        if (stored > 0 && firstStoredAt.at === null) firstStoredAt.at = Date.now() - clickedAt;
        if (stored >= FEEDS * ITEMS) break;
        if (Date.now() - clickedAt > TIMEOUT_MS) throw new Error(`only ${stored} articles stored`);
        await sleep(POLL_MS);
      }
      const ms = Date.now() - clickedAt;
      const toastMs = await session.execute("return window.__refreshDoneAt");
      const trace = await session.execute("return window.__trace");
      const longMs = trace.long.reduce((sum, [, ms]) => sum + ms, 0);
      const worst = [...trace.long].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([at, ms]) => `${ms} ms at ${at}`);
      console.log(`  DOM changes during the refresh: ${Object.entries(trace.mutations).sort((a, b) => b[1] - a[1]).slice(0, 10).map(([key, count]) => `${key} ${count}`).join(", ")}`);
      console.log(`  ${side}: ${trace.sent} fetches, the last sent at ${Math.round(trace.lastSentAt)} ms and answered at ${Math.round(trace.lastReplyAt)} ms; ${trace.long.length} tasks of 50 ms or more (${longMs} ms), the longest ${worst.join(", ")}`);
      result = { ms, pageDoneMs: toastMs === null ? null : Math.round(toastMs), firstStoredMs: firstStoredAt.at };
    }
    const { peakPssMb, peakPageMb, peakHostMb, peakAnonMb, peakAtMs, cpu } = sampler.stop();
    const fetched = (await feedRequests()) - requestsBefore;
    if (fetched < FEEDS) throw new Error(`${side}: the server was asked for ${fetched} feeds`);
    await session.close();
    return { ...result, pageCpuS: Number(cpu.page.toFixed(2)), hostCpuS: Number(cpu.host.toFixed(2)), peakPssMb: Math.round(peakPssMb), peakPssPageMb: Math.round(peakPageMb), peakPssHostMb: Math.round(peakHostMb), peakPssAnonMb: Math.round(peakAnonMb), peakPssAtMs: peakAtMs, load: `${loadBefore} -> ${await load()}` };
  } finally {
    await driver.stop();
    await sleep(200);
    removeFolder(home);
  }
}

let status = 0;
try {
  const results = { reference: [], ours: [] };
  for (let round = 1; round <= ROUNDS; round += 1) {
    for (const side of round % 2 === 1 ? ["reference", "ours"] : ["ours", "reference"]) {
      const result = await oneRun(side);
      console.log(`round ${round} ${side}: ${JSON.stringify(result)}`);
      results[side].push(result);
    }
  }
  const items = FEEDS * ITEMS;
  const ours = median(results.ours.map((result) => result.ms));
  const reference = median(results.reference.map((result) => result.ms));
  const pageCpu = median(results.ours.map((result) => result.pageCpuS));
  const referencePageCpu = median(results.reference.map((result) => result.pageCpuS));
  const peak = Math.max(...results.ours.map((result) => result.peakPssMb));
  console.log(`page CPU per stored item: ours ${((pageCpu * 1e6) / items).toFixed(0)} µs (${pageCpu.toFixed(2)} s for ${items} items), host floor's page ${((referencePageCpu * 1e6) / items).toFixed(0)} µs`);
  console.log(`host CPU: ours ${median(results.ours.map((result) => result.hostCpuS)).toFixed(2)} s, host floor ${median(results.reference.map((result) => result.hostCpuS)).toFixed(2)} s`);
  console.log(goalLine("refresh_500", reference / ours, `ours ${ours.toFixed(0)} ms vs host floor ${reference.toFixed(0)} ms, medians of ${ROUNDS} rounds, ${FEEDS} feeds x ${ITEMS} items`));
  console.log(goalLine("refresh_peak_pss", PSS_BUDGET_MB / peak, `ours ${peak} MB vs budget ${PSS_BUDGET_MB} MB, highest of ${ROUNDS} rounds, all processes`));
  const pageCpuUs = (pageCpu * 1e6) / items;
  const pageCpuBudgetUs = PAGE_CPU_BEFORE_US / 4;
  console.log(goalLine("refresh_page_cpu", pageCpuBudgetUs / pageCpuUs, `ours ${pageCpuUs.toFixed(0)} µs vs budget ${pageCpuBudgetUs.toFixed(0)} µs per stored item, a quarter of ${PAGE_CPU_BEFORE_US} µs before`));
} catch (error) {
  console.error(`refresh bench failed: ${error}`);
  status = 1;
} finally {
  server.send("stop");
}
process.exit(status);
