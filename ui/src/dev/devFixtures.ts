// What the development server's stand-in host answers for feeds and images, and the libraries it
// can start with (`?fixture=many`, `?fixture=errors`, `?fixture=huge`), so every pane state can be looked at
// without a network. Never part of the built page.

import type { FakeHost } from "../host/fakeHost";
import { fakeArticleBrowser } from "../host/fakeArticleBrowser";
import type { Article, Feed, FeedItem, Folder } from "../library/records";
import { makeArticle, makeFeed } from "../library/testRecords";
import { SystemClock, currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

const WORDS = [
  "квантовый",
  "компьютер",
  "релиз",
  "обзор",
  "спутник",
  "сеть",
  "модель",
  "рынок",
  "город",
  "наука",
  "open",
  "source",
  "kernel",
  "browser",
  "climate",
  "energy",
  "launch",
  "update",
  "security",
  "design",
];

function hash(text: string): number {
  let value = 2166136261;
  for (let index = 0; index < text.length; index += 1) value = Math.imul(value ^ text.charCodeAt(index), 16777619);
  return value >>> 0;
}

function phrase(seed: number, length: number): string {
  return Array.from({ length }, (_, index) => WORDS[(seed * 7 + index * 13) % WORDS.length]).join(" ");
}

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function items(site: string, count: number, now: number): FeedItem[] {
  const seed = hash(site);
  return Array.from({ length: count }, (_, index) => {
    const excerpt = `${capitalised(phrase(seed + index, 14))}.`;
    return {
      id: `${site}-${index}`,
      title: capitalised(phrase(seed + index * 3, 4 + ((seed + index) % 6))),
      url: `https://${site}/post/${index}`,
      publishedAt: new Date(now - index * 5.5 * 3600_000 - (seed % 3600) * 1000).toISOString(),
      excerpt,
      content:
        index % 3 === 0
          ? ""
          : `${excerpt}\n\n${capitalised(phrase(seed + index * 5, 40))}.\n\n${capitalised(phrase(seed + index * 11, 30))}.`,
      imageUrl: index % 2 === 0 ? `https://${site}/images/${index}.png` : "",
    };
  });
}

function fakeImage(url: string): string {
  const hue = hash(url) % 360;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200"><rect width="320" height="200" fill="hsl(${hue},45%,55%)"/><path d="M0 200 L120 80 L200 150 L250 110 L320 170 L320 200 Z" fill="hsl(${hue},40%,35%)"/><circle cx="250" cy="55" r="24" fill="hsl(${(hue + 60) % 360},70%,75%)"/></svg>`;
  return `data:image/svg+xml;base64,${btoa(svg)}`;
}

function fetchFeed(args: Record<string, unknown>, clock: Clock): unknown {
  const url = String(args.url ?? "").trim();
  if (url === "") throw "Введите адрес сайта или RSS-ленты.";
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    throw "Поддерживаются только адреса HTTP и HTTPS.";
  }
  if (parsed.hostname.includes("fail")) throw "Источник ответил с кодом 500";
  if (parsed.hostname.includes("nofeed"))
    throw "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.";
  const site = parsed.hostname;
  // A site address stands for the feed the host would discover on it.
  const feedUrl = /\.(xml|rss|atom)$/.test(parsed.pathname) ? parsed.href : `${parsed.origin}/feed.xml`;
  return {
    title: capitalised(site.split(".")[0] ?? site),
    feedUrl,
    siteUrl: `${parsed.origin}/`,
    faviconUrl: "",
    notModified: false,
    etag: "",
    lastModified: "",
    items: items(site, 24, clock.now()),
  };
}

function seed(host: FakeHost, fixture: string, clock: Clock): void {
  if (fixture !== "many" && fixture !== "errors" && fixture !== "huge") return;
  const now = clock.now();
  const folders: Folder[] = [
    { id: "tech", name: "Технологии", position: 0, createdAt: "2026-01-01T00:00:00.000Z" },
    { id: "world", name: "Мир", position: 1, createdAt: "2026-01-02T00:00:00.000Z" },
  ];
  const sites = [
    "habr.example",
    "lenta.example",
    "nplus1.example",
    "arstechnica.example",
    "kernel.example",
    "meduza.example",
    "space.example",
  ];
  const icons = ["technology", "news", "science", "ai", "technology", "world", "space"];
  const colors = ["#075bd8", "#d83a45", "#159447", "#8a43d4", "#009c95", "#e56518", "#c28a00"];
  const feeds: Feed[] = sites.map((site, index) =>
    makeFeed(`feed-${index}`, {
      name: capitalised(site.split(".")[0]!),
      url: `https://${site}/feed.xml`,
      siteUrl: `https://${site}/`,
      folderId: index < 3 ? "tech" : index < 5 ? "world" : "",
      icon: icons[index]!,
      color: colors[index]!,
      status: fixture === "errors" && index % 3 === 1 ? "error" : "ok",
      lastUpdated: new Date(now - index * 47 * 60_000).toISOString(),
    }),
  );
  // "huge" is the size of a big library: 100,000 articles over seven feeds.
  const perFeed = fixture === "huge" ? 14_286 : fixture === "many" ? 300 : 12;
  const articles: Article[] = feeds.flatMap((feed, feedIndex) =>
    items(sites[feedIndex]!, perFeed, now).map((item, index) =>
      makeArticle(`${feed.id}:${item.id}`, feed.id, {
        title: item.title,
        url: item.url,
        publishedAt: item.publishedAt,
        excerpt: item.excerpt,
        content: item.content,
        imageUrl: item.imageUrl,
        read: index % 4 === 1,
        favoriteAt: index % 17 === 3 ? new Date(now).toISOString() : null,
        readLaterAt: index % 23 === 5 ? new Date(now).toISOString() : null,
      }),
    ),
  );
  // Stored the way the page itself writes: one change set (the stand-in answers it at once).
  void host.invoke("apply_persisted_changes", {
    changes: {
      upsertFolders: folders,
      deleteFolderIds: [],
      upsertFeeds: feeds,
      deleteFeedIds: [],
      upsertArticles: articles,
      upsertArticleBodies: articles.map((article) => ({
        articleId: article.id,
        content: article.content,
        readerHtml: "",
        readerTitle: "",
        readerByline: "",
        readerSiteName: "",
        readerFetchedAt: "",
      })),
      deleteArticleIds: [],
      theme: null,
      backup: { automatic: false, directory: "", lastBackupAt: null },
      ui: { refreshFeedsOnStartup: false },
    },
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The file choosers of the data dialog: a save lands in a made-up home after a moment (long
// enough to see the busy buttons), an open is cancelled, and with `?fixture=errors` the backup
// folder is gone and the reset's list of database files cannot be read (which otherwise comes
// after a moment, to show its loading line).
function installFileCommands(host: FakeHost, fixture: string): void {
  host.on("get_reset_scope", async () => {
    await sleep(1500);
    if (fixture === "errors") throw "Инвентарь копий базы повреждён.";
    return { databaseFiles: host.databaseFiles };
  });
  host.on("save_export_file", async (args) => {
    await sleep(1500);
    return `/home/you/${String(args.suggestedName)}`;
  });
  host.on("open_import_file", () => null);
  host.on("choose_backup_directory", () => "/home/you/Резервные копии KAVRI");
  host.on("write_automatic_backup", async () => {
    await sleep(1500);
    if (fixture === "errors") throw "Папка автоматических копий недоступна.";
    return null;
  });
}

// The settings dialog's database section and filter lists: the database in the made-up home's
// default folder, a move refused (the page would reload after a real one), and the built-in lists
// (with `?fixture=errors`, a refused update).
function installSettingsCommands(host: FakeHost, fixture: string, clock: Clock): void {
  const home = "/home/you/.local/share/ru.kavri.app";
  host.on("get_database_location", () => ({
    path: `${home}/kavri-v3.db`,
    directory: home,
    defaultDirectory: home,
    isDefault: true,
    exists: true,
    sizeBytes: 1_572_864,
  }));
  host.on("choose_database_directory", () => "/home/you/Библиотека");
  host.on("relocate_database", async () => {
    await sleep(1500);
    throw "Не удалось проверить копию базы: в выбранной папке нет места.";
  });
  host.on("get_content_blocker_status", () => ({
    source: "builtin",
    ruleCount: 23,
    byteCount: 0,
    updatedAt: null,
    filterNames: ["_kavri built-in filter"],
    blockedRequests: 0,
    updateRecommended: true,
  }));
  host.on("update_content_blocker_filters", async () => {
    await sleep(1500);
    if (fixture === "errors") throw "Загруженный список содержит слишком мало правил.";
    return {
      source: "downloaded",
      ruleCount: 123_456,
      byteCount: 4_000_000,
      updatedAt: currentDate(clock).toISOString(),
      filterNames: ["EasyList", "EasyPrivacy", "RU AdList"],
      blockedRequests: 0,
      updateRecommended: false,
    };
  });
}

// The article browser: with `?site=loading` its configuration never answers, with `?site=error`
// its creation fails, with `?site=external` its page soon asks about a link to another site.
function installArticleBrowser(host: FakeHost, mode: string): void {
  fakeArticleBrowser(host);
  if (mode === "loading") host.hold("configure_article_content_blocker");
  if (mode === "error")
    host.on("create_article_webview", () => Promise.reject("Не удалось создать встроенный браузер: окно занято."));
  if (mode === "external") {
    let asked = false;
    host.on("configure_article_content_blocker", () => {
      if (asked) return null;
      asked = true;
      setTimeout(
        () =>
          host.emit("kavri://article-external-url", { url: "https://elsewhere.example/story", sameSite: false, kind: "link" }),
        300,
      );
      return null;
    });
  }
}

export function installDevFixtures(host: FakeHost, search: string): void {
  const fixture = new URLSearchParams(search).get("fixture") ?? "";
  // The stand-in host is a program of its own beside the page: it keeps its own clock.
  const clock = new SystemClock();
  installArticleBrowser(host, new URLSearchParams(search).get("site") ?? "");
  host.on("fetch_feed", (args) => fetchFeed(args, clock));
  host.on("resolve_safe_media_asset", (args) => fakeImage(String(args.url)));
  installFileCommands(host, fixture);
  installSettingsCommands(host, fixture, clock);
  seed(host, fixture, clock);
}
