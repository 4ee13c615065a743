// The settled start-up: the real program started on a library of 20,000 articles (the one the
// search benchmark seeds, written once through the store's own command from a driven session of the
// program) until its window shows the list drawn and then stays quiet, with no network (the run is
// sealed, and the library asks for no refresh).
//
// Ours: the shell benchmark's build of the program as it ships (bench_shell_app), started by this
// script as a user would start it, with the document-start script of bench/shell/settle.js: it
// marks the first frame in which the desktop shows the list's cards ("drawn", on the host's
// monotonic clock, against the moment the program was started), then watches the page's document
// and animations until nothing has changed for 3 s, and reports when the last change came, how many
// frames after the drawn one changed something, and what (and, to tell the host's part of the
// start from the page's, when the page was parsed and drawn after its load began). The figure is the start to the settled
// window: the drawn frame, or the last change after it when there is one; a window that never
// settles within 30 s fails the run. Budget 1.5 s.
//
// Ends with
//   goal startup_20k: R (ours X ms vs budget 1500 ms)
// the median over the rounds (each after one start that is not counted, so that neither the disk
// cache nor a new profile is paid for), the drawn frame and the changes after it printed beside it,
// with the machine's load average.
import { spawn } from "node:child_process";
import { loadavg } from "node:os";
import { sleep } from "../../tests/e2e/page/webdriver.mjs";
import { programProcesses } from "../refresh/processes.mjs";
import { goalLine, median } from "../common/measure.mjs";
import { openProgram, runWithDriver } from "../common/program.mjs";
import { LIGHTHOUSE_LIBRARY, SEED_LIBRARY } from "../common/seed.mjs";

const build = process.argv[2];
if (!build) {
  console.error("usage: startupBench.mjs BUILD_FOLDER");
  process.exit(2);
}
const SEEDER = `${build}/bench/search/bench_search_app`;
const PROGRAM = `${build}/bench/shell/bench_shell_app`;
const ARTICLES = 20_000;
const BUDGET_MS = 1500;
const ROUNDS = Number(process.env.STARTUP_BENCH_ROUNDS ?? 5);
const START_TIMEOUT_MS = 120_000;
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

/** Until no process of the program is left, so that the next start finds the library's lock free. */
async function programGone() {
  for (let waited = 0; programProcesses(new Set()).length > 0; waited += 100) {
    if (waited > 60_000) throw new Error("the program did not end");
    await sleep(100);
  }
}

/** One start of the program: the drawn frame and the settled window, in ms from the start. */
function start(env) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const child = spawn(PROGRAM, ["--kavri-bench-settle"], { env, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let errors = "";
    let drawnNs = null;
    let report = null;
    const timer = setTimeout(() => child.kill("SIGKILL"), START_TIMEOUT_MS);
    child.stderr.on("data", (chunk) => (errors = (errors + chunk).slice(-2000)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      for (let end = out.indexOf("\n"); end >= 0; end = out.indexOf("\n")) {
        const line = out.slice(0, end);
        out = out.slice(end + 1);
        if (line.startsWith("mark drawn ")) drawnNs = BigInt(line.split(" ")[2]);
        if (line.startsWith("report ")) report = JSON.parse(line.slice("report ".length));
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      if (drawnNs === null || report === null) {
        reject(new Error(`the program ended (${code}) without its ${drawnNs === null ? "drawn mark" : "report"}\n${errors}`));
        return;
      }
      const drawnMs = Number(drawnNs - started) / 1e6;
      resolve({ drawnMs, settledMs: drawnMs + report.afterDrawnMs, ...report });
    });
  });
}

await runWithDriver(
  "startup",
  "kavri-startup-bench-",
  async (driver, env) => {
    const session = await openProgram(driver, SEEDER, 300_000);
    const seeded = await session.executeAsync(SEED_LIBRARY, ARTICLES, LIGHTHOUSE_LIBRARY);
    if (seeded !== ARTICLES) throw new Error(`seeding: ${seeded}`);
    await session.close();
    await programGone();
    const rounds = [];
    for (let round = 0; round <= ROUNDS; round += 1) {
      const result = await start(env);
      await programGone();
      const { drawnMs, settledMs, settled, changedFrames, what, pageParsedMs, pageDrawnMs } = result;
      console.log(
        `${ARTICLES} articles, ${round === 0 ? "warm-up" : `round ${round}`}: drawn ${drawnMs.toFixed(0)} ms, settled ${settledMs.toFixed(0)} ms ` +
          `(the page parsed ${pageParsedMs.toFixed(0)} ms and drawn ${pageDrawnMs.toFixed(0)} ms after its load began), ` +
          `${changedFrames} frames changed after the drawn one ${JSON.stringify(what)} (load ${load()})`,
      );
      if (!settled) throw new Error(`the window was still changing ${(result.afterDrawnMs / 1000).toFixed(0)} s after its list was drawn`);
      if (round > 0) rounds.push(result);
    }
    const settledMs = median(rounds.map((round) => round.settledMs));
    const drawnMs = median(rounds.map((round) => round.drawnMs));
    const frames = median(rounds.map((round) => round.changedFrames));
    console.log(
      goalLine(
        "startup_20k",
        BUDGET_MS / settledMs,
        `ours ${settledMs.toFixed(0)} ms vs budget ${BUDGET_MS} ms; drawn at ${drawnMs.toFixed(0)} ms, ${frames} frames changed after it; median of ${ROUNDS} starts, load ${load()}`,
      ),
    );
  },
  { settleMs: 200 },
);
