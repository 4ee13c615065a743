// The sites of the reading checks, served on one loopback port that the test build is told to
// count as public: sites whose pages name their feeds, the feeds, and the images their items show.
// Every request is logged with when it came and when its answer went, and feeds and images can be
// held at a gate, so that the checks see how many the application has in flight at once.
//
//   /site/NAME        an HTML page naming /feeds/NAME.xml as its feed
//   /feeds/NAME.xml   (any query: the site ignores page parameters) RSS 2.0: three items (today, three days ago, forty days ago), each with an
//                     image; after `refreshed()` a fourth, newer item; 500 for a broken feed
//   /images/FILE.png  a small PNG
import { serve } from "../page/fixtureServer.mjs";

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGM4UaGBFTEMLQkAUtVaAV8W4QQAAAAASUVORK5CYII=",
  "base64",
);
const DAY = 86_400_000;

const escapeXml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export async function startFixtureServer() {
  const log = [];
  const broken = new Set();
  const gates = { feeds: null, images: null };
  const inFlight = { feeds: 0, images: 0 };
  const most = { feeds: 0, images: 0 };
  let refreshedAt = null;
  let origin = "";

  function feed(name) {
    const now = Date.now();
    const items = [
      { key: "today", title: `${name} сегодня`, at: now - 5_000 },
      { key: "recent", title: `${name} три дня назад`, at: now - 3 * DAY },
      { key: "old", title: `${name} сорок дней назад`, at: now - 40 * DAY },
    ];
    if (refreshedAt !== null) items.unshift({ key: "fresh", title: `${name} свежая`, at: refreshedAt });
    const entries = items
      .map(
        (item) =>
          `<item><title>${escapeXml(item.title)}</title><link>${origin}/posts/${name}/${item.key}</link>` +
          `<guid>${origin}/posts/${name}/${item.key}</guid><pubDate>${new Date(item.at).toUTCString()}</pubDate>` +
          `<description>${escapeXml(`Анонс: ${item.title}`)}</description>` +
          `<enclosure url="${origin}/images/${name}-${item.key}.png" type="image/png" length="${PNG.length}"/></item>`,
      )
      .join("");
    return (
      `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Лента ${escapeXml(name)}</title>` +
      `<link>${origin}/site/${name}</link><description>fixture</description>${entries}</channel></rss>`
    );
  }

  function answer(kind, request, response) {
    const path = new URL(request.url, origin).pathname;
    const site = /^\/site\/([\w-]+)$/.exec(path);
    const feedName = /^\/feeds\/([\w-]+)\.xml$/.exec(path);
    if (site) {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(
        `<!doctype html><html><head><title>${site[1]}</title>` +
          `<link rel="alternate" type="application/rss+xml" href="/feeds/${site[1]}.xml"></head><body><p>${site[1]}</p></body></html>`,
      );
    } else if (feedName && broken.has(feedName[1])) {
      response.writeHead(500, { "Content-Type": "text/plain" });
      response.end("broken on purpose");
    } else if (feedName) {
      response.writeHead(200, { "Content-Type": "application/rss+xml; charset=utf-8" });
      response.end(feed(feedName[1]));
    } else if (kind === "images") {
      response.writeHead(200, { "Content-Type": "image/png", "Content-Length": PNG.length });
      response.end(PNG);
    } else {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("no such fixture");
    }
  }

  const server = await serve((request, response) => {
    const { pathname: path, search } = new URL(request.url, "http://fixture");
    const kind = path.startsWith("/feeds/") ? "feeds" : path.startsWith("/images/") ? "images" : "pages";
    const entry = { path, search, kind, arrivedAt: performance.now(), answeredAt: null };
    log.push(entry);
    const counted = kind in inFlight;
    if (counted) {
      inFlight[kind] += 1;
      most[kind] = Math.max(most[kind], inFlight[kind]);
    }
    response.once("close", () => {
      entry.answeredAt = performance.now();
      if (counted) inFlight[kind] -= 1;
    });
    const go = () => answer(kind, request, response);
    const gate = gates[kind];
    if (gate) gate.arrive(entry, go);
    else go();
  });
  const { port } = server;
  origin = server.origin;

  return {
    port,
    origin,
    log,
    mostInFlight: most,
    inFlight,
    breakFeed: (name) => broken.add(name),
    /** From now on every feed carries one more, newer item. */
    refreshed: () => {
      refreshedAt = Date.now() - 1_000;
    },
    /**
     * Holds the requests of KIND until `size(held)` of them wait, then lets them all go at once;
     * answers the groups in the order they went. SIZE gets the number of requests let go so far.
     */
    holdInGroups(kind, size, { paused = false } = {}) {
      const groups = [];
      let held = [];
      let released = 0;
      const letGo = () => {
        if (paused || held.length < size(released)) return;
        const group = held;
        held = [];
        released += group.length;
        groups.push(group.map((waiting) => waiting.entry));
        for (const waiting of group) waiting.go();
      };
      gates[kind] = {
        arrive(entry, go) {
          held.push({ entry, go });
          letGo();
        },
        release() {
          for (const waiting of held) waiting.go();
          held = [];
        },
      };
      /** Paused, a full group waits until `resume()`. */
      groups.resume = () => {
        paused = false;
        letGo();
      };
      return groups;
    },
    /** Lets every held request of KIND go and stops holding. */
    open(kind) {
      gates[kind]?.release();
      gates[kind] = null;
    },
    held(kind) {
      return log.filter((entry) => entry.kind === kind && entry.answeredAt === null).length;
    },
    close: () =>
      new Promise((resolve) => {
        for (const kind of Object.keys(gates)) {
          gates[kind]?.release();
          gates[kind] = null;
        }
        server.close().then(resolve);
      }),
  };
}
