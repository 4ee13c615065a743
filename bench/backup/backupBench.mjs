// The backup benchmark: building and checking the backup of a 100,000-article library with
// 100 MB of reader copies, in WebKitGTK (the engine the program shows its page in, driven here
// through WebKit's MiniBrowser and WebKitWebDriver).
//
// Ours: the program's own road from the stored library to the backup the host writes
// (writeHostBackup): the backup worker asks the host (a loopback stand-in of the page scheme) for
// the whole library, reads and parses the handed-over answer itself, writes the document, counts
// its UTF-8 length, checks every record of the document with the validating reader, so that only
// a backup KAVRI can restore is ever saved, and posts it to the host as the write's body.
// Reference (the floor): one JSON.stringify of the same records with the same indentation on the
// page's thread, which neither reads the library nor checks the text nor leaves the page free
// meanwhile. Fair because both run in the same page on the same records, one after the other in
// each round; ours does more (the loopback transfers both ways and the parse of the library). While ours runs, a heartbeat of zero-delay timers on the page's thread measures
// the longest gap between two of its turns: the page's longest task.
//
// Ends with the goal lines
//   goal backup_build: R (ours X ms vs JSON.stringify Y ms)   R = floor / ours, medians
//   page longest task during the build: Z ms (goal under 100 ms)
import { randomBytes } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { goalLine, median } from "../common/measure.mjs";
import { openMiniBrowser, runWithDriver } from "../common/program.mjs";

const bundleFolder = process.argv[2];
if (!bundleFolder) {
  console.error("usage: backupBench.mjs BUNDLE_FOLDER");
  process.exit(2);
}
const files = new Map(readdirSync(bundleFolder, { recursive: true })
  .filter((name) => name.endsWith(".js"))
  .map((name) => [`/${name}`, readFileSync(join(bundleFolder, name))]));
const ROUNDS = Number(process.env.BACKUP_BENCH_ROUNDS ?? 5);
const harness =
  '<!doctype html><html><head><meta charset="utf-8"><title>backup</title></head>' +
  '<body><script type="module" src="/backupBench.js"></script></body></html>';

// The host's side of the page scheme as the program's host serves it: messages posted to
// /.kavri-message, a large one in parts (the first to /.kavri-message-part, answered with the
// message's token, the others to /.kavri-message-part/TOKEN, the last to /.kavri-message/TOKEN),
// the whole library's answer handed over under a one-time address, the backup's write taken as
// the posted body (answered here with its byte count, so that the page can tell the whole text
// arrived).
let storedLibrary = Buffer.alloc(0);
const handedOver = new Map();
let nextAnswer = 0;

function body(request) {
  return new Promise((resolve, reject) => {
    const parts = [];
    request.on("data", (part) => parts.push(part));
    request.on("end", () => resolve(Buffer.concat(parts)));
    request.on("error", reject);
  });
}

// The parts of the messages being posted in parts, under their tokens.
const pending = new Map();

async function message(request, response, token) {
  const text = token === "" ? await body(request) : Buffer.concat([...pending.get(token), await body(request)]);
  pending.delete(token);
  const command = /^\{"cmd":"([a-z_]+)"/.exec(text.subarray(0, 64).toString("utf8"))?.[1];
  let reply;
  if (command === "load_persisted_state") {
    const path = `/.kavri-answer/${(nextAnswer += 1)}`;
    handedOver.set(path, storedLibrary);
    reply = `2${origin}${path}`;
  } else if (command === "write_automatic_backup") {
    reply = `1${text.length}`;
  } else {
    reply = `0the benchmark's host does not know command ${command}`;
  }
  response.writeHead(200, { "Cache-Control": "no-store", "Content-Type": "text/plain; charset=utf-8" });
  response.end(reply);
}

const server = createServer((request, response) => {
  const path = new URL(request.url, "http://bench").pathname;
  const headers = { "Cache-Control": "no-store" };
  const part = /^\/\.kavri-message-part(?:\/([0-9a-f]{32}))?$/.exec(path);
  const last = /^\/\.kavri-message(?:\/([0-9a-f]{32}))?$/.exec(path);
  if (request.method === "POST" && part !== null) {
    body(request).then((text) => {
      const token = part[1] ?? randomBytes(16).toString("hex");
      if (!pending.has(token)) pending.set(token, []);
      pending.get(token).push(text);
      response.writeHead(200, { ...headers, "Content-Type": "text/plain; charset=utf-8" });
      response.end(part[1] === undefined ? token : "");
    });
  } else if (request.method === "POST" && last !== null) {
    message(request, response, last[1] ?? "").catch((error) => {
      response.writeHead(500, headers);
      response.end(String(error));
    });
  } else if (request.method === "POST" && path === "/.bench-library") {
    body(request).then((text) => {
      storedLibrary = text;
      response.writeHead(204, headers);
      response.end();
    });
  } else if (handedOver.has(path)) {
    const text = handedOver.get(path);
    handedOver.delete(path);
    response.writeHead(200, { ...headers, "Content-Type": "application/json; charset=utf-8" });
    response.end(text);
  } else if (files.has(path)) {
    response.writeHead(200, { ...headers, "Content-Type": "text/javascript" });
    response.end(files.get(path));
  } else if (path === "/") {
    response.writeHead(200, { ...headers, "Content-Type": "text/html; charset=utf-8" });
    response.end(harness);
  } else {
    response.writeHead(404, headers);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

await runWithDriver("backup", "kavri-backup-bench-", async (driver) => {
  const session = await openMiniBrowser(driver, 600_000);
  await session.navigate(`${origin}/`);
  await session.waitFor("window.backupBench !== undefined", "the bench page", 120_000);
  const run = (side) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.backupBench[arguments[0]]().then(done, (error) => done("failed: " + error));`,
      side,
    );
  // The library the goal names, whose backup is larger than the 128 MiB a restore opens, so that
  // ours ends with the refusal; and one with copies of half the size, whose backup fits and is
  // checked whole.
  const results = [];
  for (const [name, average] of [["100 MB of reader copies", 1000], ["50 MB of reader copies", 500]]) {
    const { articles, readerCharacters } = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.backupBench.prepare(arguments[0]).then(done, (error) => done({ articles: 0, readerCharacters: 0, error: String(error) }));`,
      average,
    );
    console.log(`library with ${name}: ${articles} articles, ${(readerCharacters / 1e6).toFixed(1)} M characters of reader copies`);
    const ours = [];
    const floor = [];
    let longest = 0;
    let outcome = "";
    // Round 0 warms both sides up and is not counted.
    for (let round = 0; round <= ROUNDS; round += 1) {
      for (const side of round % 2 === 0 ? ["ours", "reference"] : ["reference", "ours"]) {
        const result = await run(side);
        if (typeof result !== "object") throw new Error(`${side}: ${result}`);
        if (round === 0) continue;
        if (side === "ours") {
          ours.push(result.ms);
          longest = Math.max(longest, result.longestTaskMs);
          outcome = result.refused !== "" ? `refused: ${result.refused}` : `${(result.length / 1e6).toFixed(1)} MB checked whole and written`;
          // A refused backup never reaches the write: its check ends the round.
          const checkedAt = result.writingMs > 0 ? result.writingMs : result.ms;
          console.log(
            `  round ${round} ours ${result.ms.toFixed(0)} ms (library read ${result.loadedMs.toFixed(0)} ms, built and checked ${(checkedAt - result.loadedMs).toFixed(0)} ms, written ${(result.ms - checkedAt).toFixed(0)} ms), longest task ${result.longestTaskMs.toFixed(1)} ms`,
          );
        } else {
          floor.push(result.ms);
          console.log(`  round ${round} JSON.stringify ${result.ms.toFixed(0)} ms, ${(result.length / 1e6).toFixed(1)} M characters`);
        }
      }
    }
    // The same heartbeat with nothing running, after the rounds: the page's own upkeep of its heap.
    const idle = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.backupBench.idle(arguments[0]).then(done, (error) => done({ longestTaskMs: -1, error: String(error) }));`,
      5000,
    );
    console.log(`  page longest task over 5 s with nothing running: ${idle.longestTaskMs.toFixed(1)} ms`);
    results.push({ name, ours: median(ours), floor: median(floor), longest, outcome });
    console.log(`  ours: ${outcome}`);
  }
  const [goal, fitting] = results;
  console.log(
    `backup_build with ${fitting.name}: R ${(fitting.floor / fitting.ours).toFixed(2)} (ours ${fitting.ours.toFixed(0)} ms vs JSON.stringify ${fitting.floor.toFixed(0)} ms), longest task ${fitting.longest.toFixed(1)} ms`,
  );
  console.log(`page longest task during the build: ${Math.max(goal.longest, fitting.longest).toFixed(1)} ms (goal under 100 ms)`);
  console.log(goalLine("backup_build", goal.floor / goal.ours, `ours ${goal.ours.toFixed(0)} ms vs JSON.stringify ${goal.floor.toFixed(0)} ms, ${goal.name}`));
  await session.close();
}, { cleanup: () => server.close() });
