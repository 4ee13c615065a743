// The backup benchmark, in the real program (the list benchmark's build of it with this
// benchmark's bare page, bench_backup_app, driven through WebKitWebDriver under Xvfb): the backup
// of a 100,000-article library with 100 MB of reader copies, from the click to the file.
//
// Ours: the program's own page on a library of 100,000 articles in 200 feeds whose reader copies
// come to about 100 MB, written once through the store's own command and loaded by the page as at
// any start. The data dialog's "СОЗДАТЬ СЕЙЧАС" is clicked (the backup into the chosen folder, the
// automatic backup's road: the pending changes written, the backup worker's read of the library,
// its text built and checked, the host's write with the stored copies spliced in, renamed into
// place), timed in the page from the click to the end of the operation (its button reads
// "СОЗДАТЬ СЕЙЧАС" again, after the toast or the refusal). That library's backup passes the
// 128 MiB a restore opens, so ours ends with the refusal, no file written: the goal's round. The
// same is then done over a library with copies of half the size, whose backup is written whole,
// its file checked on disk.
// While ours runs, a heartbeat of zero-delay timers on the page's thread measures the longest gap
// between two of its turns: the page's longest task.
// Reference (the floor): floor.html in the same view of the same program, on the same origin, with
// the same library read through the bridge with every body before the clock starts; one
// JSON.stringify of the same records (folders, feeds, articles with their copies) with the same
// indentation on the page's thread, which neither reads the library nor checks the text nor writes
// it. Fair because both run in the same web view, window and display on the same stored records;
// ours does more (the reads and the write of the file).
//
// Ends with
//   backup_build with 50 MB of reader copies (written): R (ours X ms vs JSON.stringify Y ms)
//   page longest task during the build: Z ms (goal under 100 ms)
//   goal backup_build: R (ours X ms vs JSON.stringify Y ms, 100 MB of reader copies, refused …)
// R = floor / ours, medians over the rounds; the machine's load average is printed beside them.
import { mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { REPLY_TEXT, SEND_TO_HOST } from "../../tests/e2e/page/webdriver.mjs";
import { goalLine, median } from "../common/measure.mjs";
import { loadOurs, openProgram, runWithDriver } from "../common/program.mjs";

const app = process.argv[2];
if (!app) {
  console.error("usage: backupBench.mjs BENCH_BACKUP_APP");
  process.exit(2);
}
const ROUNDS = Number(process.env.BACKUP_BENCH_ROUNDS ?? 3);
const PAGE = "kavri://app/";
const FLOOR = "kavri://app/bench-list-floor.html";
const LONG_MS = 600_000;
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

// Made in the page and written through the store's own command, so that no 150 MB goes through
// the driver: COUNT articles in 200 feeds, each with a reader copy of about AVERAGE characters
// (0.4 to 1.6 times it) and the reader's title and time; the settings keep every refresh off and
// name the folder the backup goes to.
const SEED = `
  const done = arguments[arguments.length - 1];
  const [count, average, directory] = arguments;
  ${SEND_TO_HOST}
  ${REPLY_TEXT}
  (async () => {
    const words = "harbour lamp quay winter volunteer evening council station seed garden library river bridge".split(" ");
    const copy = (index) => {
      const wanted = average * 0.4 + ((index * 7919) % (average * 1.2));
      const parts = [];
      for (let at = index, length = 0; length < wanted; at += 1) {
        const word = words[(at * 31) % words.length];
        parts.push(word);
        length += word.length + 1;
      }
      return "<p>" + parts.join(" ") + "</p>";
    };
    const at = "2026-01-05T10:00:00.000Z";
    const folders = [0, 1].map((i) => ({ id: "f" + i, name: ["Новости", "Техника"][i], position: i, createdAt: at }));
    const feeds = Array.from({ length: 200 }, (_, i) => ({
      id: "feed-" + i, name: "Источник " + i, url: "https://feed" + i + ".example.com/rss", siteUrl: "https://feed" + i + ".example.com/",
      folderId: "f" + (i % 2), icon: "news", color: "#075bd8", faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: at,
      historyPage: 1, historyExhausted: true, subscribed: true, etag: "", lastModified: "",
    }));
    const now = Date.parse(at);
    const articles = Array.from({ length: count }, (_, i) => {
      const feed = "feed-" + (i % 200);
      const url = "https://feed" + (i % 200) + ".example.com/item/" + i;
      return {
        id: feed + ":" + url, feedId: feed, title: "Публикация " + i, url, publishedAt: new Date(now - i * 60_000).toISOString(),
        excerpt: "Кратко о публикации " + i, content: "Текст публикации " + i, imageUrl: "",
        readerHtml: copy(i), readerTitle: "Публикация " + i, readerByline: "", readerSiteName: "", readerFetchedAt: at,
        read: i % 3 === 0, favoriteAt: null, readLaterAt: null,
      };
    });
    const readerCharacters = articles.reduce((sum, article) => sum + article.readerHtml.length, 0);
    // A large answer is read from its parts (replyText).
    const stored = async () => {
      const answer = await replyText(await sendToHost(JSON.stringify({ cmd: "load_persisted_state", args: {} })));
      return JSON.parse(answer.slice(1));
    };
    // The page stores its settings with its first change set, a moment after its start, and the
    // library is written over them (the store refuses settings that name no density): until then
    // they are asked for again.
    let loaded = await stored();
    while (!loaded.ui.locale || !loaded.ui.feedDensity) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      loaded = await stored();
    }
    const ui = { ...loaded.ui, locale: "ru", starterCatalogSeen: true, refreshFeedsOnStartup: false, periodicRefreshEnabled: false };
    const state = { folders, feeds, articles, theme: "light", backup: { automatic: false, directory, lastBackupAt: null }, ui };
    const reply = await sendToHost(JSON.stringify({ cmd: "save_persisted_state", args: { state } }));
    if (reply !== "1null") throw new Error("the store refused the library: " + String(reply).slice(0, 300));
    return { articles: articles.length, readerCharacters };
  })().then(done, (error) => done("failed: " + error));
`;

// Ours, in the page: the data dialog's "СОЗДАТЬ СЕЙЧАС" clicked, timed until the operation ends,
// with the heartbeat beside it; answers the time, the longest task and what the dialog said.
const OURS = `
  const done = arguments[arguments.length - 1];
  const label = () => [...document.querySelectorAll(".data-dialog .dialog-button")].find((button) =>
    button.textContent.includes("СОЗДАТЬ СЕЙЧАС") || button.textContent.includes("СОХРАНЯЮ"));
  let longest = 0;
  let last = performance.now();
  let beating = true;
  // When the longest task ended, from the click, and every task over 40 ms: which step held the page.
  let longestAt = 0;
  const gaps = [];
  const beat = () => {
    const now = performance.now();
    if (now - last > longest) {
      longest = now - last;
      longestAt = now - started;
    }
    if (now - last > 40) gaps.push(Math.round(now - last) + " ms ending at " + Math.round(now - started) + " ms");
    last = now;
    if (beating) setTimeout(beat, 0);
  };
  let started = performance.now();
  const button = label();
  if (!button) {
    done("failed: no СОЗДАТЬ СЕЙЧАС in the data dialog");
  } else {
    for (const toast of document.querySelectorAll(".toast")) toast.setAttribute("data-bench-old", "");
    setTimeout(beat, 0);
    started = performance.now();
    button.click();
    let busy = false;
    const ended = () => {
      const now = label();
      if (now && now.textContent.includes("СОХРАНЯЮ")) busy = true;
      return busy && now && now.textContent.includes("СОЗДАТЬ СЕЙЧАС");
    };
    const finish = () => {
      const ms = performance.now() - started;
      beating = false;
      beat();
      const error = document.querySelector(".data-dialog .error-box")?.textContent ?? "";
      const toast = [...document.querySelectorAll(".toast:not([data-bench-old])")].map((node) => node.textContent).join(" / ");
      done({ ms, longestTaskMs: longest, longestAt, refusal: error, toast, steps, gaps, clickedAt: performance.timeOrigin + started });
    };
    // Each step the dialog's progress line names, with its time from the click.
    const steps = [];
    const observer = new MutationObserver(() => {
      const line = document.querySelector(".data-dialog .data-progress")?.textContent ?? "";
      if (line !== "" && steps.at(-1)?.line !== line) steps.push({ line, ms: performance.now() - started });
      if (!ended()) return;
      observer.disconnect();
      finish();
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    if (ended()) {
      observer.disconnect();
      finish();
    }
  }
`;

async function openDataDialog(session) {
  await session.waitFor(
    "!!document.querySelector('.data-dialog') || (document.querySelector('.menu-dropdown') ? ([...document.querySelectorAll('.menu-dropdown .menu-entry')].find((entry) => entry.textContent.includes('Данные и хранение'))?.click(), false) : (document.querySelector('.menu-root:nth-child(1) .menu-title')?.click(), false))",
    "the data dialog",
    LONG_MS,
  );
}

await runWithDriver(
  "backup",
  "kavri-backup-bench-",
  async (driver, env) => {
    const session = await openProgram(driver, app, LONG_MS);
    const folder = join(env.HOME, "chosen", "backups");
    mkdirSync(folder, { recursive: true });
    const results = [];
    for (const [name, average] of [["100 MB of reader copies", 1000], ["50 MB of reader copies", 500]]) {
      const seeded = await session.executeAsync(SEED, 100_000, average, folder);
      if (typeof seeded !== "object") throw new Error(`seeding: ${seeded}`);
      console.log(`library with ${name}: ${seeded.articles} articles, ${(seeded.readerCharacters / 1e6).toFixed(1)} M characters of reader copies (load ${load()})`);

      const ours = [];
      let longest = 0;
      let outcome = "";
      await loadOurs(session, PAGE, LONG_MS);
      await openDataDialog(session);
      // Round 0 warms the page and the host up and is not counted.
      for (let round = 0; round <= ROUNDS; round += 1) {
        for (const file of readdirSync(folder)) rmSync(join(folder, file));
        const result = await session.executeAsync(OURS);
        if (typeof result !== "object") throw new Error(`ours: ${result}`);
        const files = readdirSync(folder);
        const written = files.length === 1 ? statSync(join(folder, files[0])).size : 0;
        const said = result.refusal !== "" ? `refused: ${result.refusal.trim()}` : `written, ${(written / 2 ** 20).toFixed(1)} MiB (${result.toast})`;
        if (result.refusal === "" && written === 0) throw new Error(`ours wrote no file: ${JSON.stringify(result)}, ${files.join()}`);
        if (result.refusal !== "" && files.length !== 0) throw new Error(`ours refused but left ${files.join()}`);
        const steps = result.steps.map((step) => `${step.line} at ${step.ms.toFixed(0)} ms`).join(", ");
        // The click's wall-clock time to the millisecond lines a recording of the web process up
        // with the long tasks (perf record -k CLOCK_MONOTONIC, shifted by the clocks' difference).
        const clicked = new Date(result.clickedAt).toISOString().slice(11, 23);
        console.log(`  ${round === 0 ? "warm-up" : `round ${round}`} ours ${result.ms.toFixed(0)} ms (${steps}), clicked at ${clicked} UTC, longest task ${result.longestTaskMs.toFixed(1)} ms ending at ${result.longestAt.toFixed(0)} ms (over 40 ms: ${result.gaps.join(", ") || "none"}), ${said} (load ${load()})`);
        if (round === 0) continue;
        ours.push(result.ms);
        longest = Math.max(longest, result.longestTaskMs);
        outcome = result.refusal !== "" ? "refused as over 128 MiB, no file written" : `written, ${(written / 2 ** 20).toFixed(1)} MiB`;
      }

      await session.navigate(FLOOR);
      const bare = await session.waitFor("window.backupFloor && (window.backupFloor.ready || window.backupFloor.failed) && window.backupFloor", "the bare page's library", LONG_MS);
      if (!bare.ready) throw new Error(`bare page: ${bare.failed}`);
      const floor = [];
      for (let round = 0; round <= ROUNDS; round += 1) {
        const result = await session.execute("return window.backupFloor.build();");
        console.log(`  ${round === 0 ? "warm-up" : `round ${round}`} JSON.stringify ${result.ms.toFixed(0)} ms, ${(result.length / 1e6).toFixed(1)} M characters (load ${load()})`);
        if (round > 0) floor.push(result.ms);
      }
      results.push({ name, ours: median(ours), floor: median(floor), longest, outcome });
    }
    const [goal, fitting] = results;
    console.log(
      `backup_build with ${fitting.name} (${fitting.outcome}): R ${(fitting.floor / fitting.ours).toFixed(2)} (ours ${fitting.ours.toFixed(0)} ms vs JSON.stringify ${fitting.floor.toFixed(0)} ms), longest task ${fitting.longest.toFixed(1)} ms`,
    );
    console.log(`page longest task during the build: ${Math.max(goal.longest, fitting.longest).toFixed(1)} ms (goal under 100 ms; ${goal.longest.toFixed(1)} ms refused, ${fitting.longest.toFixed(1)} ms written)`);
    console.log(
      goalLine("backup_build", goal.floor / goal.ours, `ours ${goal.ours.toFixed(0)} ms vs JSON.stringify ${goal.floor.toFixed(0)} ms, ${goal.name}, ${goal.outcome}, median of ${ROUNDS} rounds, load ${load()}`),
    );
    await session.close();
  },
  { settleMs: 200 },
);
