// End-to-end checks of the shell's page operations in the real application (a test build): the
// capability's refusals, the opener's scheme check and the link-click script (a test build's
// opener reports to the page instead of starting a browser), the background colours, and a
// close of the window handed to the page's close flow.
//
//   node pageOperations.mjs --app BUILD/kavri
import {
  appFromArguments,
  checkReport,
  openDesktop,
  recordEvents,
  removeFolder,
  sessionEnded,
  sleep,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";

const app = appFromArguments("pageOperations.mjs");

const { home, env } = userFolders("kavri-pageops-");
const { check, finish } = checkReport();

// Records the opener's reports (a test build's opener sends them to the page as an event).
const recordOpener = recordEvents("kavri://test-opener", "__openerReports");

async function reports(session, count) {
  const started = Date.now();
  for (;;) {
    const list = (await session.execute("return window.__openerReports")).map(([, report]) => report);
    if (list.length >= count || Date.now() - started > 3000) return list;
    await sleep(50);
  }
}

async function checks(session) {
  for (const name of ["plugin:window|hide", "plugin:window|set_position", "plugin:window|set_size", "plugin:webview|create_webview", "plugin:webview|set_webview_zoom"]) {
    const reply = await session.post(name, {});
    check(`${name} is refused`, reply === `0Command ${name} not allowed by ACL`, reply);
  }

  const colours = [
    await session.post("plugin:window|set_background_color", { color: "#087d7b" }),
    await session.post("plugin:webview|set_webview_background_color", { color: "#087d7b" }),
  ];
  check("the window's and the view's background colours are set", colours.every((reply) => reply === "1null"), colours.join(", "));
  const state = [await session.post("plugin:window|is_maximized"), await session.post("plugin:window|is_minimized")];
  check("the shown window reports itself neither maximised nor minimised", state.join() === "1false,1false", state.join());

  await session.execute(recordOpener);
  const file = await session.post("plugin:opener|open_url", { url: "file:///etc/passwd" });
  check("the opener refuses a file: address", file === "0Not allowed to open url file:///etc/passwd", file);
  const web = await session.post("plugin:opener|open_url", { url: "HTTPS://example.com/a b" });
  const mail = await session.post("plugin:opener|open_url", { url: "mailto:someone@example.com" });
  check("https: and mailto: addresses pass the opener's check", web === "1null" && mail === "1null", `${web}, ${mail}`);
  const opened = await reports(session, 2);
  check(
    "the opener is handed the normalised addresses",
    JSON.stringify(opened.map((report) => report.target)) === JSON.stringify(["https://example.com/a%20b", "mailto:someone@example.com"]),
    JSON.stringify(opened),
  );

  // Links clicked in the page: a new-window web link goes to the system, a same-window one is left
  // to the page (where the shell refuses to navigate away). Their host is an address that only
  // this suite's network namespace holds (tests/e2e/shell/run): WebKit looks a pressed link's
  // host up and connects to it ahead of the click.
  await session.execute(`
    window.__openerReports = [];
    for (const [id, target, href] of [["kavri-blank-link", "_blank", "https://203.0.113.20/news"], ["kavri-plain-link", "", "https://203.0.113.20/plain"], ["kavri-file-link", "_blank", "file:///etc/hosts"]]) {
      const link = document.createElement("a");
      link.id = id;
      link.href = href;
      if (target) link.target = target;
      link.textContent = id;
      link.style.cssText = "position:fixed;left:40px;top:" + (200 + 40 * document.querySelectorAll("a[id^=kavri-]").length) + "px;z-index:2147483647;font-size:20px;background:#fff";
      document.body.append(link);
    }`);
  const start = await session.execute("return location.href");
  await session.click("#kavri-blank-link");
  await session.click("#kavri-plain-link");
  await session.click("#kavri-file-link");
  await sleep(500);
  const clicked = await reports(session, 1);
  const after = await session.execute("return location.href");
  check(
    "a _blank link click opens only the web address with the system",
    JSON.stringify(clicked.map((report) => report.target)) === JSON.stringify(["https://203.0.113.20/news"]),
    JSON.stringify(clicked),
  );
  check("the page stays where it was", after === start, after);

  // A press on the caption that does not travel stays the page's: a double click maximises the
  // window and another restores it.
  const maximised = async (wanted) => {
    const started = Date.now();
    for (;;) {
      const reply = await session.post("plugin:window|is_maximized");
      if (reply === `1${wanted}` || Date.now() - started > 5000) return reply;
      await sleep(50);
    }
  };
  await session.doubleClick(".title-caption");
  check("a double click on the caption maximises the window", (await maximised(true)) === "1true");
  // The page takes no second toggle while its first still waits for the window to settle.
  await sleep(500);
  await session.doubleClick(".title-caption");
  check("another restores it", (await maximised(false)) === "1false");

  // The page listens to the close request from its start: a close goes to its close flow,
  // which ends the application.
  const close = await session.post("plugin:window|close");
  check("the page's close is accepted", close === "1null", close);
  check("a close of the window runs the page's close flow to the end", await sessionEnded(session), "");
}

const driver = await startDriver(env);
try {
  const session = await openDesktop(driver, app);
  try {
    await checks(session);
  } finally {
    await session.close();
  }
} catch (error) {
  check("page operation checks ran to the end", false, String(error));
} finally {
  driver.stop();
  removeFolder(home);
}
finish();
