// End-to-end checks of the main view outliving its web process, in the real application (a test
// build): the web process killed while the desktop shows comes back with the library, says it
// restarted (see page-restarted.png) and takes the user's input again; and a start whose page never shows the window (its web process stopped before it
// could) ends with the start-up error, so that the next start is a first start, not a hand-over
// to an invisible instance.
//
//   node pageRestartChecks.mjs --app BUILD/kavri --out BUILD/e2e/persistence   (on an X display with a window manager)
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { appAndOutFolder, checkReport, openDesktop, removeFolder, startDriver, userFolders } from "../page/webdriver.mjs";
import { exitCode, newHome, open, query, waitUntil } from "../data/dataSession.mjs";
import { seedLibrary } from "../page/records.mjs";

const { app, out } = appAndOutFolder("pageRestartChecks.mjs");
const { check, finish } = checkReport();

/** The process ids of PARENT's children named WebKitWebProcess. */
function webProcessesOf(parent) {
  const children = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === parent && name.startsWith("WebKitWebProces")) children.push(Number(entry));
    } catch {
      // The process ended while it was read.
    }
  }
  return children;
}

const storedTheme = (env) => query(env, "SELECT value FROM settings WHERE key = 'theme'")[0]?.value;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// WebDriver gives up its session when the page's web process dies, so the page that comes back
// is driven with real X input: the theme switch clicked where it was (the window keeps its place
// and size), until the store holds the switched theme.
async function killedWebProcessComesBack() {
  const user = newHome("kavri-restart-", app);
  const driver = await startDriver(user.env);
  const session = await open(driver, user);
  try {
    await waitUntil(() => storedTheme(user.env), "the first write of the settings", 20_000);
    // The starter catalog, which an empty library opens at every start, would cover the switch.
    const seeded = await seedLibrary(session, (state) => ({ ...state, ui: { ...state.ui, starterCatalogSeen: true } }));
    check("the catalog is marked seen in the store", seeded === "1null", seeded);
    const before = storedTheme(user.env);
    const centre = await session.execute(`
      const box = document.querySelector('.theme-switch').getBoundingClientRect();
      return [Math.round(window.screenX + box.left + box.width / 2), Math.round(window.screenY + box.top + box.height / 2)];
    `);
    const program = Number(readFileSync(`${user.record}.pid`, "utf8").trim());
    const [web] = webProcessesOf(program);
    check("the program has a web process of its own", web !== undefined, `${program}`);
    process.kill(web, "SIGKILL");
    await waitUntil(() => !webProcessesOf(program).includes(web), "the killed web process gone", 20_000);
    let switched = false;
    for (let attempt = 0; attempt < 40 && !switched && alive(program); attempt += 1) {
      execFileSync("xdotool", ["mousemove", String(centre[0]), String(centre[1]), "click", "1"]);
      const clicked = Date.now();
      while (!switched && Date.now() - clicked < 1500) {
        switched = storedTheme(user.env) !== before;
        await sleep(50);
      }
    }
    check("the page comes back after its web process was killed, and takes a click that is stored", switched, `${before} -> ${storedTheme(user.env)}`);
    check("a new web process serves it", webProcessesOf(program).some((pid) => pid !== web), "");
    execFileSync("import", ["-window", "root", join(out, "page-restarted.png")]);
    execFileSync("xdotool", ["key", "alt+F4"]);
    const code = await exitCode(user);
    check("the restarted page closes the program with exit code 0", code === 0, `${code}`);
  } catch (error) {
    check("the restart checks ran to the end", false, `${error}\n${error?.stack ?? ""}`);
  } finally {
    await session.close().catch(() => undefined);
    await driver.stop();
    removeFolder(user.home);
  }
}

async function startWhosePageNeverShows() {
  const { home, env } = userFolders("kavri-never-shown-");
  const child = spawn(app, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const stopped = [];
  try {
    // Stop every web process the moment it appears, before the page can show the window.
    const started = Date.now();
    while (stopped.length === 0 && Date.now() - started < 30_000 && child.exitCode === null) {
      for (const pid of webProcessesOf(child.pid)) {
        process.kill(pid, "SIGSTOP");
        stopped.push(pid);
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    check("the start's web process was stopped before the page showed", stopped.length > 0, "");
    const code = await Promise.race([ended, new Promise((resolve) => setTimeout(() => resolve("still running"), 150_000))]);
    check("a start whose page never shows ends with the start-up error's code", code === 101, `${code}`);
    check("and says why", stderr.includes("Не удалось запустить KAVRI: the page did not show the window within 60 s"), stderr.trim());
  } finally {
    for (const pid of stopped) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // Already gone.
      }
    }
    if (child.exitCode === null) child.kill("SIGKILL");
  }
  // The next start is a first start: it shows its own desktop instead of handing over.
  const driver = await startDriver(env);
  try {
    const session = await openDesktop(driver, app);
    check("the next start shows its desktop", true, "");
    await session.close();
  } catch (error) {
    check("the next start shows its desktop", false, `${error}`);
  } finally {
    await driver.stop();
    removeFolder(home);
  }
}

await killedWebProcessComesBack();
await startWhosePageNeverShows();
finish();
