// KAVRI beside the feed readers a Linux user would pick instead, on the same machine and the same
// served feeds: Liferea (GTK, its own WebKit view) and Newsboat (a terminal reader), both from
// Debian's packages. The feeds are the refresh benchmark's: FEEDS RSS feeds of ITEMS items, each
// item with a body and a picture, served on loopback by bench/refresh/fixtureServer.mjs.
//
// Every program starts on a fresh home and is timed from its start until every item is in its
// own database (polled with sqlite3), with the CPU time and the highest sum of proportional set
// sizes of all its processes sampled every 200 ms:
//   KAVRI     the refresh benchmark's own run (bench/refresh/refreshBench.mjs, one round), whose
//             "ours" side is the library of subscriptions an import leaves, refreshed from the
//             toolbar; its host-only floor is printed beside it
//   Liferea   its subscription list written as the OPML file it keeps them in
//             (feedlist.opml), then started: it refreshes every subscription at start
//   Newsboat  the OPML list imported by `newsboat -i`, then `newsboat -x reload`
// Then, on the library each made: Liferea's idle memory once its processes' PSS has settled, and
// the time from its start to its window on the screen (xdotool), empty and with every item;
// Newsboat's start over every item (`-x print-unread`, which loads its cache as its list does).
// KAVRI's idle memory and start-up are the search and start-up benchmarks' own goals.
//
// No goal is set against the peers: the run ends with the table of what each did, and with
//   peers refresh_PEER: R (KAVRI X ms vs PEER Y ms)
// R = the peer's time / KAVRI's. PEERS_BENCH_FEEDS and PEERS_BENCH_ITEMS change the sizes.
import { execFile, fork, spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  removeFolder,
  sleep,
  userFolders,
} from "../../tests/e2e/page/webdriver.mjs";
import { programProcesses, startSampler } from "../refresh/processes.mjs";

const app = process.argv[2];
if (!app) {
  console.error("usage: peersBench.mjs BENCH_REFRESH_APP");
  process.exit(2);
}
const FEEDS = Number(process.env.PEERS_BENCH_FEEDS ?? 500);
const ITEMS = Number(process.env.PEERS_BENCH_ITEMS ?? 40);
const TIMEOUT_MS = 900_000;
const run = promisify(execFile);
const here = new URL(".", import.meta.url).pathname;

async function load() {
  const { stdout } = await run("uptime");
  return stdout.trim().replace(/^.*load average: /, "");
}

async function count(database, table) {
  if (!existsSync(database)) return 0;
  try {
    const { stdout } = await run("sqlite3", [
      "-readonly",
      database,
      `SELECT count(*) FROM ${table}`,
    ]);
    return Number(stdout.trim());
  } catch {
    return 0; // the program may hold the file mid-write, or not have made the table yet
  }
}

async function waitUntil(what, test) {
  const started = Date.now();
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() - started > TIMEOUT_MS)
      throw new Error(`${what} did not happen within ${TIMEOUT_MS / 1000} s`);
    await sleep(100);
  }
}

function opml(urls) {
  const escape = (text) =>
    text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
  const outlines = urls.map(
    (url, i) =>
      `    <outline title="Лента ${i}" text="Лента ${i}" type="rss" xmlUrl="${escape(url)}"/>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>\n<opml version="1.0">\n  <head><title>feeds</title></head>\n  <body>\n${outlines.join("\n")}\n  </body>\n</opml>\n`;
}

/** The PSS of the processes once it has stopped falling: two samples a second apart within 2%. */
async function settledPssMb(excluded) {
  const total = () =>
    programProcesses(excluded).reduce((sum, entry) => sum + entry.pssMb, 0);
  let last = total();
  for (let i = 0; i < 120; i += 1) {
    await sleep(1000);
    const now = total();
    if (Math.abs(now - last) <= last * 0.02) return Math.round(now);
    last = now;
  }
  return Math.round(last);
}

function stopped(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("exit", resolve);
  });
}

async function kavri() {
  const child = spawn(
    process.execPath,
    [join(here, "../refresh/refreshBench.mjs"), app],
    {
      env: {
        ...process.env,
        REFRESH_BENCH_FEEDS: String(FEEDS),
        REFRESH_BENCH_ITEMS: String(ITEMS),
        REFRESH_BENCH_ROUNDS: "1",
      },
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  let out = "";
  child.stdout.on("data", (chunk) => {
    out += chunk;
  });
  await stopped(child);
  const side = (name) => {
    const line = out
      .split("\n")
      .find((text) => text.startsWith(`round 1 ${name}: `));
    if (!line)
      throw new Error(`the refresh benchmark printed no ${name} side:\n${out}`);
    return JSON.parse(line.slice(`round 1 ${name}: `.length));
  };
  const ours = side("ours");
  const floor = side("reference");
  return {
    ms: ours.ms,
    cpuS: Number((ours.pageCpuS + ours.hostCpuS).toFixed(2)),
    peakPssMb: ours.peakPssMb,
    floorMs: Math.round(floor.ms),
  };
}

async function liferea(server) {
  const { home, env } = userFolders("kavri-peers-liferea-");
  // Settings in a file of the run's own, so that nothing outside the fresh home is read or kept;
  // the defaults stand (every subscription refreshed at start) but for what a run changes below.
  Object.assign(env, { GSETTINGS_BACKEND: "keyfile", LANG: "C.UTF-8" });
  const keyfile = join(env.XDG_CONFIG_HOME, "glib-2.0", "settings", "keyfile");
  mkdirSync(join(env.XDG_CONFIG_HOME, "glib-2.0", "settings"), {
    recursive: true,
  });
  mkdirSync(join(env.XDG_CONFIG_HOME, "liferea"), { recursive: true });
  const database = join(env.XDG_DATA_HOME, "liferea", "liferea.db");
  const excluded = new Set([server.pid]);
  const start = () => spawn("liferea", [], { env, stdio: "ignore" });
  const quit = async (child) => {
    child.kill("SIGTERM");
    await stopped(child);
  };
  const windowShownMs = async () => {
    const started = Date.now();
    const child = start();
    await run(
      "xdotool",
      ["search", "--sync", "--onlyvisible", "--class", "liferea"],
      { env, timeout: 120_000 },
    );
    const ms = Date.now() - started;
    return { child, ms };
  };
  try {
    // An empty list of its own: with none, Liferea makes its default subscriptions, which are
    // addresses off this machine.
    writeFileSync(
      join(env.XDG_CONFIG_HOME, "liferea", "feedlist.opml"),
      opml([]),
    );
    writeFileSync(keyfile, "[org/gnome/liferea]\nstartup-feed-action=1\n");
    console.error("peers: liferea empty start");
    const empty = await windowShownMs();
    console.error("peers: liferea empty shown");
    await quit(empty.child);
    console.error("peers: liferea empty quit");

    writeFileSync(
      join(env.XDG_CONFIG_HOME, "liferea", "feedlist.opml"),
      opml(server.urls),
    );
    writeFileSync(keyfile, "[org/gnome/liferea]\nstartup-feed-action=0\n");
    const loadBefore = await load();
    const sampler = startSampler(excluded);
    const started = Date.now();
    const child = start();
    await waitUntil(
      "Liferea storing every item",
      async () => (await count(database, "items")) >= FEEDS * ITEMS,
    );
    const ms = Date.now() - started;
    const { peakPssMb, cpu } = sampler.stop();
    console.error("peers: liferea stored all");
    const idlePssMb = await settledPssMb(excluded);
    console.error("peers: liferea settled");
    await quit(child);

    writeFileSync(keyfile, "[org/gnome/liferea]\nstartup-feed-action=1\n");
    const full = await windowShownMs();
    await quit(full.child);
    return {
      ms,
      cpuS: Number((cpu.page + cpu.host).toFixed(2)),
      peakPssMb: Math.round(peakPssMb),
      idlePssMb,
      startEmptyMs: empty.ms,
      startFullMs: full.ms,
      load: `${loadBefore} -> ${await load()}`,
    };
  } finally {
    removeFolder(home);
  }
}

async function newsboat(server) {
  const { home, env } = userFolders("kavri-peers-newsboat-");
  Object.assign(env, { LANG: "C.UTF-8", TERM: "xterm" });
  const files = {
    opml: join(home, "feeds.opml"),
    urls: join(home, "urls"),
    cache: join(home, "cache.db"),
    config: join(home, "newsboat.conf"),
  };
  const newsboatRun = (args) =>
    new Promise((resolve, reject) => {
      const child = spawn(
        "newsboat",
        ["-u", files.urls, "-c", files.cache, "-C", files.config, ...args],
        { env, stdio: "ignore" },
      );
      child.once("error", reject);
      child.once("exit", (code) =>
        code === 0
          ? resolve()
          : reject(new Error(`newsboat ${args.join(" ")} ended with ${code}`)),
      );
    });
  try {
    writeFileSync(files.opml, opml(server.urls));
    writeFileSync(files.config, "");
    const loadBefore = await load();
    const sampler = startSampler(new Set([server.pid]));
    const started = Date.now();
    await newsboatRun(["-i", files.opml]);
    await newsboatRun(["-x", "reload"]);
    const ms = Date.now() - started;
    const { peakPssMb, cpu } = sampler.stop();
    const stored = await count(files.cache, "rss_item");
    if (stored < FEEDS * ITEMS)
      throw new Error(`Newsboat stored ${stored} items`);
    const startedAgain = Date.now();
    await newsboatRun(["-x", "print-unread"]);
    return {
      ms,
      cpuS: Number((cpu.page + cpu.host).toFixed(2)),
      peakPssMb: Math.round(peakPssMb),
      startFullMs: Date.now() - startedAgain,
      load: `${loadBefore} -> ${await load()}`,
    };
  } finally {
    removeFolder(home);
  }
}

function printTable(results) {
  const cell = (value, unit) =>
    value === undefined ? "—" : `${value} ${unit}`;
  const rows = [
    ["refresh until every item is stored", (r) => cell(r.ms, "ms")],
    ["CPU of that refresh", (r) => cell(r.cpuS, "s")],
    ["peak PSS during it, all processes", (r) => cell(r.peakPssMb, "MB")],
    ["idle PSS with every item", (r) => cell(r.idlePssMb, "MB")],
    ["start to a shown window, empty", (r) => cell(r.startEmptyMs, "ms")],
    ["start over every item", (r) => cell(r.startFullMs, "ms")],
  ];
  const names = Object.keys(results);
  const pad = (text, width) =>
    text + " ".repeat(Math.max(0, width - text.length));
  console.log(
    `\n${pad(`${FEEDS} feeds x ${ITEMS} items`, 40)}${names.map((name) => pad(name, 14)).join("")}`,
  );
  for (const [label, value] of rows)
    console.log(
      `${pad(label, 40)}${names.map((name) => pad(value(results[name]), 14)).join("")}`,
    );
  console.log(
    `KAVRI's own host-only floor: ${results.KAVRI.floorMs} ms; its idle memory and start-up are the search and start-up benchmarks' goals\n`,
  );
  for (const peer of names.filter((name) => name !== "KAVRI")) {
    const ratio = (results[peer].ms / results.KAVRI.ms).toFixed(2);
    console.log(
      `peers refresh_${peer.toLowerCase()}: ${ratio} (KAVRI ${results.KAVRI.ms} ms vs ${peer} ${results[peer].ms} ms)`,
    );
  }
}

const server = fork(
  join(here, "../refresh/fixtureServer.mjs"),
  [String(FEEDS), String(ITEMS)],
  {
    stdio: ["ignore", "inherit", "inherit", "ipc"],
  },
);
const served = await new Promise((resolve) => server.once("message", resolve));
served.pid = server.pid;
console.log(
  `serving ${FEEDS} feeds x ${ITEMS} items, ${(served.feedBytes / 1e6).toFixed(1)} MB of feeds; load ${await load()}`,
);

let status = 0;
try {
  const results = {};
  for (const [name, measure] of [
    ["Newsboat", () => newsboat(served)],
    ["Liferea", () => liferea(served)],
    ["KAVRI", () => kavri()],
  ]) {
    results[name] = await measure();
    console.log(`${name}: ${JSON.stringify(results[name])}`);
  }
  printTable(results);
} catch (error) {
  console.error(`peers bench failed: ${error.stack ?? error}`);
  status = 1;
} finally {
  server.send("stop");
}
process.exit(status);
