// The installed program, as a desktop would start it: its entry names it, its icon is in the
// hicolor theme at each size, it starts and draws its page, its window carries the entry's class,
// and it finds its article browser's request filter in the installed library folder (the filter
// refuses a local address there, so it really runs).
//
//   node installChecks.mjs --prefix PREFIX   (on an X display with a window manager)
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { checkReport, openDesktop, removeFolder, sleep, startDriver, userFolders } from "../page/webdriver.mjs";
import { serve } from "../page/fixtureServer.mjs";

const args = process.argv.slice(2);
const prefix = args[args.indexOf("--prefix") + 1];
if (!args.includes("--prefix") || !prefix) {
  console.error("usage: installChecks.mjs --prefix PREFIX");
  process.exit(2);
}
const { check, finish } = checkReport();
const program = join(prefix, "bin/kavri");

const entry = readFileSync(join(prefix, "share/applications/ru.kavri.app.desktop"), "utf8");
const field = (name) => entry.match(new RegExp(`^${name}=(.*)$`, "m"))?.[1];
check("the desktop entry starts the installed program", field("Exec") === program, field("Exec"));
check("the desktop entry names the icon and the window class by the application identifier",
  field("Icon") === "ru.kavri.app" && field("StartupWMClass") === "ru.kavri.app");
check("the desktop entry has an English and a Russian comment",
  Boolean(field("Comment")) && Boolean(field("Comment\\[ru\\]")));

for (const size of [32, 64, 128, 256]) {
  const icon = join(prefix, `share/icons/hicolor/${size}x${size}/apps/ru.kavri.app.png`);
  const png = existsSync(icon) ? readFileSync(icon) : Buffer.alloc(0);
  const ok = png.length > 24 && png.toString("latin1", 1, 4) === "PNG" &&
    png.readUInt32BE(16) === size && png.readUInt32BE(20) === size;
  check(`the ${size} x ${size} icon is a PNG of that size`, ok, icon);
}
check("the program is installed without the build folder's extension folder beside it",
  !existsSync(join(prefix, "bin/kavri-web-extensions")) &&
    existsSync(join(prefix, "lib/kavri/web-extensions/libkavri-article-filter.so")));

// A site on loopback, admitted as the test build's one public server; its image points at a
// local address that the installed request filter must refuse.
const forbidden = await serve((request, response) => response.end(), "127.0.0.2");
const site = await serve((request, response) => {
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.end(`<!doctype html><title>installed</title><script>window.__image = "";</script>
    <img src="${forbidden.origin}/pixel.png"
      onload="window.__image='loaded'" onerror="window.__image='refused'">`);
});
let forbiddenAsked = 0;
forbidden.server.on("request", () => forbiddenAsked++);

/** The WM_CLASS of every client window the window manager lists. */
function windowClasses() {
  const list = execFileSync("xprop", ["-root", "_NET_CLIENT_LIST"], { encoding: "utf8" });
  return [...list.matchAll(/0x[0-9a-f]+/g)].map(([id]) =>
    execFileSync("xprop", ["-id", id, "WM_CLASS"], { encoding: "utf8" }).trim());
}

const { home, env } = userFolders("kavri-installed-");
const driver = await startDriver(env);
let session;
try {
  session = await openDesktop(driver, program, {
    args: [`--kavri-test-public-server=127.0.0.1:${site.port}`],
  });
  check("the installed program starts and draws its page",
    await session.execute("return Boolean(document.querySelector('main.desktop'))"));
  const classes = windowClasses();
  check("its window's class is the application identifier",
    classes.some((line) => line === 'WM_CLASS(STRING) = "ru.kavri.app", "ru.kavri.app"'),
    classes.join("; "));

  const created = await session.post("create_article_webview", { x: 300, y: 100, width: 600, height: 400, mobileMode: false });
  check("the article browser finds its request filter in the installed library folder", created === "1null", created);
  const configured = await session.post("configure_article_content_blocker", {
    enabled: false,
    articleUrl: `${site.origin}/`,
    darkModeEnabled: false,
    darkModeScript: null,
    contextMenuScript: "",
    contextMenuToken: "0123456789abcdef0123456789abcdef",
    muted: true,
  });
  check("the article browser loads the site", configured === "1null", configured);
  let image = "";
  for (const started = Date.now(); !image && Date.now() - started < 30_000; await sleep(100)) {
    const reply = await session.post("kavri_test_article_script", { script: "return window.__image || ''" });
    if (reply.startsWith("1")) image = JSON.parse(reply.slice(1));
  }
  check("the installed request filter refuses a local address", image === "refused" && forbiddenAsked === 0,
    `${image}, ${forbiddenAsked} asked`);
} catch (error) {
  check("the installed program runs its checks", false, String(error?.stack ?? error));
} finally {
  await session?.close().catch(() => {});
  await driver.stop();
  site.close();
  forbidden.close();
  removeFolder(home);
}
finish();
