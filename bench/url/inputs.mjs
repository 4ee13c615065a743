// Writes the benchmark's inputs as JSON, [[input, base or null], ...]: every case of the WPT
// URL data that parses (in Node too), then 10,000 article addresses of the kinds feeds carry (absolute links
// with tracking queries, links relative to the site, a few international names and paths).
import { readFileSync } from "node:fs";

const [wptPath] = process.argv.slice(2);
const inputs = [];
for (const c of JSON.parse(readFileSync(wptPath, "utf8"))) {
  if (typeof c !== "object" || c.failure || !parsesInNode(c.input, c.base)) continue;
  inputs.push([c.input, c.base]);
}

// Node's own parser may be older than the data: keep what both sides accept.
function parsesInNode(input, base) {
  try {
    new URL(input, base ?? undefined);
    return true;
  } catch {
    return false;
  }
}

// A fixed generator, so every run measures the same addresses.
let seed = 0x6b617672;
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const hosts = [
  "www.example-news.com", "blog.example.org", "news.example.co.uk", "www.example.ru",
  "habr.example.com", "media.example.net", "www.example-daily.com", "tech.example.io",
  "feeds.example.com", "www.example.de", "EXAMPLE-TIMES.COM", "sub.domain.example.info",
  "пример.рф", "bücher.example", "xn--80aswg.xn--p1ai",
];
const words = [
  "markets", "rally", "after", "central", "bank", "decision", "new", "study", "finds", "link",
  "between", "sleep", "and", "memory", "review", "the", "best", "laptops", "of", "2024", "how",
  "to", "build", "a", "feed", "reader", "city", "council", "votes", "on", "budget", "новости",
];
const slug = () => Array.from({ length: 3 + Math.floor(random() * 7) }, () => pick(words)).join("-");
function path() {
  switch (Math.floor(random() * 6)) {
    case 0: return `/${2015 + Math.floor(random() * 10)}/${1 + Math.floor(random() * 12)}/${1 + Math.floor(random() * 28)}/${slug()}/`;
    case 1: return `/news/world/${Math.floor(random() * 1e8)}`;
    case 2: return `/p/${slug()}-${Math.floor(random() * 1e6).toString(16)}`;
    case 3: return `/articles/${slug()}.html`;
    case 4: return `/ru/articles/${Math.floor(random() * 1e6)}/`;
    default: return `/${pick(["tech", "science", "culture"])}/%D0%BD%D0%BE%D0%B2%D0%BE%D1%81%D1%82%D0%B8/${slug()}`;
  }
}
function query() {
  const r = random();
  if (r < 0.3) return `?utm_source=rss&utm_medium=feed&utm_campaign=${pick(words)}`;
  if (r < 0.4) return `?id=${Math.floor(random() * 1e6)}&ref=rss`;
  return "";
}
for (let i = 0; i < 10000; ++i) {
  const host = pick(hosts);
  const fragment = random() < 0.05 ? "#comments" : "";
  const r = random();
  if (r < 0.7) {
    inputs.push([`${random() < 0.9 ? "https" : "http"}://${host}${path()}${query()}${fragment}`, null]);
  } else if (r < 0.9) {
    inputs.push([`${path()}${query()}`, `https://${host}/feed/`]);
  } else {
    inputs.push([pick(["../images/cover.jpg", "./amp", "?page=2", "//cdn.example.net/img/a.png"]),
      `https://${host}${path()}`]);
  }
}
process.stdout.write(JSON.stringify(inputs));
