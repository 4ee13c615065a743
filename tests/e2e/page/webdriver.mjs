// A small W3C WebDriver client for WebKitWebDriver: enough to drive the page end to end.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
export const KEY = { tab: "\uE004", escape: "\uE00C", shift: "\uE008" };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Starts WebKitWebDriver on a free loopback port with the given environment. */
/** A fresh home with its own XDG folders, and the environment that points the program at them. */
export function userFolders(prefix) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const env = { ...process.env, HOME: home, LANG: "ru_RU.UTF-8" };
  for (const [name, folder] of [
    ["XDG_DATA_HOME", "data"],
    ["XDG_STATE_HOME", "state"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_CACHE_HOME", "cache"],
    ["XDG_RUNTIME_DIR", "runtime"],
  ]) {
    env[name] = join(home, folder);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  return { home, env };
}

/**
 * Removes a test's home folder. The application's web processes may still write their caches for
 * a while after it ended; what cannot be removed then is left behind with a note, never failing
 * the checks that already ran.
 */
export function removeFolder(path) {
  try {
    rmSync(path, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    console.warn(`left ${path} behind: ${error.code ?? error}`);
  }
}

/** The library database's file name, in the program's data folder or wherever it was moved. */
export const DATABASE_FILE = "kavri-v3.db";

/** The program's own folder under the XDG data folder of ENV, where its database lies by default. */
export function dataFolder(env) {
  return join(env.XDG_DATA_HOME, "ru.kavri.app");
}

/** Where the program keeps its library database by default, for the environment ENV it runs in. */
export function databaseOf(env) {
  return join(dataFolder(env), DATABASE_FILE);
}

/**
 * The rows SQL answers from a library database (read-only); empty while it cannot be read yet.
 * The program opens a connection per command, and the last one to close takes the write-ahead log
 * back into the file under a short exclusive lock: without a busy timeout a read that meets it
 * fails at once ("database is locked") and would be taken for an empty table.
 */
export function queryDatabase(database, sql) {
  try {
    const rows = execFileSync("sqlite3", ["-readonly", "-json", "-cmd", ".timeout 10000", database, sql], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
    return rows.trim() === "" ? [] : JSON.parse(rows);
  } catch {
    return [];
  }
}

/** The settings table of a library database as the host wrote it; empty before the first write. */
export function readSettings(database) {
  return Object.fromEntries(queryDatabase(database, "SELECT key, value FROM settings").map((row) => [row.key, row.value]));
}

/**
 * The two options every check program takes: the program under test and the folder its
 * screenshots go to (made here). A missing one prints the usage line and ends the run.
 */
export function appAndOutFolder(script) {
  const app = option("--app");
  const out = option("--out");
  if (!app || !out) {
    console.error(`usage: ${script} --app BINARY --out FOLDER`);
    process.exit(2);
  }
  mkdirSync(out, { recursive: true });
  return { app, out };
}

/** The program under test, for a check program that takes no screenshots. */
export function appFromArguments(script) {
  const app = option("--app");
  if (!app) {
    console.error(`usage: ${script} --app BINARY`);
    process.exit(2);
  }
  return app;
}

function option(name) {
  const args = process.argv.slice(2);
  const index = args.indexOf(name);
  return index >= 0 ? args[index + 1] : undefined;
}

/** PASS / FAIL lines, one per check; `finish` prints the count and ends with 0 only when all passed. */
export function checkReport() {
  const results = [];
  return {
    check(name, ok, detail = "") {
      results.push(ok);
      console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
    },
    finish() {
      const failed = results.filter((ok) => !ok).length;
      console.log(`${results.length - failed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

export async function startDriver(env) {
  const port = await freePort();
  const child = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const base = `http://127.0.0.1:${port}`;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      await fetch(`${base}/status`);
      // Resolves once the driver has ended; the program it started may still be winding down.
      const stop = () => {
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
        return exited;
      };
      return { base, stop };
    } catch {
      await sleep(50);
    }
  }
  child.kill("SIGKILL");
  throw new Error("WebKitWebDriver did not start");
}

/**
 * In-page script text defining sendToHost(text): one message text to the host as the page's
 * bridge sends it (ui/src/host/webkitBridge.ts), resolving with the host's reply text. From
 * 1024 * 1024 UTF-16 units on it is posted to the page scheme, below that it goes to the script
 * message handler; a refused post rejects with its status and text.
 */
export const SEND_TO_HOST = `const sendToHost = (text) => text.length < 1024 * 1024
  ? window.webkit.messageHandlers.kavri.postMessage(text)
  : fetch(location.origin + "/.kavri-message", { method: "POST", cache: "no-store",
      headers: { "Content-Type": "text/plain;charset=UTF-8" }, body: text })
      .then(async (response) => {
        const reply = await response.text();
        if (response.status !== 200) throw new Error("status " + response.status + ": " + reply);
        return reply;
      });`;

/**
 * In-page script text defining replyText(reply): the host's reply text, with a large answer that
 * the host hands over by the page scheme ("2", its address and how many parts it is in) read here,
 * its parts side by side once each as the page's bridge reads them, and given as "1" and its JSON
 * like any other reply.
 */
export const REPLY_TEXT = `const replyText = (reply) => {
  if (typeof reply !== "string" || reply[0] !== "2") return Promise.resolve(reply);
  const [address, count] = reply.slice(1).split(" ");
  return Promise.all(Array.from({ length: Number(count) }, (_, index) =>
    fetch(address + "/" + index, { cache: "no-store" }).then((response) => {
      if (!response.ok) throw new Error("part " + index + " of a handed-over answer: status " + response.status);
      return response.text();
    }))).then((parts) => "1" + parts.join(""));
};`;

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, browserOptions) {
    const value = await request(base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": browserOptions } },
    });
    return new Session(base, value.sessionId);
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.call("POST", "/url", { url });
  }

  /** Runs a function body in the page; `arguments` holds the arguments. */
  execute(script, ...args) {
    return this.call("POST", "/execute/sync", { script, args });
  }

  executeAsync(script, ...args) {
    return this.call("POST", "/execute/async", { script, args });
  }

  /** Sets the session's time-outs in milliseconds, e.g. { script: 30_000 } (WebDriver's default). */
  setTimeouts(timeouts) {
    return this.call("POST", "/timeouts", timeouts);
  }

  async find(selector) {
    const value = await this.call("POST", "/element", { using: "css selector", value: selector });
    return value[ELEMENT];
  }

  async click(selector) {
    await this.call("POST", `/element/${await this.find(selector)}/click`, {});
  }

  async dragBy(selector, dx) {
    const element = await this.find(selector);
    await this.pointerDrag(element, [
      { type: "pointerMove", origin: "pointer", x: Math.round(dx / 2), y: 0, duration: 100 },
      { type: "pointerMove", origin: "pointer", x: dx - Math.round(dx / 2), y: 0, duration: 100 },
    ]);
  }

  /** Presses the main button on one element and lets it go over another, as a text selection would. */
  async dragAcross(fromSelector, toSelector) {
    const from = await this.find(fromSelector);
    const to = await this.find(toSelector);
    await this.pointerDrag(from, [{ type: "pointerMove", origin: { [ELEMENT]: to }, x: 0, y: 0, duration: 200 }]);
  }

  async pointerDrag(element, moves) {
    await this.pointerAt(element, [{ type: "pointerDown", button: 0 }, ...moves, { type: "pointerUp", button: 0 }]);
  }

  /** A press of the secondary button on an element, as a right click would. */
  async contextClick(selector) {
    await this.pointerAt(await this.find(selector), [
      { type: "pointerDown", button: 2 },
      { type: "pointerUp", button: 2 },
    ]);
  }

  /** Moves the mouse onto an element, then plays the given pointer actions there. */
  async pointerAt(element, actions) {
    await this.call("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: { [ELEMENT]: element }, x: 0, y: 0 }, ...actions],
        },
      ],
    });
    await this.call("DELETE", "/actions");
  }

  /** Two quick clicks of the main button on an element, without moving between them. */
  async doubleClick(selector) {
    const click = [
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ];
    await this.pointerAt(await this.find(selector), [...click, ...click]);
  }

  /** Presses one key (a WebDriver key code such as KEY.tab), with Shift held when asked. */
  async press(key, { shift = false } = {}) {
    const down = shift ? [{ type: "keyDown", value: KEY.shift }] : [];
    const up = shift ? [{ type: "keyUp", value: KEY.shift }] : [];
    await this.call("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [...down, { type: "keyDown", value: key }, { type: "keyUp", value: key }, ...up],
        },
      ],
    });
    await this.call("DELETE", "/actions");
  }

  async keys(selector, text) {
    await this.call("POST", `/element/${await this.find(selector)}/value`, { text });
  }

  windowRect() {
    return this.call("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.call("POST", "/window/rect", rect);
  }

  /** Polls the window's rectangle until TEST holds; answers it. */
  async waitForRect(test, what, timeoutMs = 5000) {
    const started = Date.now();
    for (;;) {
      const rect = await this.windowRect();
      if (test(rect)) return rect;
      if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(rect)}`);
      await sleep(50);
    }
  }

  async screenshot() {
    return Buffer.from(await this.call("GET", "/screenshot"), "base64");
  }

  /** Polls a page expression until it is truthy; answers its value. */
  async waitFor(expression, what, timeoutMs = 10_000) {
    const started = Date.now();
    for (;;) {
      const value = await this.execute(`return (${expression});`);
      if (value) return value;
      if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  /**
   * One raw message over the page's bridge, sent as the page sends it (SEND_TO_HOST); answers the
   * host's reply text (or the rejection's). A large answer that the host hands over by the page
   * scheme, in parts, is read here, and given as "1" and its JSON like any other.
   */
  post(cmd, args = {}) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       const failed = (error) => done("rejected: " + (error && error.message ? error.message : String(error)));
       ${SEND_TO_HOST}
       ${REPLY_TEXT}
       sendToHost(JSON.stringify({ cmd: arguments[0], args: arguments[1] })).then(replyText).then(done, failed);`,
      cmd,
      args,
    );
  }

  /**
   * Waits until the application has shown its window: the page renders its first frames while
   * the window is still hidden, and only a shown window takes pointer input.
   */
  async waitForShownWindow(timeoutMs = 10_000) {
    const started = Date.now();
    for (;;) {
      const reply = await this.post("plugin:window|is_visible");
      if (reply === "1true") return;
      if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for the window to show: ${reply}`);
      await sleep(50);
    }
  }

  /** Waits until the host answers CMD (with no arguments) with the reply text EXPECTED. */
  async waitForHostAnswer(cmd, expected, what, timeoutMs = 10_000) {
    const started = Date.now();
    for (;;) {
      const reply = await this.post(cmd);
      if (reply === expected) return;
      if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}: ${reply}`);
      await sleep(50);
    }
  }

  /** Picks a colour scheme in the theme picker and waits until the page wears it. */
  async pickScheme(id) {
    await this.execute(`
      if (!document.querySelector('.theme-picker')) document.querySelector('.scheme-gallery-button').click();
    `);
    await this.waitFor(`document.querySelector('[data-scheme-id="${id}"]')`, `the option ${id}`);
    await this.click(`[data-scheme-id="${id}"]`);
    await this.waitFor(`document.documentElement.getAttribute('data-scheme') === '${id}'`, `scheme ${id}`);
  }

  /** A host command over the bridge; answers its value, or fails with the host's refusal. */
  async command(cmd, args = {}) {
    return hostAnswer(await this.post(cmd, args));
  }

  /**
   * The starter catalog opens by itself with the desktop while nothing is subscribed and it was
   * never dismissed; checks that are not about it close it with its "×", which keeps it unseen.
   */
  async closeStarterCatalog() {
    if (!(await this.execute("return document.querySelector('.starter-dialog') !== null"))) return;
    await this.execute("document.querySelector('.starter-dialog .dialog-close').click()");
    await this.waitFor("!document.querySelector('.starter-dialog')", "the starter catalog to close");
  }

  async close() {
    try {
      await this.call("DELETE", "");
    } catch {
      // The application may already have ended the session by exiting.
    }
  }
}

// Plain HTTP rather than fetch: fetch gives up on an answer that takes more than 300 s, and a
// script may be given longer than that (the 150 MB round trip of a sanitized build on a loaded
// machine). Each script's own time-out bounds the wait.
function request(base, method, path, body) {
  const payload = body === undefined ? undefined : JSON.stringify(body);
  const headers = { "Content-Type": "application/json" };
  if (payload !== undefined) headers["Content-Length"] = Buffer.byteLength(payload);
  return new Promise((resolve, reject) => {
    const sent = httpRequest(base + path, { method, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("error", reject);
      response.on("end", () => {
        let json;
        try {
          json = JSON.parse(Buffer.concat(chunks).toString("utf8"));
        } catch (error) {
          reject(new Error(`${method} ${path}: not JSON: ${error}`));
          return;
        }
        if (json.value && json.value.error) {
          reject(new Error(`${method} ${path}: ${json.value.error}: ${json.value.message}`));
        } else {
          resolve(json.value);
        }
      });
    });
    sent.on("error", reject);
    sent.end(payload);
  });
}

/**
 * Starts BINARY under the driver and waits until its desktop is drawn and its window shown (only
 * a shown window takes pointer input); the starter catalog, which opens by itself over an empty
 * library, is closed unless the checks want it. The bounds are generous: a start on a loaded
 * machine can take long, and no check here is about how fast it is.
 */
export async function openDesktop(driver, binary, { args = [], bootMs = 60_000, shownMs = 30_000, keepCatalog = false } = {}) {
  const session = await Session.create(driver.base, { binary, args });
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load", bootMs);
  await session.waitForShownWindow(shownMs);
  if (!keepCatalog) await session.closeStarterCatalog();
  return session;
}

/** A reply of the host over the page's bridge: "1" and the JSON answer, or "0" and the error text. */
export function hostAnswer(reply) {
  if (typeof reply !== "string" || !reply.startsWith("1")) throw new Error(`the host refused: ${reply}`);
  return JSON.parse(reply.slice(1));
}

// Whether the application behind SESSION ends within TIMEOUT_MS: its scripts stop answering.
export async function sessionEnded(session, timeoutMs = 8000) {
  const started = Date.now();
  while (Date.now() - started < timeoutMs) {
    try {
      await session.execute("return 1");
    } catch {
      return true;
    }
    await sleep(100);
  }
  return false;
}

/** Whether the application ends within TIMEOUT_MS; the session is closed either way. */
export async function sessionEndedAndClosed(session, timeoutMs = 8000) {
  const ended = await sessionEnded(session, timeoutMs);
  await session.close();
  return ended;
}

export { sleep };

/** Waits until TEST() answers something true on this side (polled), and answers it; names WHAT when it never does. */
export async function waitUntil(test, what, timeoutMs = 10_000) {
  const started = Date.now();
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}


/**
 * In-page script text that keeps every event the host sends the page whose name starts with
 * PREFIX, in order, as [name, parsed payload] in the page's global INTO, and still delivers each
 * to the page.
 */
export function recordEvents(prefix, into) {
  return `
  window[${JSON.stringify(into)}] = [];
  const deliver = window.__kavriEvent;
  window.__kavriEvent = (name, payload) => {
    if (name.startsWith(${JSON.stringify(prefix)})) window[${JSON.stringify(into)}].push([name, JSON.parse(payload)]);
    return deliver && deliver(name, payload);
  };`;
}

/** The article browser's events, kept in window.__articleEvents (see recordEvents). */
export const RECORD_ARTICLE_EVENTS = recordEvents("kavri://article-", "__articleEvents");

/**
 * Starts keeping the events whose name starts with PREFIX in the page's global INTO (see
 * recordEvents); answers `all()`, the events kept so far, and `waitFor(test, what, timeoutMs)`,
 * the first kept event for which TEST (page-side expression text over `name` and `payload`) holds.
 */
export async function captureEvents(session, prefix, into) {
  await session.execute(recordEvents(prefix, into));
  return {
    all: () => session.execute(`return window[${JSON.stringify(into)}];`),
    waitFor: (test, what, timeoutMs) =>
      session.waitFor(`window[${JSON.stringify(into)}].find(([name, payload]) => ${test})`, what, timeoutMs),
  };
}

/** The article browser's events, kept from now on in window.__articleEvents (see captureEvents). */
export const captureArticleEvents = (session) => captureEvents(session, "kavri://article-", "__articleEvents");

/** The expression of the toolbar button whose text holds LABEL. */
export const toolbarButton = (label) =>
  `[...document.querySelectorAll('.toolbar-button')].find((b) => b.textContent.includes(${JSON.stringify(label)}))`;

/** The expression of the article card whose text holds TITLE. */
export const articleCard = (title) =>
  `[...document.querySelectorAll('.article-card')].find((card) => card.textContent.includes(${JSON.stringify(title)}))`;

/**
 * Subscribes through the add-source dialog; answers "added" once the dialog has closed, or the
 * error it shows instead.
 */
export async function addSource(session, address) {
  await session.execute(`${toolbarButton("ДОБАВИТЬ ИСТОЧНИК")}.click()`);
  await session.waitFor("document.querySelector('#add-source-address')", "the add-source dialog");
  await session.keys("#add-source-address", address);
  await session.click("form.add-source-dialog button[type=submit]");
  const outcome = await session.waitFor(
    `document.querySelector('form.add-source-dialog') === null ? 'added'
       : (document.querySelector('form.add-source-dialog .form-error')?.textContent ?? '')`,
    `the dialog to close or show an error for ${address}`,
    30_000,
  );
  return outcome === "added" ? "added" : outcome.replace(/^!\s*/, "").trim();
}

/** The single-instance lock files under a runtime folder. */
function instanceLocks(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return instanceLocks(path);
    return entry.name.endsWith(".lock") ? [path] : [];
  });
}

/** Whether a process started with this run's own switch (no other run passes the same) lives. */
function processWithSwitchRuns(switchText) {
  return readdirSync("/proc").some((entry) => {
    if (!/^\d+$/.test(entry)) return false;
    try {
      return readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0").includes(switchText);
    } catch {
      return false;
    }
  });
}

/**
 * Waits until the program has ended for good: no process holds a single-instance lock under
 * RUNTIME_FOLDER (a next start would hand over to it) and the process started with SWITCH_TEXT is
 * gone (it lets go of the lock before its last teardown).
 */
export async function instanceGone(runtimeFolder, switchText, timeoutMs = 120_000) {
  const started = Date.now();
  for (;;) {
    const held = instanceLocks(runtimeFolder).filter((lock) => spawnSync("flock", ["-n", lock, "true"]).status !== 0);
    const gone = held.length === 0 && !processWithSwitchRuns(switchText);
    if (gone || Date.now() - started > timeoutMs) return gone;
    await sleep(100);
  }
}

/** Clicks, through WebDriver, the first element under SELECTOR whose text holds TEXT. */
export async function clickText(session, selector, text) {
  const found = await session.execute(
    `const match = [...document.querySelectorAll(arguments[0])].find((node) => node.textContent.includes(arguments[1]));
     if (!match) return false;
     document.querySelectorAll('[data-e2e-target]').forEach((node) => node.removeAttribute('data-e2e-target'));
     match.setAttribute('data-e2e-target', '1');
     // Inside a dialog that scrolls, as a user would scroll to it first.
     match.scrollIntoView({ block: "nearest" });
     return true;`,
    selector,
    text,
  );
  if (!found) throw new Error(`no ${selector} reads ${text}`);
  try {
    await session.click('[data-e2e-target="1"]');
  } catch (error) {
    const over = await session.execute(`const rect = document.querySelector('[data-e2e-target="1"]').getBoundingClientRect();
      const top = document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
      return top ? top.outerHTML.slice(0, 300) : 'nothing';`);
    throw new Error(`${error.message} (clicking ${text}, over it: ${over})`);
  }
}
