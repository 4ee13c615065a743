// End-to-end check of what a person sees when the application starts: the window's pixels on the
// display from the moment it maps, grabbed by firstFrames.py (X11), never one flat colour; the
// first frame is the boot screen or the desktop. Runs a first start and a second one (with the
// appearance the first stored). The grabbed frames land in e2e/shell beside the binary.
//
//   node firstFrame.mjs --app BUILD/kavri   (on an X display with a window manager)
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { checkReport, removeFolder, userFolders } from "../page/webdriver.mjs";

const args = process.argv.slice(2);
const app = args[args.indexOf("--app") + 1];
if (!args.includes("--app") || !app) {
  console.error("usage: firstFrame.mjs --app BINARY");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const out = join(dirname(app), "e2e", "shell");
mkdirSync(out, { recursive: true });

const { home, env } = userFolders("kavri-first-frame-");
const { check, finish } = checkReport();

function run(command, commandArgs, options) {
  const child = spawn(command, commandArgs, options);
  const output = [];
  child.stdout?.on("data", (chunk) => output.push(chunk));
  child.stderr?.on("data", (chunk) => output.push(chunk));
  const ended = new Promise((resolve) =>
    child.on("exit", (code) => resolve(code)),
  );
  return { child, ended, text: () => Buffer.concat(output).toString("utf8") };
}

// Ends the application however far it got; the next start must find no instance running.
async function stop(started) {
  started.child.kill("SIGTERM");
  const killed = setTimeout(() => started.child.kill("SIGKILL"), 10_000);
  await started.ended;
  clearTimeout(killed);
}

async function watchStart(label) {
  const frames = mkdtempSync(join(tmpdir(), "kavri-frames-"));
  // The watcher is looking before the application starts, so no map goes unseen.
  const watcher = run(
    "python3",
    [
      join(here, "firstFrames.py"),
      "--title",
      "_kavri.exe",
      "--out",
      frames,
      "--seconds",
      "3",
    ],
    {
      env,
    },
  );
  const started = run(app, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  const code = await watcher.ended;
  await stop(started);
  for (const name of readdirSync(frames))
    copyFileSync(join(frames, name), join(out, `${label}-${name}`));
  removeFolder(frames);
  let report;
  try {
    report = JSON.parse(watcher.text().trim().split("\n").pop());
  } catch {
    check(
      `${label}: the frame watcher reports`,
      false,
      `exit ${code}: ${watcher.text()}`,
    );
    return;
  }
  const mapped = !report.error && report.frames.length > 0;
  check(
    `${label}: the window maps`,
    mapped,
    mapped ? "" : (report.error ?? "no frames"),
  );
  if (!mapped) return;
  const first = report.frames[0];
  check(
    `${label}: the first frame after the window maps is the boot screen or the desktop, not one flat colour`,
    !first.flat,
    JSON.stringify(first),
  );
  const flat = report.frames.filter((frame) => frame.flat);
  check(
    `${label}: no frame in the first seconds is one flat colour`,
    flat.length === 0,
    `${flat.length} of ${report.frames.length}: ${JSON.stringify(flat.slice(0, 5))}`,
  );
}

try {
  await watchStart("first-start");
  await watchStart("second-start");
} catch (error) {
  check("first-frame checks ran to the end", false, String(error));
} finally {
  removeFolder(home);
}
finish();
