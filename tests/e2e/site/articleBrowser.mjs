// End-to-end checks of the article browser in the real application (a test build): a fixture site
// on loopback, admitted as the one public server of the test build, shown in Site mode, and
// another site of the suite's own on a documentation address that only the network namespace of
// tests/e2e/site/run holds (tests/e2e/sealed), where links and redirects to another host lead and
// which must hear nothing of them, since such a navigation is stopped before its first request. Refused
// requests (a local address, a file, a single-label host) never leave the browser, and those the
// filter refused are counted; an engine-blocked third-party script is refused with blocking on; links to other hosts
// and new windows reach the page as external links; a page's own script cannot post as the
// context menu; mute, zoom and bounds read back from WebKit; clearing site data removes the
// profile.
//
//   node articleBrowser.mjs --app BUILD/kavri   (on an X display with a window manager, inside
//   tests/e2e/sealed --address 203.0.113.9)
import { existsSync } from "node:fs";
import { join } from "node:path";
import { captureArticleEvents, checkReport, openDesktop, removeFolder, sleep, startDriver, userFolders } from "../page/webdriver.mjs";
import { serve } from "../page/fixtureServer.mjs";

const args = process.argv.slice(2);
const app = args[args.indexOf("--app") + 1];
if (!args.includes("--app") || !app) {
  console.error("usage: articleBrowser.mjs --app BINARY");
  process.exit(2);
}
const { check, finish } = checkReport();

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGP438AAQQxwFgBf0gj7joAKVQAAAABJRU5ErkJggg==",
  "base64",
);

// Listens on HOST; answers what PAGES hold (a page's text, or { location } for a redirect), PNG
// for *.png, and records every path asked.
async function fixture(host, pages) {
  const asked = [];
  const served = await serve((request, response) => {
    asked.push(request.url);
    const path = request.url.split("?")[0];
    if (pages[path]?.location) {
      response.statusCode = 302;
      response.setHeader("Location", pages[path].location);
      response.end();
    } else if (path.endsWith(".png")) {
      response.setHeader("Content-Type", "image/png");
      response.end(PNG);
    } else if (pages[path]) {
      response.setHeader("Content-Type", "text/html; charset=utf-8");
      response.end(pages[path]());
    } else {
      response.statusCode = 404;
      response.end();
    }
  }, host);
  return { ...served, asked };
}

// The other host: a public address of this machine's own namespace, never one outside it.
const OTHER_HOST = "203.0.113.9";
const other = await fixture(OTHER_HOST, {
  "/elsewhere": () => "<p>elsewhere</p>",
  "/moved-here": () => "<p>moved here</p>",
}).catch((error) => {
  console.error(`FAIL the other host ${OTHER_HOST} cannot be served (${error.code ?? error}): run this suite through ` +
    "tests/e2e/site/run, whose network namespace holds that address");
  process.exit(1);
});
const otherOrigin = `http://${OTHER_HOST}:${other.port}`;

// Nothing may reach this one: it stands for a local address a page points at.
const forbidden = await fixture("127.0.0.2", {});
// The site. Its images report whether they loaded; the file and the single-label host must fail
// as the local address does.
const imageProbe = (id, src) =>
  `<img id="${id}" src="${src}" onload="window.__images['${id}']='loaded'" onerror="window.__images['${id}']='refused'">`;
let site;
site = await fixture("127.0.0.1", {
  "/article.html": () => `<!doctype html><html><head><title>article</title>
    <script>window.__images = {};</script></head><body>
    ${imageProbe("local", `http://127.0.0.2:${forbidden.port}/pixel.png`)}
    ${imageProbe("file", "file:///etc/hostname")}
    ${imageProbe("single", `http://fixture:${site.port}/pixel.png`)}
    ${imageProbe("own", "/pixel.png")}
    ${imageProbe("inline", "data:image/png;base64," + PNG.toString("base64"))}
    <a id="cross" href="${otherOrigin}/elsewhere">elsewhere</a>
    <a id="blank" target="_blank" href="/other.html">same host, new window</a>
    <iframe id="frame" src="/frame.html"></iframe>
    </body></html>`,
  "/blocked.html": () => `<!doctype html><html><head><title>blocked</title>
    <script>window.__tracker = "absent"; window.__images = {};</script>
    <script src="https://securepubads.doubleclick.net/tag/js/gpt.js" onerror="window.__tracker='refused'"></script>
    </head><body>${imageProbe("own", "/pixel.png")}</body></html>`,
  "/other.html": () => "<p>other</p>",
  "/frame.html": () => "<p>frame</p>",
  "/moved": { location: `${otherOrigin}/moved-here` },
});
const origin = `http://127.0.0.1:${site.port}`;
const TOKEN = "0123456789abcdef0123456789abcdef";
// The context menu's world announces itself once per page with a zoom step.
const MENU_SCRIPT = `window.webkit.messageHandlers.kavriArticle.postMessage(JSON.stringify({type: "zoom", token: "${TOKEN}", action: "reset"}));
  window.chrome.webview.postMessage(JSON.stringify({type: "search-google", token: "${TOKEN}", query: "  kavri   site  "}));`;

const { home, env } = userFolders("kavri-article-");
const driver = await startDriver(env);
let session;
try {
  session = await openDesktop(driver, app, { args: [`--kavri-test-public-server=127.0.0.1:${site.port}`], keepCatalog: true });
  const articleEvents = await captureArticleEvents(session);
  const events = articleEvents.all;
  const waitEvent = (test, what) => articleEvents.waitFor(test, what);
  const state = async () => JSON.parse((await session.post("kavri_test_article_state")).slice(1));
  const inPage = async (script) => JSON.parse((await session.post("kavri_test_article_script", { script })).slice(1));
  // A script that meets the page while it is replaced may go unanswered until the session's
  // script time-out on a loaded machine; such a try only means "not yet".
  const waitInPage = async (script, what) => {
    const started = Date.now();
    for (;;) {
      const reply = await session.post("kavri_test_article_script", { script }).catch((error) => String(error));
      if (reply.startsWith("1") && JSON.parse(reply.slice(1))) return JSON.parse(reply.slice(1));
      if (Date.now() - started > 60_000) throw new Error(`timed out waiting for ${what}: ${reply}`);
      await sleep(50);
    }
  };
  const configure = (articleUrl, enabled) =>
    session.post("configure_article_content_blocker", {
      enabled,
      articleUrl,
      darkModeEnabled: false,
      darkModeScript: null,
      contextMenuScript: MENU_SCRIPT,
      contextMenuToken: TOKEN,
      muted: true,
    });

  check("the host's commands before a browser exists",
    (await session.post("set_article_webview_visible", { visible: true })) === "0Article webview is not available");
  const created = await session.post("create_article_webview", { x: 300, y: 100, width: 600, height: 500, mobileMode: true });
  check("the article browser is created through the relay", created === "1null", created);
  let now = await state();
  check("a new browser shows about:blank with the mobile user agent",
    now.open && now.uri === "about:blank" && now.userAgent.includes("Pixel 9") && now.userAgent.length === 132,
    JSON.stringify(now));

  const configured = await configure(`${origin}/article.html`, false);
  check("the browser is configured with blocking off and loads the article", configured === "1null", configured);
  await waitInPage(
    "return ['local', 'file', 'single', 'own', 'inline'].every((id) => window.__images && window.__images[id])",
    "every image of the article to load or fail",
  );
  const images = await inPage("return window.__images");
  check("a local address, a file and a single-label host are refused; the site's and inline images load",
    images.local === "refused" && images.file === "refused" && images.single === "refused" &&
      images.own === "loaded" && images.inline === "loaded",
    JSON.stringify(images));
  const status = JSON.parse((await session.post("get_content_blocker_status")).slice(1));
  // WebKit itself refuses a web page's file: resources before any request exists, so the filter
  // counts the other two.
  check("the filter's refusals are counted", status.blockedRequests === 2, JSON.stringify(status));
  check("no refused request left the browser", forbidden.asked.length === 0 &&
    !site.asked.some((path) => path.includes("fixture")), JSON.stringify(forbidden.asked));
  await waitEvent(`name === "kavri://article-url-changed" && payload === "${origin}/article.html"`, "the page's address");
  check("the page's address reaches the page", true);

  // The context menu's world can post; the page's own scripts cannot reach its channel.
  await waitEvent(`name === "kavri://article-zoom-request" && payload === "reset"`, "the menu script's zoom step");
  const search = (await events()).find(([name, p]) => name === "kavri://article-external-url" && p.kind === "search");
  check("the menu script's search arrives with its query cleaned",
    search && search[1].url === "https://www.google.com/search?q=kavri+site" && search[1].sameSite === false,
    JSON.stringify(search));
  const before = (await events()).length;
  const forged = await inPage(`
    const message = JSON.stringify({type: "zoom", token: "${TOKEN}", action: "in"});
    const seen = { menu: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavriArticle),
                   bridge: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavri),
                   chrome: typeof (window.chrome && window.chrome.webview) };
    try { window.webkit.messageHandlers.kavriArticle.postMessage(message); seen.posted = true; } catch (e) { seen.posted = false; }
    return seen;`);
  check("the page's own script sees neither the menu's channel nor the command bridge",
    forged.menu === "undefined" && forged.bridge === "undefined" && forged.chrome === "undefined" && forged.posted === false,
    JSON.stringify(forged));

  // Links: another host leaves as an external link; a new window on the same host opens none.
  await inPage("document.getElementById('cross').click(); return true;");
  await waitEvent(`name === "kavri://article-external-url" && payload.url === "${otherOrigin}/elsewhere"`, "the cross-site link");
  const cross = (await events()).find(([n, p]) => p.url === `${otherOrigin}/elsewhere`)[1];
  // Another host's navigation is stopped before its first request: that host hears nothing.
  check("a cross-site link arrives as an external link before the other host is asked",
    cross.sameSite === false && cross.kind === "link" && other.asked.length === 0,
    JSON.stringify({ cross, asked: other.asked }));
  await inPage("document.getElementById('blank').click(); return true;");
  await waitEvent(`name === "kavri://article-external-url" && payload.url === "${origin}/other.html"`, "the new-window link");
  const blank = (await events()).find(([n, p]) => p.url === `${origin}/other.html`)[1];
  now = await state();
  check("target=_blank on the same host is sameSite and opens no window, the page stays",
    blank.sameSite === true && now.uri === `${origin}/article.html`, JSON.stringify({ blank, uri: now.uri }));
  check("a forged message of the page's script sends nothing",
    !(await events()).slice(before).some(([name, p]) => name === "kavri://article-zoom-request"));
  check("the frame of the page loaded as a subresource", site.asked.includes("/frame.html"));

  // The view commands read back from WebKit and GTK.
  check("configuration muted the browser", now.muted === true);
  await session.post("set_article_webview_muted", { muted: false });
  await session.post("set_article_webview_zoom", { zoomFactor: 1.5 });
  await session.post("set_article_webview_bounds", { x: 310, y: 120, width: 500, height: 400 });
  await session.post("set_article_webview_visible", { visible: false });
  now = await state();
  check("mute, zoom, bounds and visibility read back from WebKit",
    now.muted === false && Math.abs(now.zoom - 1.5) < 1e-9 && now.x === 310 && now.y === 120 &&
      now.width === 500 && now.height === 400 && now.visible === false, JSON.stringify(now));
  check("a zoom outside 0.5..3 is refused", (await session.post("set_article_webview_zoom", { zoomFactor: 3.5 })) ===
    "0Article webview zoom factor is invalid");

  // A new browser with blocking on: the engine refuses the third-party script.
  await session.post("create_article_webview", { x: 300, y: 100, width: 600, height: 500, mobileMode: false });
  now = await state();
  check("a desktop browser keeps WebKit's own user agent and is not muted",
    !now.userAgent.includes("Pixel 9") && now.muted === false, JSON.stringify(now));
  check("the blocking-on configuration loads", (await configure(`${origin}/blocked.html`, true)) === "1null");
  const tracker = await waitInPage("return window.__tracker === 'refused' && window.__images.own && window.__tracker", "the tracker script to fail");
  const blocked = JSON.parse((await session.post("get_content_blocker_status")).slice(1));
  check("an engine-blocked third-party script is refused and counted", tracker === "refused" && blocked.blockedRequests === 1,
    JSON.stringify(blocked));
  const navigated = await session.post("navigate_article_webview", { articleUrl: `${origin}/other.html` });
  await waitEvent(`name === "kavri://article-url-changed" && payload === "${origin}/other.html"`, "the navigation");
  // Loaded, not only started: a navigation stopped later must find this page in place.
  await waitInPage("return location.pathname === '/other.html' && document.readyState === 'complete'", "the other article to load");
  check("navigation loads another article of the site", navigated === "1null");
  // A redirect of the article's own address to another host leaves as an external link.
  const redirected = await session.post("navigate_article_webview", { articleUrl: `${origin}/moved` });
  await waitEvent(`name === "kavri://article-external-url" && payload.url === "${otherOrigin}/moved-here"`, "the redirect");
  now = await state();
  check("a redirect to another host arrives as an external link, the page stays and that host is not asked",
    redirected === "1null" && now.uri === `${origin}/other.html` && other.asked.length === 0,
    JSON.stringify({ redirected, uri: now.uri, asked: other.asked }));

  // Storage: measured, and the whole profile removed.
  const stats = JSON.parse((await session.post("get_cache_stats")).slice(1));
  check("the storage is measured by kind",
    Object.keys(stats).join() === "browserHttpBytes,browserCodeBytes,browserGpuBytes,browserServiceBytes,browserTemporaryBytes,browserSiteDataBytes,browserProfileBytes" &&
      stats.browserProfileBytes > 0, JSON.stringify(stats));
  check("closing answers null twice", (await session.post("close_article_webview")) === "1null" &&
    (await session.post("close_article_webview")) === "1null");
  const profile = join(env.XDG_STATE_HOME, "kavri-article-browser", "profile");
  check("the profile exists on disk", existsSync(profile));
  check("the browser cache is cleared", (await session.post("clear_embedded_browser_cache")) === "1null");
  const cleared = await session.post("clear_embedded_browser_site_data");
  check("clearing site data removes the profile", cleared === "1null" && !existsSync(profile), cleared);
} catch (error) {
  check("the checks ran to their end", false, String(error && error.stack ? error.stack : error));
} finally {
  if (session) await session.close();
  await driver.stop();
  site.server.close();
  other.server.close();
  forbidden.server.close();
  removeFolder(home);
}
finish();
