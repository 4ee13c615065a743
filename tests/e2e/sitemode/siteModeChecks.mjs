// Site mode end to end in the real application (test build): a feed and its article pages on a
// loopback fixture server that the test build counts as public. An article opened with the SITE
// tab loads in the article browser and its address comes back as an event; the website zoom
// follows Ctrl+= in the window and the zoom keys inside the page; the dark theme darkens the page
// with Dark Reader; the per-source dark, mobile, sound and blocking choices reach the browser, and
// after leaving through the close flow and starting again they are still the source's, and its
// next article opens in Site mode. The context menu's search and the zoom keys inside the page
// answer the user's real input (X events) and nothing the page's own script forges. An article
// whose address redirects to another host keeps the toolbar on its own address.
//
//   node siteModeChecks.mjs --app BUILD/kavri --out BUILD/e2e/sitemode
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  RECORD_ARTICLE_EVENTS,
  Session,
  addSource,
  appAndOutFolder,
  articleCard,
  checkReport,
  databaseOf,
  instanceGone,
  readSettings,
  removeFolder,
  sessionEnded,
  sleep,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";
import { serve, silentHost } from "../page/fixtureServer.mjs";

const { app, out } = appAndOutFolder("siteModeChecks.mjs");
const { check, finish } = checkReport();

const ARTICLES = [
  { slug: "first", title: "First harbour story", published: "2026-05-20T10:00:00Z" },
  { slug: "second", title: "Second harbour story", published: "2026-05-19T10:00:00Z" },
  // Its address redirects to another host.
  { slug: "moved", title: "Moved harbour story", published: "2026-05-18T10:00:00Z" },
];
// The other host: a public site of the test build that never answers; nothing may reach it.
const elsewhere = await silentHost("127.0.0.2");
const elsewhereOrigin = elsewhere.origin;
const server = await serve((request, response) => {
  const path = new URL(request.url, "http://fixture").pathname;
  const base = server.origin;
  if (path === "/feed.xml") {
    const items = ARTICLES.map(
      (article) =>
        `<item><title>${article.title}</title><link>${base}/article/${article.slug}</link><guid>${article.slug}</guid>` +
        `<pubDate>${new Date(article.published).toUTCString()}</pubDate><description>About ${article.slug}.</description></item>`,
    ).join("");
    response.writeHead(200, { "Content-Type": "application/rss+xml" });
    response.end(`<?xml version="1.0"?><rss version="2.0"><channel><title>Harbour Gazette</title><link>${base}/</link>${items}</channel></rss>`);
    return;
  }
  if (path === "/article/moved") {
    response.writeHead(302, { Location: `${elsewhereOrigin}/moved-here` });
    response.end();
    return;
  }
  const article = ARTICLES.find((entry) => path === `/article/${entry.slug}`);
  if (article) {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(`<!doctype html><html><head><meta charset="utf-8"><title>${article.title}</title></head>
      <body><h1>${article.title}</h1><p>${"The harbour lights came back. ".repeat(40)}</p></body></html>`);
    return;
  }
  response.writeHead(404, { "Content-Type": "text/plain" });
  response.end("not here");
});
const { port, origin } = server;
const publicServer = `--kavri-test-public-server=127.0.0.1:${port}`;
const otherServer = `--kavri-test-public-server=127.0.0.2:${elsewhere.port}`;

const { home, env } = userFolders("kavri-sitemode-");
const database = databaseOf(env);

async function open(driver) {
  const session = await Session.create(driver.base, { binary: app, args: [publicServer, otherServer] });
  await session.waitFor("document.querySelector('main.desktop')", "the desktop after the boot load", 30_000);
  await session.waitForShownWindow(30_000);
  await session.closeStarterCatalog();
  await session.execute(RECORD_ARTICLE_EVENTS);
  return session;
}

const SITE_TAB = ".reader-mode-tabs [role=tab]:nth-child(3)";
const toggle = (name) => `.embedded-browser-source-controls .website-${name}-toggle`;

async function browserState(session) {
  const reply = await session.post("kavri_test_article_state");
  return reply.startsWith("1") ? JSON.parse(reply.slice(1)) : { open: false, reply };
}

/** Polls the article browser's state (read back from WebKit) until TEST holds. */
async function waitBrowser(session, test, what, timeoutMs = 20_000) {
  const started = Date.now();
  for (;;) {
    const state = await browserState(session);
    if (test(state)) return state;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
    await sleep(100);
  }
}

/** Waits until the article browser shows ADDRESS's document, loaded (not the blank one before it). */
async function pageLoaded(session, address, timeoutMs = 30_000) {
  const script = `return location.href === ${JSON.stringify(address)} && document.readyState === "complete"`;
  const started = Date.now();
  for (;;) {
    const reply = await session.post("kavri_test_article_script", { script });
    if (reply === "1true") return;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${address} to load: ${reply}`);
    await sleep(100);
  }
}

async function ctrlKey(session, key) {
  await session.call("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: "\uE009" },
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
          { type: "keyUp", value: "\uE009" },
        ],
      },
    ],
  });
  await session.call("DELETE", "/actions");
}

// Real X input on the article browser, at a point of it (CSS pixels from its top left corner); the
// main window has no frame of its own, so its client area starts at the window's position.
function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8" });
}
function pointAt(browser, x, y) {
  const geometry = Object.fromEntries(
    xdotool("getactivewindow", "getwindowgeometry", "--shell")
      .trim()
      .split("\n")
      .map((line) => line.split("=")),
  );
  return [String(Number(geometry.X) + browser.x + x), String(Number(geometry.Y) + browser.y + y)];
}

const eventsOf = (session, name) =>
  session.execute(`return window.__articleEvents.filter(([name]) => name === ${JSON.stringify(name)}).map(([, payload]) => payload)`);

// The context menu's search and the page's zoom keys act for the user only: what the page's own
// script forges sends nothing, the user's real clicks and keys do.
async function userActionsOnly(session, browser) {
  const inPage = (script) => session.post("kavri_test_article_script", { script });
  const answer = (reply) => (reply.startsWith("1") ? JSON.parse(reply.slice(1)) : undefined);
  const forged = await inPage(`
    const heading = document.querySelector("h1");
    window.getSelection().selectAllChildren(heading);
    heading.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 20, clientY: 20 }));
    const host = document.getElementById("__kavri-context-menu");
    const seen = { opened: host !== null, buttons: document.querySelectorAll("button").length };
    for (const key of ["=", "-", "0"]) {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
    }
    return seen;`);
  // A real right-click opens the menu where the page's script cannot reach it.
  const heading = answer(
    await inPage(`const r = document.querySelector("h1").getBoundingClientRect(); return { x: Math.round(r.left + 10), y: Math.round(r.top + r.height / 2) };`),
  );
  xdotool("mousemove", ...pointAt(browser, heading.x, heading.y));
  xdotool("click", "3");
  const started = Date.now();
  let reach = "";
  while (Date.now() - started < 15_000) {
    reach = await inPage(`const host = document.getElementById("__kavri-context-menu");
      if (!host) return null;
      host.click();
      return { shadow: host.shadowRoot === null ? "closed" : "open", buttons: document.querySelectorAll("button").length };`);
    if (reach !== "1null") break;
    await sleep(100);
  }
  // The menu lies in the article browser's own view, which the page's screenshot does not show.
  execFileSync("import", ["-window", "root", join(out, "site-context-menu.png")]);
  console.log("screenshot site-context-menu.png");
  check("a forged right-click opens no menu; the user's opens one the page's script cannot reach",
    answer(forged)?.opened === false && answer(forged).buttons === 0 && answer(reach)?.shadow === "closed" &&
      answer(reach).buttons === 0,
    `${forged} ${reach}`);
  check("forged clicks and zoom keys send the host nothing",
    (await eventsOf(session, "kavri://article-zoom-request")).length === 0 &&
      !(await eventsOf(session, "kavri://article-external-url")).some((payload) => payload.kind === "search"),
    JSON.stringify(await session.execute("return window.__articleEvents")));
  // The search item is the menu's second, each item 12 px text between 6 px paddings.
  xdotool("mousemove", ...pointAt(browser, heading.x + 30, heading.y + 44));
  xdotool("click", "1");
  await session.waitFor(
    `window.__articleEvents.some(([name, payload]) => name === "kavri://article-external-url" && payload.kind === "search")`,
    "the search the user chose",
  );
  const search = (await eventsOf(session, "kavri://article-external-url")).find((payload) => payload.kind === "search");
  check("the user's click on the search item searches the selected heading",
    search.url === "https://www.google.com/search?q=First+harbour+story", JSON.stringify(search));
  // The user's zoom keys inside the page.
  xdotool("key", "--clearmodifiers", "ctrl+minus");
  xdotool("key", "--clearmodifiers", "ctrl+minus");
  await session.waitFor(
    `window.__articleEvents.filter(([name, payload]) => name === "kavri://article-zoom-request" && payload === "out").length === 2`,
    "the user's two zoom keys in the page",
  );
  check("the user's zoom keys in the page send two zoom steps", true);
}

// An article whose address redirects to another host: the question comes at once, the toolbar
// keeps the article's address, and after the question is declined a reload opens the article's
// address again, never the other host.
async function movedArticleStaysOnItsAddress(session) {
  const moved = `${origin}/article/moved`;
  const addressField = "document.querySelector('.embedded-browser-address input').value";
  await session.execute(`${articleCard("Moved harbour story")}.click()`);
  await session.waitFor("document.querySelector('.external-link-dialog') !== null", "the question about the redirect", 20_000);
  let shown = await session.execute(`return ${addressField}`);
  check("a redirect of the article to another host asks at once and the toolbar keeps the article's address",
    shown === moved && elsewhere.connections === 0, JSON.stringify({ shown, connections: elsewhere.connections }));
  await session.execute(
    "[...document.querySelectorAll('.external-link-dialog button')].find((button) => button.textContent === 'ОТМЕНА').click()",
  );
  await session.waitFor("document.querySelector('.external-link-dialog') === null", "the question declined");
  const reloads = await session.execute("return window.__articleEvents.length");
  await session.click(".embedded-browser-reload");
  await session.waitFor(
    `window.__articleEvents.slice(${reloads}).some(([name, payload]) => name === "kavri://article-external-url" && payload.url === ${JSON.stringify(`${elsewhereOrigin}/moved-here`)})`,
    "the reload's redirect",
  );
  shown = await session.execute(`return ${addressField}`);
  const state = await browserState(session);
  check("after the question is declined a reload opens the article's address again, never the other host",
    shown === moved && !state.uri.startsWith(elsewhereOrigin) && elsewhere.connections === 0 &&
      !(await session.execute("return window.__articleEvents")).some(
        ([name, payload]) => name === "kavri://article-url-changed" && payload.startsWith(elsewhereOrigin),
      ),
    JSON.stringify({ shown, uri: state.uri, connections: elsewhere.connections }));
  // The reload's redirect asks again once the host has checked the address; the question is
  // declined before the next step, which a question still on its way would cover.
  await session.waitFor("document.querySelector('.external-link-dialog') !== null", "the reload's question about the redirect");
  await session.execute(
    "[...document.querySelectorAll('.external-link-dialog button')].find((button) => button.textContent === 'ОТМЕНА').click()",
  );
  await session.waitFor("document.querySelector('.external-link-dialog') === null", "the reload's question declined");
}

async function shoot(session, name) {
  writeFileSync(join(out, `${name}.png`), await session.screenshot());
  console.log(`screenshot ${name}.png`);
}

// With the article browser open, the window can be gone before the driver has answered the
// click that closed it; the click's failure is told only when the application did not end.
async function quit(session) {
  const clicked = await session.click(".caption-close").then(() => "", (error) => String(error));
  check(
    "the application ends through the close flow",
    (await sessionEnded(session)) && (await instanceGone(env.XDG_RUNTIME_DIR, publicServer)),
    clicked,
  );
  await session.close();
}

async function firstRun(driver) {
  const session = await open(driver);
  try {
    check("the fixture feed is subscribed", (await addSource(session, `${origin}/feed.xml`)) === "added");
    await session.waitFor(`${articleCard("First harbour story")} !== undefined`, "the fixture feed's articles", 30_000);
    await session.execute(`${articleCard("First harbour story")}.click()`);
    await session.click(SITE_TAB);
    const article = `${origin}/article/first`;
    let state = await waitBrowser(session, (now) => now.open && now.uri === article && now.visible, "the article in the browser");
    check("the SITE tab opens the article in the article browser over the stage", true, JSON.stringify(state));
    const stage = await session.execute(`const r = document.querySelector('.embedded-webview-stage').getBoundingClientRect();
      return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
    check(
      "the browser lies over the stage's rectangle",
      state.x === stage.x && state.y === stage.y && state.width === stage.width && state.height === stage.height,
      JSON.stringify({ stage, state }),
    );
    check("the browser starts muted and unzoomed", state.muted === true && Math.abs(state.zoom - 1) < 1e-9, JSON.stringify(state));
    await session.waitFor(
      `window.__articleEvents.some(([name, payload]) => name === "kavri://article-url-changed" && payload === ${JSON.stringify(article)})`,
      "the page's address event",
      20_000,
    );
    const shown = await session.execute("return document.querySelector('.embedded-browser-address input').value");
    check("the page's address arrives as article-url-changed and shows in the address field", shown === article, shown);
    await session.waitFor("document.querySelector('.embedded-webview-stage .embedded-browser-message') === null", "the stage's ready state");
    await shoot(session, "site-ready-light");

    // Zoom: Ctrl+= in the window, then the zoom keys inside the page.
    await ctrlKey(session, "=");
    state = await waitBrowser(session, (now) => Math.abs(now.zoom - 1.1) < 1e-9, "Ctrl+= to zoom the page");
    const zoomText = await session.execute("return document.querySelector('.website-zoom-value').textContent");
    check("Ctrl+= in the window zooms the site to 110 %", zoomText.includes("110%"), zoomText);
    await pageLoaded(session, article);
    await userActionsOnly(session, state);
    state = await waitBrowser(session, (now) => Math.abs(now.zoom - 0.9) < 1e-9, "the page's zoom messages to zoom out");
    check("the page's zoom messages step the site's zoom", true, String(state.zoom));

    // The per-source choices.
    await session.click(toggle("audio"));
    state = await waitBrowser(session, (now) => now.muted === false, "the sound switched on");
    check("the sound button unmutes the browser at once", true);
    const before = state;
    await session.click(toggle("mobile"));
    state = await waitBrowser(
      session,
      (now) => now.open && now.userAgent !== before.userAgent && now.uri === article,
      "the browser rebuilt in its mobile version",
    );
    check("the mobile button rebuilds the browser with the mobile user agent", state.userAgent.includes("Pixel"), state.userAgent);
    await session.click(toggle("adblock"));

    // Dark mode: the dark theme rebuilds the browser with Dark Reader, the source's switch without it.
    const darkened = `return location.href === ${JSON.stringify(article)} && document.readyState === "complete" &&
      document.documentElement.style.colorScheme === "dark" && document.querySelector(".darkreader") !== null`;
    await session.click(".theme-switch");
    await session.waitFor("document.documentElement.getAttribute('data-theme') === 'dark'", "the dark theme");
    const started = Date.now();
    let dark = "";
    while (Date.now() - started < 30_000) {
      dark = await session.post("kavri_test_article_script", { script: darkened });
      if (dark === "1true") break;
      await sleep(200);
    }
    check("in the dark theme the page is darkened by Dark Reader", dark === "1true", dark);
    await shoot(session, "site-choices-dark");
    await session.click(toggle("dark"));
    await session.waitFor(
      `document.querySelector(${JSON.stringify(toggle("adblock"))}).getAttribute('aria-pressed') === 'false' &&
       document.querySelector(${JSON.stringify(toggle("dark"))}).getAttribute('aria-pressed') === 'false'`,
      "the filter and dark buttons off",
    );
    state = await waitBrowser(session, (now) => now.open && now.uri === article && now.muted === false, "the rebuilt browser");
    check("the rebuilt browser keeps the source's sound", state.muted === false, JSON.stringify(state));
    const undarkened = `return location.href === ${JSON.stringify(article)} && document.readyState === "complete" &&
      document.documentElement.style.colorScheme !== "dark" && document.querySelector(".darkreader") === null`;
    // The script may meet the browser while it is rebuilt and go unanswered until the session's
    // script time-out on a loaded machine; such a try only means "not yet".
    const since = Date.now();
    let plain = "";
    while (Date.now() - since < 90_000) {
      plain = await session.post("kavri_test_article_script", { script: undarkened }).catch((error) => String(error));
      if (plain === "1true") break;
      await sleep(200);
    }
    check("the source's dark switch turned off rebuilds the browser without Dark Reader", plain === "1true", plain);
    await movedArticleStaysOnItsAddress(session);
    await quit(session);
  } catch (error) {
    await session.close();
    throw error;
  }
}

async function secondRun(driver) {
  const settings = readSettings(database);
  const feedId = execFileSync("sqlite3", ["-readonly", database, "SELECT id FROM feeds LIMIT 1"], { encoding: "utf8" }).trim();
  const stored = (key) => JSON.parse(settings[key] ?? "{}")[feedId];
  check(
    "the store holds the source's dark, mobile, sound and blocking choices and its SITE tab",
    stored("source_website_dark_modes") === false &&
      stored("source_website_mobile_modes") === true &&
      stored("source_website_audio_modes") === true &&
      stored("source_website_ad_block_modes") === false &&
      stored("source_view_modes") === "site",
    JSON.stringify(settings),
  );
  const session = await open(driver);
  try {
    await session.waitFor(`${articleCard("Second harbour story")} !== undefined`, "the stored articles", 30_000);
    await session.execute(`${articleCard("Second harbour story")}.click()`);
    const article = `${origin}/article/second`;
    const state = await waitBrowser(session, (now) => now.open && now.uri === article, "the next article opening in Site mode");
    check(
      "after the restart the source's next article opens in Site mode with its choices",
      state.userAgent.includes("Pixel") && state.muted === false,
      JSON.stringify(state),
    );
    const pressedStates = await session.execute(`return ['dark', 'mobile', 'audio', 'adblock'].map((name) =>
      document.querySelector('.website-' + name + '-toggle').getAttribute('aria-pressed'))`);
    check("the buttons show the remembered choices", pressedStates.join() === "false,true,true,false", pressedStates.join());
    await quit(session);
  } catch (error) {
    await session.close();
    throw error;
  }
}

const driver = await startDriver(env);
try {
  await firstRun(driver);
  await secondRun(driver);
} catch (error) {
  check("the Site-mode checks ran to the end", false, error.stack ?? String(error));
} finally {
  await driver.stop();
  server.close();
  elsewhere.close();
  removeFolder(home);
}
finish();
