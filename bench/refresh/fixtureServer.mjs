// The feeds of the refresh benchmark, served on one loopback port: FEEDS RSS 2.0 feeds of ITEMS
// items each, every item with a title, an excerpt, a body of a few paragraphs with a picture, and
// an enclosure, as a news site's feed carries them; and the small PNG every picture points to.
// Each feed is written once and kept, so that every request for it costs the server the same.
//
//   /feeds/N.xml     feed N (0 <= N < FEEDS)
//   /images/*.png    a small PNG
import { createServer } from "node:http";

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGM4UaGBFTEMLQkAUtVaAV8W4QQAAAAASUVORK5CYII=",
  "base64",
);
const WORDS =
  "гавань фонарь причал зима волонтёр вечер совет станция семена сад библиотека река мост рынок праздник паром прилив harbour lamp quay winter council station garden river bridge market ferry tide".split(
    " ",
  );

function words(seed, count) {
  let state = seed;
  const out = [];
  for (let i = 0; i < count; i += 1) {
    state = (state * 1103515245 + 12345) % 2147483648;
    out.push(WORDS[state % WORDS.length]);
  }
  return out.join(" ");
}

function feedDocument(origin, feed, items, now) {
  const entries = [];
  for (let i = 0; i < items; i += 1) {
    const seed = feed * 1000 + i + 1;
    const title = `${words(seed, 6)} ${feed}-${i}`;
    const link = `${origin}/posts/${feed}/${i}`;
    const image = `${origin}/images/${feed}-${i}.png`;
    const body =
      `<p>${words(seed + 7, 40)}</p><p><img src="${image}" alt="${words(seed, 3)}"></p>` +
      `<p>${words(seed + 13, 60)}</p><p>${words(seed + 17, 50)}</p>`;
    entries.push(
      `<item><title>${title}</title><link>${link}</link><guid>${link}</guid>` +
        `<pubDate>${new Date(now - (feed * items + i) * 60_000).toUTCString()}</pubDate>` +
        `<description>${words(seed + 3, 30)}</description>` +
        `<content:encoded><![CDATA[${body}]]></content:encoded>` +
        `<enclosure url="${image}" type="image/png" length="${PNG.length}"/></item>`,
    );
  }
  return (
    `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" xmlns:content="http://purl.org/rss/1.0/modules/content/">` +
    `<channel><title>Лента ${feed}</title><link>${origin}/site/${feed}</link><description>fixture</description>` +
    `${entries.join("")}</channel></rss>`
  );
}

/** Starts the server; answers its port, its feed addresses, the number of feed requests and stop(). */
export async function startFeedServer({ feeds, items }) {
  const documents = [];
  let origin = "";
  let feedRequests = 0;
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const feed = /^\/feeds\/(\d+)\.xml$/.exec(path);
    if (feed && Number(feed[1]) < feeds) {
      feedRequests += 1;
      response.writeHead(200, { "Content-Type": "application/rss+xml; charset=utf-8" });
      response.end(documents[Number(feed[1])]);
    } else if (/^\/images\/[\w-]+\.png$/.test(path)) {
      response.writeHead(200, { "Content-Type": "image/png", "Content-Length": PNG.length });
      response.end(PNG);
    } else {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  origin = `http://127.0.0.1:${port}`;
  const now = Date.now();
  for (let feed = 0; feed < feeds; feed += 1) documents.push(Buffer.from(feedDocument(origin, feed, items, now)));
  return {
    port,
    urls: Array.from({ length: feeds }, (_, feed) => `${origin}/feeds/${feed}.xml`),
    feedBytes: documents.reduce((sum, document) => sum + document.length, 0),
    feedRequests: () => feedRequests,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Run on its own (node fixtureServer.mjs FEEDS ITEMS), it serves in a process of its own and tells
// its parent the port and the feed addresses, so that the benchmark's own waiting never holds a
// request up.
if (process.argv[1] === new URL(import.meta.url).pathname && process.send) {
  const server = await startFeedServer({ feeds: Number(process.argv[2]), items: Number(process.argv[3]) });
  process.on("message", (message) => {
    if (message === "count") process.send({ feedRequests: server.feedRequests() });
    if (message === "stop") server.stop().then(() => process.exit(0));
  });
  process.send({ port: server.port, urls: server.urls, feedBytes: server.feedBytes });
}
