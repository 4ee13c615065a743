// End-to-end checks of where the article browser's page may go, in the real application (a test
// build): the article's site on 127.0.0.1 and two other hosts, each admitted as a public server of
// its own (one that never answers, one that answers only after 5 s), on loopback only.
// - A link to another host is stopped before any request: the external link reaches the page at
//   once, whether that host answers or not, the host sees not even a connection, and the article
//   stays shown.
// - The page's address is the page shown: a redirect of the first load to another host, and a
//   same-site redirect to a refused address, tell no address of theirs; a navigation within the
//   page (the history API) is told.
// - Only http and https pages: a move to a blob: document and a same-site redirect to a data:
//   address leave the article shown; a move to about:blank goes back to it.
// - A video and an audio whose sources redirect to a refused address fail as loads, and the
//   page's scripts keep running.
// - A page's WebSocket opens to its site and never to a local address or name.
//
//   node siteNavigation.mjs --app BUILD/kavri   (on an X display with a window manager)
import { createHash } from "node:crypto";
import {
  captureArticleEvents,
  checkReport,
  openDesktop,
  removeFolder,
  sleep,
  startDriver,
  userFolders,
} from "../page/webdriver.mjs";
import { serve, silentHost } from "../page/fixtureServer.mjs";

const args = process.argv.slice(2);
const app = args[args.indexOf("--app") + 1];
if (!args.includes("--app") || !app) {
  console.error("usage: siteNavigation.mjs --app BINARY");
  process.exit(2);
}
const { check, finish } = checkReport();

// Another host that answers every request, but only after 5 s.
async function slowHost(address) {
  const timers = [];
  const host = await serve((request, response) => {
    timers.push(setTimeout(() => response.end("<p>slow</p>"), 5000));
  }, address);
  const counted = { ...host, connections: 0, timers };
  host.server.on("connection", () => (counted.connections += 1));
  return counted;
}

// Another host that takes connections and never answers; it counts the connections it is offered.
const silent = await silentHost("127.0.0.2");
const slow = await slowHost("127.0.0.3");
const silentPort = silent.port;
const slowPort = slow.port;
const silentOrigin = silent.origin;
const slowOrigin = slow.origin;
// A local address no switch admits.
const refused = "http://127.0.0.9:8080/nowhere";

const siteAsked = [];
const site = await serve((request, response) => {
  siteAsked.push(request.url);
  const redirects = {
    "/first-load-away": `${silentOrigin}/away`,
    "/to-refused": refused,
    "/to-data": "data:text/html,<p id=data>data</p>",
    "/clip.webm": "http://127.0.0.9:8080/clip.webm",
    "/sound.ogg": "http://127.0.0.9:8080/sound.ogg",
  };
  if (redirects[request.url]) {
    response.writeHead(302, { Location: redirects[request.url] });
    response.end();
    return;
  }
  response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
  if (request.url === "/media.html") {
    response.end(`<!doctype html><html><body><video id="video" src="/clip.webm" autoplay muted></video>
      <audio id="audio" src="/sound.ogg" autoplay muted></audio>
      <script>window.__ticks = 0; setInterval(() => (window.__ticks += 1), 20);</script></body></html>`);
    return;
  }
  response.end(`<!doctype html><html><head><title>article</title>
    <script>window.__article = ${JSON.stringify(request.url)};</script></head><body>
    <p>The harbour article.</p>
    <a id="silent" href="${silentOrigin}/elsewhere">silent host</a>
    <a id="slow" href="${slowOrigin}/elsewhere">slow host</a>
    </body></html>`);
});
// The site takes WebSocket handshakes: a page's socket to its own site is open.
const WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
site.server.on("upgrade", (request, socket) => {
  const accept = createHash("sha1").update(request.headers["sec-websocket-key"] + WEBSOCKET_GUID).digest("base64");
  socket.on("error", () => {});
  socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
});
// A local server no switch admits: a page's WebSocket may not reach it, by address or by name.
const local = await silentHost("127.0.0.9");
const localPort = local.port;
const sitePort = site.port;
const origin = site.origin;

const { home, env } = userFolders("kavri-navigation-");
const driver = await startDriver(env);
let session;
try {
  session = await openDesktop(driver, app, {
    args: [
      `--kavri-test-public-server=127.0.0.1:${sitePort}`,
      `--kavri-test-public-server=127.0.0.2:${silentPort}`,
      `--kavri-test-public-server=127.0.0.3:${slowPort}`,
    ],
    keepCatalog: true,
  });
  const articleEvents = await captureArticleEvents(session);
  const events = articleEvents.all;
  const waitEvent = (test, what) => articleEvents.waitFor(test, what, 15_000);
  const addresses = async () =>
    (await events()).filter(([name]) => name === "kavri://article-url-changed").map(([, payload]) => payload);
  const state = async () => JSON.parse((await session.post("kavri_test_article_state")).slice(1));
  const inPage = async (script) => {
    const reply = await session.post("kavri_test_article_script", { script });
    return reply.startsWith("1") ? JSON.parse(reply.slice(1)) : reply;
  };
  // Waits until the page has ended loading one more document (committed or failed) than BEFORE.
  const loadsEnd = async (before, what) => {
    const started = Date.now();
    for (;;) {
      const now = await state();
      if (now.finishedLoads > before) return now;
      if (Date.now() - started > 15_000) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(now)}`);
      await sleep(50);
    }
  };
  const configure = (articleUrl) =>
    session.post("configure_article_content_blocker", {
      enabled: false,
      articleUrl,
      darkModeEnabled: false,
      darkModeScript: null,
      contextMenuScript: "",
      contextMenuToken: "0123456789abcdef0123456789abcdef",
      muted: true,
    });
  const showArticle = async (path) => {
    const before = (await state()).finishedLoads;
    await session.post("navigate_article_webview", { articleUrl: `${origin}${path}` });
    await waitEvent(`name === "kavri://article-url-changed" && payload === "${origin}${path}"`, `${path} shown`);
    await loadsEnd(before, `${path} to load`);
  };

  // A redirect of the very first load to another host: the browser tells no address of that host.
  await session.post("create_article_webview", { x: 300, y: 100, width: 600, height: 500, mobileMode: false });
  await configure(`${origin}/first-load-away`);
  await waitEvent(`name === "kavri://article-external-url" && payload.url === "${silentOrigin}/away"`, "the first load's redirect");
  let now = await state();
  check("a first load redirected to another host arrives as an external link and tells no address of that host",
    !(await addresses()).some((address) => address.startsWith(silentOrigin)) && !now.uri.startsWith(silentOrigin) &&
      silent.connections === 0,
    JSON.stringify({ addresses: await addresses(), uri: now.uri, connections: silent.connections }));

  await showArticle("/article.html");
  check("the article's address is told once it is shown", (await addresses()).at(-1) === `${origin}/article.html`);

  // Links to other hosts: told at once, whether the host answers or not, and nothing reaches it.
  for (const [id, host, hostOrigin] of [["silent", silent, silentOrigin], ["slow", slow, slowOrigin]]) {
    await inPage(`document.getElementById("${id}").click(); return true;`);
    await waitEvent(`name === "kavri://article-external-url" && payload.url === "${hostOrigin}/elsewhere"`, `the ${id} host's link`);
    check(`a link to the ${id} host arrives before that host is reached at all`, host.connections === 0,
      `${host.connections} connections`);
    const page = await inPage("return window.__article");
    now = await state();
    check(`after the ${id} host's link the article stays shown`,
      page === "/article.html" && now.uri === `${origin}/article.html`, JSON.stringify({ page, uri: now.uri }));
  }

  // A same-site redirect to a refused address: nothing is told and the article stays.
  let before = (await state()).finishedLoads;
  await session.post("navigate_article_webview", { articleUrl: `${origin}/to-refused` });
  now = await loadsEnd(before, "the redirect to a refused address to end");
  check("a same-site redirect to a refused address tells neither address and the article stays",
    !(await addresses()).some((address) => address.includes("to-refused") || address.includes("127.0.0.9")) &&
      now.uri === `${origin}/article.html` && (await inPage("return window.__article")) === "/article.html",
    JSON.stringify({ addresses: await addresses(), uri: now.uri }));

  // A navigation within the page is told.
  await inPage(`history.pushState({}, "", "/article.html#later"); return true;`);
  await waitEvent(`name === "kavri://article-url-changed" && payload === "${origin}/article.html#later"`, "the page's own move");
  check("a navigation within the page tells its address", true);

  // A blob: document and a redirect to data: leave the article shown.
  before = (await state()).finishedLoads;
  await inPage(`location.href = URL.createObjectURL(new Blob(["<p id=blob>blob</p>"], { type: "text/html" })); return true;`);
  now = await loadsEnd(before, "the move to a blob: document to end");
  let page = await inPage("return [location.href, window.__article]");
  check("a move to a blob: document is stopped and the article stays",
    now.uri.startsWith(origin) && page[0].startsWith(origin) && page[1] === "/article.html",
    JSON.stringify({ uri: now.uri, page }));
  // A move of the page's own document to about:blank goes back to the article.
  await inPage(`window.__before = "blank"; location.href = "about:blank"; return true;`);
  const back = Date.now();
  let returned = null;
  while (Date.now() - back < 15_000) {
    now = await state();
    returned = await inPage("return [location.href, window.__article]");
    if (now.uri.startsWith(origin) && Array.isArray(returned) && returned[1] === "/article.html") break;
    await sleep(100);
  }
  check("a move of the page's own document to about:blank returns to the article",
    now.uri.startsWith(origin) && Array.isArray(returned) && returned[1] === "/article.html",
    JSON.stringify({ uri: now.uri, returned }));
  before = (await state()).finishedLoads;
  await session.post("navigate_article_webview", { articleUrl: `${origin}/to-data` });
  now = await loadsEnd(before, "the redirect to data: to end");
  page = await inPage(`return [location.href, document.getElementById("data") !== null]`);
  check("a same-site redirect to a data: address shows no data: page",
    now.uri.startsWith(origin) && !now.uri.startsWith("data:") && page[1] === false && !page[0].startsWith("data:"),
    JSON.stringify({ uri: now.uri, page }));
  check("no address told was other than the site's http pages",
    (await addresses()).every((address) => address.startsWith(`${origin}/`)), JSON.stringify(await addresses()));
  // Media whose source redirects to a refused address fails as a load; the page's scripts run on.
  await showArticle("/media.html");
  const started = Date.now();
  let media = null;
  while (Date.now() - started < 20_000) {
    const reply = await Promise.race([
      session.post("kavri_test_article_script", {
        script: `return { ticks: window.__ticks, errors: ["video", "audio"].map((id) => { const e = document.getElementById(id).error; return e ? e.code : null; }) }`,
      }),
      sleep(5_000).then(() => "the page's scripts do not answer"),
    ]);
    media = reply.startsWith("1") ? JSON.parse(reply.slice(1)) : reply;
    if (typeof media === "object" && media.errors.every((code) => code !== null)) break;
    await sleep(200);
  }
  check("a video and an audio whose sources redirect to a refused address end as failed loads, the page's scripts running on",
    typeof media === "object" && media.errors.every((code) => code !== null) && media.ticks > 0, JSON.stringify(media));
  // WebSockets: no hook of the web process sees their handshakes, so the relay decides them by the
  // same address rules; a local address, a single-label name and a local name never connect.
  await showArticle("/article.html");
  const sockets = await inPage(`
    const outcome = (address) => new Promise((resolve) => {
      let socket;
      try { socket = new WebSocket(address); } catch (error) { resolve("refused at once"); return; }
      socket.onopen = () => { resolve("open"); socket.close(); };
      socket.onerror = () => resolve("failed");
    });
    return Promise.all([
      outcome("ws://127.0.0.1:${sitePort}/live"),
      outcome("ws://127.0.0.9:${localPort}/live"),
      outcome("ws://fixture:${localPort}/live"),
      outcome("ws://localhost:${localPort}/live"),
    ]);`);
  check("a page's WebSocket reaches its public site and no local address, single-label or local name",
    Array.isArray(sockets) && sockets[0] === "open" && sockets.slice(1).every((outcome) => outcome !== "open") &&
      local.connections === 0,
    JSON.stringify({ sockets, connections: local.connections }));
  check("neither other host was ever reached", silent.connections === 0 && slow.connections === 0,
    JSON.stringify({ silent: silent.connections, slow: slow.connections }));
} catch (error) {
  check("the checks ran to their end", false, String(error && error.stack ? error.stack : error));
} finally {
  if (session) await session.close();
  await driver.stop();
  local.close();
  for (const timer of slow.timers) clearTimeout(timer);
  site.close();
  silent.close();
  slow.close();
  removeFolder(home);
}
finish();
