// End-to-end checks of the shell core in the real application (a test build): commands and their
// errors over the bridge, an event reaching the page, the policy's refusal of a remote image beside
// a media-scheme image, the main view refusing to leave its origin, a 150 MB message and answer
// by the page scheme, a second launch handing over to the first, local storage kept across a
// restart, and a failing setup hook ending start-up with 101.
//
//   node shellChecks.mjs --app BUILD/kavri   (on an X display with a window manager)
import { spawn } from "node:child_process";
import { Session, recordEvents, removeFolder, startDriver, userFolders } from "../page/webdriver.mjs";
import { serve } from "../page/fixtureServer.mjs";

const args = process.argv.slice(2);
const app = args[args.indexOf("--app") + 1];
if (!args.includes("--app") || !app) {
  console.error("usage: shellChecks.mjs --app BINARY");
  process.exit(2);
}

const results = [];
function check(name, ok, detail = "") {
  results.push({ name, ok });
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
}

// Runs the program without a driver; answers its exit code and standard error.
function runProgram(env, extra = []) {
  return new Promise((resolve) => {
    const child = spawn(app, extra, { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.on("exit", (code) => resolve({ code, stderr }));
  });
}

// A loopback server that records every request; nothing it serves may reach the page.
const requests = [];
const server = await serve((request, response) => {
  requests.push(request.url);
  response.setHeader("Content-Type", request.url.endsWith(".png") ? "image/png" : "text/html");
  response.end(request.url.endsWith(".png") ? Buffer.from(PNG, "base64") : "<p>remote</p>");
});
const remote = server.origin;

// A 3 x 2 PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGP438AAQQxwFgBf0gj7joAKVQAAAABJRU5ErkJggg==";

const { home, env } = userFolders("kavri-shell-");
const driver = await startDriver(env);
try {
  const session = await Session.create(driver.base, { binary: app, args: [] });
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load");
  await session.waitForShownWindow();

  // The drawn window takes the whole desktop, and the desktop the whole view, whatever the window
  // holds.
  const boxes = await session.execute(`
    const box = (selector) => {
      const rect = document.querySelector(selector).getBoundingClientRect();
      return [rect.left, rect.top, rect.width, rect.height].join(" ");
    };
    return { view: [0, 0, innerWidth, innerHeight].join(" "), desktop: box("main.desktop"), window: box("section.app-window") };
  `);
  check(
    "the window fills the desktop and the desktop the view",
    boxes.window === boxes.desktop && boxes.desktop === boxes.view,
    JSON.stringify(boxes),
  );

  // Each menu's title, inside its root or not, fills the menu bar's height between its padding.
  const menuTitles = await session.execute(`
    const bar = document.querySelector(".menu-bar");
    const style = getComputedStyle(bar);
    const rect = bar.getBoundingClientRect();
    const top = rect.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
    const bottom = rect.bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom);
    const titles = [...bar.querySelectorAll(".menu-title")].map((title) => {
      const box = title.getBoundingClientRect();
      return { text: title.textContent, top: box.top, bottom: box.bottom };
    });
    return { top, bottom, titles };
  `);
  check(
    "every menu title fills the menu bar's height",
    menuTitles.titles.length > 0 &&
      menuTitles.bottom - menuTitles.top > 10 &&
      menuTitles.titles.every((title) => title.top === menuTitles.top && title.bottom === menuTitles.bottom),
    JSON.stringify(menuTitles),
  );

  // Commands.
  check("a command answers through the bridge", (await session.post("get_system_region")) === '1"RU"');
  check(
    "an unknown command is refused",
    (await session.post("Fetch_feed", { url: "x" })) === "0Command Fetch_feed not found",
  );
  const argumentError = await session.post("fetch_feed", { url: "https://example.com/", lastModified: "", force: false });
  check(
    "an argument error comes back as the command's failure",
    argumentError === "0invalid args `etag` for command `fetch_feed`: command fetch_feed missing required key etag",
    argumentError,
  );
  const malformed = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.webkit.messageHandlers.kavri.postMessage("not json").then((r) => done("answered " + r), (e) => done("rejected"));`);
  check("a message that is not a command is rejected", malformed === "rejected", malformed);

  // An event from the host reaches the page's listeners.
  await session.execute(recordEvents("kavri-test://ping", "__kavriPings"));
  await session.post("kavri_test_emit", { name: "kavri-test://ping", payload: '{"n":7,"text":"привет"}' });
  const ping = await session.waitFor("window.__kavriPings[0]?.[1]", "the event in the page");
  check("an event reaches the page", ping.n === 7 && ping.text === "привет", JSON.stringify(ping));

  // The main view stays on its origin: remote pages, files (a dropped file is a navigation to its
  // file: address) and new windows are refused. Checked again at the end, after the other checks
  // gave a refused navigation time to have gone wrong.
  await session.execute(`
    window.__kavriStays = true;
    window.__kavriOpened = window.open(arguments[0] + "/popup", "_blank");
    location.href = arguments[0] + "/page";`, remote);
  await session.execute("location.href = 'file:///etc/hostname'");

  // The policy refuses a remote image; the same kind of image from the media scheme shows.
  const remoteImage = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done("loaded");
     img.onerror = () => done("refused");
     img.src = arguments[0] + "/remote.png";
     document.body.append(img);`,
    remote,
  );
  const stored = await session.post("kavri_test_store_image", { png: PNG });
  const address = stored.startsWith("1") ? JSON.parse(stored.slice(1)) : "";
  const mediaImage = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done(img.naturalWidth + "x" + img.naturalHeight);
     img.onerror = () => done("refused");
     img.src = arguments[0];
     document.body.append(img);`,
    address,
  );
  const missing = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done("loaded");
     img.onerror = () => done("refused");
     img.src = "kavri-media://localhost/ffffffffffffffff";`,
  );
  check("a remote image in the page is refused by the policy", remoteImage === "refused", remoteImage);
  check("an image of the media scheme shows", address.startsWith("kavri-media://") && mediaImage === "3x2", `${address} ${mediaImage}`);
  check("an unknown media key is not an image", missing === "refused", missing);

  // A 150 MB message goes to the host as the page's bridge sends it, posted to the page scheme, and
  // comes back whole by the page scheme too: neither the message nor the reply is a string of the
  // host's script engine; the reply holds only the answer's one-time address and its count of
  // parts. Only wholeness is checked, not speed: a sanitized build on a loaded 2-core machine
  // takes minutes, far past WebDriver's 30 s script time-out, so this one script may take ten.
  await session.setTimeouts({ script: 600_000 });
  const big = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const text = "ё".repeat(1024) + "x".repeat(150 * 1024 * 1024) + "end";
    fetch(location.origin + "/.kavri-message", {
      method: "POST",
      cache: "no-store",
      headers: { "Content-Type": "text/plain;charset=UTF-8" },
      body: JSON.stringify({ cmd: "kavri_test_echo", args: { text } }),
    })
      .then(async (posted) => {
        const reply = await posted.text();
        if (posted.status !== 200) return done("refused " + posted.status + " " + reply);
        if (reply[0] !== "2") return done("in the reply " + reply.length);
        // Its parts, read side by side once each as the page's bridge reads them.
        const [address, count] = reply.slice(1).split(" ");
        const parts = await Promise.all(Array.from({ length: Number(count) }, async (_, index) =>
          (await fetch(address + "/" + index, { cache: "no-store" })).text()));
        const answer = parts.join("");
        const again = await fetch(address + "/0");
        done(answer.length === text.length + 2 && answer === '"' + text + '"' && again.status === 404
          ? "whole" : "damaged " + count + " " + answer.length + " " + again.status);
      })
      .catch((error) => done("rejected " + error));`);
  check("a 150 MB message is posted to the page scheme and its answer arrives whole, once", big === "whole", big);
  await session.setTimeouts({ script: 30_000 });

  const stays = await session.execute("return [location.href, window.__kavriStays === true, window.__kavriOpened === null]");
  check("the main view refuses a remote page and a file", stays[0] === "kavri://app/index.html" && stays[1], JSON.stringify(stays));
  check("window.open makes no window", stays[2]);
  check("no refused address was fetched", requests.length === 0, JSON.stringify(requests));

  // A second launch raises the running window and ends with 0.
  await session.post("plugin:window|minimize");
  await session.waitFor("document.visibilityState === 'hidden'", "the minimised window");
  const second = await runProgram(env, ["--from-the-second", "launch"]);
  check("a second launch ends with 0", second.code === 0, `${second.code} ${second.stderr.slice(0, 200)}`);
  await session.waitFor("document.visibilityState === 'visible'", "the window raised by the second launch");
  check("the second launch brought the window back", (await session.post("plugin:window|is_minimized")) === "1false");

  // The page's local storage lives in the user's data folder and outlasts the process.
  await session.execute("localStorage.setItem('kavri-e2e', 'kept')");
  // The program ends before it can answer the driver.
  await session
    .execute(`window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd: "exit_application", args: {} }));`)
    .catch(() => {});
  await session.close();
  const again = await Session.create(driver.base, { binary: app, args: [] });
  await again.waitFor("document.querySelector('main.desktop')", "the desktop after a restart");
  const kept = await again.execute("return localStorage.getItem('kavri-e2e')");
  check("local storage outlasts a restart", kept === "kept", String(kept));
  await again.close();
} catch (error) {
  check("shell checks ran to the end", false, String(error && error.stack ? error.stack : error));
} finally {
  driver.stop();
}

// A failing setup hook ends start-up with 101 and gives the setup's own report, not the text of a
// failed build or run.
const failing = userFolders("kavri-shell-fail-");
const failed = await runProgram(failing.env, ["--kavri-test-fail-setup"]);
check(
  "a failing setup hook ends start-up with 101",
  failed.code === 101 &&
    failed.stderr.includes("setting up the application failed: the setup hook was told to fail\n") &&
    !failed.stderr.includes("Не удалось запустить KAVRI"),
  `${failed.code} ${failed.stderr.trim().slice(0, 200)}`,
);

server.close();
removeFolder(home);
removeFolder(failing.home);
const failedCount = results.filter((result) => !result.ok).length;
console.log(`${results.length - failedCount} passed, ${failedCount} failed`);
process.exit(failedCount === 0 ? 0 : 1);
