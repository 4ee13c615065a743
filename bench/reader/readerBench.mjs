// The reader benchmark: from opening an article in READER to its painted reader copy, for saved
// pages of 50 KB to 2 MB served on loopback, in WebKitGTK (the engine the program shows its page
// in, driven here through WebKit's MiniBrowser and WebKitWebDriver).
//
// Ours: the page's own road (readerBench.tsx): the reading and reader controllers, the pipeline
// (lazy images, hero image, Readability, DOMPurify with the allow-list, the acceptance test), the
// copy stored in the model and the reader view drawn by React, which sanitises the copy again on
// display. As in the program, the controllers and the pane are made once (here once per page
// visit), and each run opens an article of its own while the last run's copy is on screen, so the
// opening also takes that copy away. Reference (the floor): the same fetch, Readability with the
// same options and DOMPurify with the same allow-list in a bare page, the result put into a div.
// Fair because both run in the same browser, one after the other in each round, fetch the same
// page from the same loopback server (no-store, so neither is served from a cache) and stop at the
// same point: the second animation frame after the copy is in the document. The saved pages hold
// no images, so neither side waits for pictures (images are the media queue's work, measured by
// bench/media). Both sides ask the host for the page, as the program's page does: the benchmark's
// host server (bench_reader_host) answers what the host's fetch_full_article command answers (the
// fetch with its checks, the charset decoding, the answer's JSON), so the time counted is the
// time the user waits from the click, the host's fetch included.
//
// Ends with one line per page size and the goal line
//   goal reader_open: R (ours X ms vs floor Y ms)
// R = floor / ours, the geometric mean over the sizes of the per-size medians.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { goalLine, median } from "../common/measure.mjs";
import { openMiniBrowser, runWithDriver } from "../common/program.mjs";

const [bundleFolder, hostProgram] = process.argv.slice(2);
if (!bundleFolder || !hostProgram) {
  console.error("usage: readerBench.mjs BUNDLE_FOLDER HOST_PROGRAM");
  process.exit(2);
}
const bundle = readFileSync(join(bundleFolder, "readerBench.js"));
// The reader worker, which the bundle starts from its own file as the program does.
const workers = new Map(readdirSync(join(bundleFolder, "assets")).map((name) => [`/assets/${name}`, readFileSync(join(bundleFolder, "assets", name))]));
// The page's own stylesheet for the reader view; the floor's bare page has none.
const styles = readdirSync(bundleFolder).filter((name) => name.endsWith(".css")).map((name) => readFileSync(join(bundleFolder, name), "utf8")).join("\n");
const SIZES = [50, 200, 500, 1000, 2000].map((kb) => kb * 1024);
const ROUNDS = Number(process.env.READER_BENCH_ROUNDS ?? 11);
// Runs measured in each page visit after its warm-up run. The engine collects its garbage after a
// fixed amount of allocation, so with one run a visit the collection falls on the same run of
// every visit and decides that size's median for one side; three runs a visit spread it.
const RUNS_PER_VISIT = 3;

const WORDS =
  "harbour lamp quay winter volunteer evening council station seed garden library river bridge market festival ferry tide".split(" ");

/**
 * A saved news page of about `bytes` bytes as such pages come: one article of a few dozen to 150
 * paragraphs, and around it what makes a page heavy: inline scripts with their state as JSON,
 * stylesheets, an icon sprite, a mega-menu, related links and comments.
 */
function savedPage(bytes, seed) {
  let state = seed;
  const word = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return WORDS[state % WORDS.length];
  };
  const sentence = () => {
    const words = Array.from({ length: 14 }, word);
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    return `${words.join(" ")}.`;
  };
  const paragraphs = Math.max(30, Math.min(150, Math.round(bytes / 4000)));
  const article = Array.from({ length: paragraphs }, (_, index) =>
    index % 9 === 4
      ? `<h2>${sentence()}</h2><p>${sentence()} ${sentence()}</p>`
      : `<p class="para">${sentence()} ${sentence()} <a href="/link/${index}">${word()}</a> ${sentence()} <em>${sentence()}</em></p>`,
  ).join("\n");
  const menu = `<header class="site"><nav class="mega">${Array.from({ length: 12 }, (_, i) => `<div class="col"><b>Section ${i}</b><ul>${Array.from({ length: 12 }, (_, j) => `<li><a href="/s/${i}/${j}">${word()} ${word()}</a></li>`).join("")}</ul></div>`).join("")}</nav></header>`;
  const sprite = `<svg style="display:none">${Array.from({ length: 40 }, (_, i) => `<symbol id="i${i}" viewBox="0 0 24 24"><path d="M${i} 2l10 10-10 10z"/></symbol>`).join("")}</svg>`;
  const head = `<title>${sentence()}</title><meta property="og:site_name" content="Bench Gazette"><style>${Array.from({ length: 80 }, (_, i) => `.c${i} { margin: ${i}px; color: #${(i * 4321).toString(16).padStart(6, "0").slice(0, 6)} }`).join("\n")}</style>`;
  const body = `${menu}${sprite}<main><article><h1>${sentence()}</h1><p class="byline">By Bench Writer</p>\n${article}</article></main>`;
  let filler = "";
  let block = 0;
  const fixed = head.length + body.length + 200;
  while (fixed + filler.length < bytes) {
    filler +=
      block % 3 === 0
        ? `<script>window.__state${block} = ${JSON.stringify({ items: Array.from({ length: 40 }, (_, i) => ({ id: i, title: sentence(), tags: [word(), word()] })) })};</script>`
        : block % 3 === 1
          ? `<aside class="related"><h3>${sentence()}</h3><ul>${Array.from({ length: 15 }, (_, i) => `<li><a href="/r/${block}/${i}">${sentence()}</a></li>`).join("")}</ul></aside>`
          : `<section class="comments">${Array.from({ length: 10 }, () => `<div class="comment"><b>${word()}</b><p>${sentence()}</p></div>`).join("")}</section>`;
    block += 1;
  }
  return `<!doctype html><html lang="en"><head><meta charset="utf-8">${head}</head><body>${body}${filler}<footer>© Bench</footer></body></html>`;
}

const pages = new Map(SIZES.map((size, index) => [`/page/${size}`, savedPage(size, index + 7)]));
const harness = (side) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${side}</title>${side === "ours" ? `<style>${styles}</style>` : ""}</head>` +
  `<body><script type="module" src="/readerBench.js"></script></body></html>`;

const server = createServer((request, response) => {
  const path = new URL(request.url, "http://bench").pathname;
  const page = pages.get(path);
  const headers = { "Cache-Control": "no-store" };
  if (page) {
    response.writeHead(200, { ...headers, "Content-Type": "text/html; charset=utf-8" });
    response.end(page);
  } else if (path === "/readerBench.js" || workers.has(path)) {
    response.writeHead(200, { ...headers, "Content-Type": "text/javascript" });
    response.end(workers.get(path) ?? bundle);
  } else if (path === "/ours" || path === "/floor") {
    response.writeHead(200, { ...headers, "Content-Type": "text/html; charset=utf-8" });
    response.end(harness(path.slice(1)));
  } else {
    response.writeHead(404, headers);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// The host's fetch, in a process of its own as the program's host is; it ends when its input closes.
const host = spawn(hostProgram, [], { stdio: ["pipe", "pipe", "inherit"] });
const [firstOutput] = await once(host.stdout, "data");
const hostOrigin = `http://127.0.0.1:${Number(String(firstOutput).trim())}`;

await runWithDriver("reader", "kavri-reader-bench-", async (driver) => {
  const session = await openMiniBrowser(driver, 120_000);
  const run = async (side, url) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.readerBench[arguments[0]](arguments[1], arguments[2]).then(done, (error) => done("failed: " + error));`,
      side,
      url,
      hostOrigin,
    );
  const times = { ours: new Map(), floor: new Map() };
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const side of round % 2 === 0 ? ["ours", "floor"] : ["floor", "ours"]) {
      await session.navigate(`${origin}/${side}`);
      await session.waitFor("window.readerBench !== undefined", "the bench page");
      // Every size is opened once before any is measured, so that the measured runs of the first
      // sizes meet code as warm as the program's long-lived page has it; round 0 only warms.
      for (const size of SIZES) await run(side, `${origin}/page/${size}`);
      for (const size of SIZES) {
        const url = `${origin}/page/${size}`;
        // A run of this size just before its measured ones, as a first opening of it.
        await run(side, url);
        for (let measured = 0; measured < RUNS_PER_VISIT; measured += 1) {
          const ms = await run(side, url);
          if (typeof ms !== "number") throw new Error(`${side} ${size}: ${ms}`);
          if (round > 0) times[side].set(size, [...(times[side].get(size) ?? []), ms]);
        }
        if (round === 1 && side === "ours") console.log(`ours ${size / 1024} KB: ${JSON.stringify(await session.execute("return window.readerBench.oursMarks"))}`);
      }
    }
  }
  let logSum = 0;
  let oursTotal = 0;
  let floorTotal = 0;
  for (const size of SIZES) {
    const ours = median(times.ours.get(size));
    const floor = median(times.floor.get(size));
    oursTotal += ours;
    floorTotal += floor;
    logSum += Math.log(floor / ours);
    console.log(`reader_open ${size / 1024} KB: ours ${ours.toFixed(1)} ms, floor ${floor.toFixed(1)} ms, R ${(floor / ours).toFixed(2)}`);
  }
  const ratio = Math.exp(logSum / SIZES.length);
  console.log(
    goalLine("reader_open", ratio, `ours ${oursTotal.toFixed(1)} ms vs floor ${floorTotal.toFixed(1)} ms, summed medians of ${SIZES.length} pages of 50 KB to 2 MB`),
  );
  await session.close();
}, {
  cleanup: () => {
    server.close();
    host.stdin.end();
  },
});
