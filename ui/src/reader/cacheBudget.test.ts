import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeSnapshot } from "../library/testRecords";
import type { Article } from "../library/records";
import type { BrowserCacheStats } from "../host/hostClient";
import { CacheBudget, ZERO_BROWSER_STATS, isMissingCommand } from "./cacheBudget";
import type { CacheHost, CachePersistence } from "./cacheBudget";
import { MEBIBYTE, readerCopySize } from "./readerCache";

const MB = MEBIBYTE;
const missing = (name: string) => `Command ${name} not found`;

/** An article whose copy measures about `mb` megabytes, made at `fetchedAt`. */
const copy = (id: string, mb: number, fetchedAt: string, overrides: Partial<Article> = {}) =>
  makeArticle(id, "f", { readerHtml: "x".repeat((mb * MB) / 2 - 64), readerFetchedAt: fetchedAt, ...overrides });

const flush = async () => {
  for (let round = 0; round < 8; round += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

function fakePersistence(): CachePersistence & { writes: number; switches: boolean[] } {
  const listeners = new Set<() => void>();
  const persistence = {
    bootFinished: true,
    persistenceEnabled: true,
    writes: 0,
    switches: [] as boolean[],
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setPersistenceEnabled(on: boolean) {
      persistence.persistenceEnabled = on;
      persistence.switches.push(on);
      for (const listener of [...listeners]) listener();
    },
    async persistNow() {
      persistence.writes += 1;
    },
  };
  return persistence;
}

function setup(articles: Article[], limitMb: number, host: Partial<CacheHost> = {}, selected: string | null = null) {
  const base = makeSnapshot({ articles });
  const store = new LibraryStore({ ...base, ui: { ...base.ui, cacheLimitMb: limitMb } });
  const calls: Array<[string, ...unknown[]]> = [];
  const fullHost: CacheHost = {
    storedReaderCacheBytes: async () => (calls.push(["stored"]), 0),
    trimStoredReaderCache: async (maximum, browser, protectedId) => (calls.push(["trim", maximum, browser, protectedId]), 0),
    clearStoredReaderCache: async (includeLibrary) => void calls.push(["clearStored", includeLibrary]),
    cacheStats: async () => {
      calls.push(["stats"]);
      throw missing("get_cache_stats");
    },
    clearEmbeddedBrowserCache: async () => {
      calls.push(["clearBrowser"]);
      throw missing("clear_embedded_browser_cache");
    },
    clearEmbeddedBrowserSiteData: async () => void calls.push(["clearSiteData"]),
    ...host,
  };
  const persistence = fakePersistence();
  const toasts: string[] = [];
  const cache = new CacheBudget({
    store,
    host: fullHost,
    persistence,
    selectedArticleId: () => selected,
    subscribeSelection: () => () => undefined,
    toasts: { showToast: (text) => toasts.push(text) },
  });
  const sized = () =>
    store
      .get()
      .articles.filter((article) => readerCopySize(article) > 0)
      .map((article) => article.id);
  return { store, cache, calls, persistence, toasts, sized };
}

const three = () => [
  copy("noon", 200, "2026-05-01T12:00:00.000Z"),
  copy("ten", 200, "2026-05-01T10:00:00.000Z"),
  copy("eleven", 200, "2026-05-01T11:00:00.000Z"),
];

describe("the limit", () => {
  test("moving the slider under the counted total trims the oldest copy in the store and in memory", async () => {
    const { cache, calls, toasts, sized } = setup(three(), 1024);
    await flush();
    expect(calls.filter(([name]) => name === "trim")).toEqual([]);
    cache.setLimit(500);
    await flush();
    expect(calls.filter(([name]) => name === "trim")).toEqual([["trim", 500 * MB, 0, ""]]);
    expect(sized()).toEqual(["noon", "eleven"]);
    expect(toasts).toEqual(["Лимит кэша применён: старые временные копии очищены."]);
  });

  test("the selected article is protected and favourites never count", async () => {
    const articles = [...three(), copy("fav", 400, "2020-01-01T00:00:00.000Z", { favoriteAt: "2026-01-01T00:00:00.000Z" })];
    const { calls, sized } = setup(articles, 500, {}, "ten");
    await flush();
    expect(calls.find(([name]) => name === "trim")).toEqual(["trim", 500 * MB, 0, "ten"]);
    expect(sized()).toEqual(["noon", "ten", "fav"]);
  });

  test("no limit, and persistence switched off, trim nothing", async () => {
    const unlimited = setup(three(), 0);
    await flush();
    expect(unlimited.calls.some(([name]) => name === "trim")).toBe(false);
    expect(unlimited.cache.numbers().meterFill).toBe(0);

    const paused = setup(three(), 1024);
    paused.persistence.setPersistenceEnabled(false);
    paused.cache.setLimit(500);
    await flush();
    expect(paused.calls.some(([name]) => name === "trim")).toBe(false);
  });

  test("the store's own answer is the stored size, and browser caches go once copies are not enough", async () => {
    let stats: BrowserCacheStats = {
      ...ZERO_BROWSER_STATS,
      browserHttpBytes: 300 * MB,
      browserTemporaryBytes: 300 * MB,
      browserProfileBytes: 350 * MB,
    };
    const { cache, calls } = setup(
      [copy("only", 300, "2026-05-01T10:00:00.000Z")],
      1024,
      {
        trimStoredReaderCache: async (...args) => (calls.push(["trim", ...args]), 12345),
        cacheStats: async () => stats,
        clearEmbeddedBrowserCache: async () => {
          calls.push(["clearBrowser"]);
          stats = ZERO_BROWSER_STATS;
        },
      },
      "only",
    );
    await flush();
    cache.setLimit(500);
    await flush();
    expect(calls.filter(([name]) => name === "trim" || name === "clearBrowser")).toEqual([
      ["trim", 500 * MB, 300 * MB, "only"],
      ["clearBrowser"],
    ]);
    expect(cache.get().storedBytes).toBe(12345);
    expect(cache.get().browser).toMatchObject({ browserTemporaryBytes: 0, browserHttpBytes: 0, browserProfileBytes: 50 * MB });
  });
});

describe("measuring", () => {
  test("a host without the browsers' storage commands reads zeros and shows no error", async () => {
    const { cache } = setup([], 1024, { storedReaderCacheBytes: async () => 4096 });
    await flush();
    expect(cache.get()).toMatchObject({ storedBytes: 4096, browser: ZERO_BROWSER_STATS, measuredOnce: true });
    await cache.refreshSize();
    expect(cache.get().error).toBe("");
  });

  test("a failed manual measurement shows in the dialog and keeps the numbers", async () => {
    let fail = false;
    const { cache } = setup([], 1024, {
      storedReaderCacheBytes: async () => {
        if (fail) throw "database is locked";
        return 2048;
      },
    });
    await flush();
    fail = true;
    await cache.refreshSize();
    expect(cache.get()).toMatchObject({ error: "database is locked", storedBytes: 2048, measuring: false });
  });

  test("the host's wording of an unknown command is recognised, and nothing else", () => {
    expect(isMissingCommand("Command get_cache_stats not found")).toBe(true);
    expect(isMissingCommand(new Error("Command x not found"))).toBe(true);
    expect(isMissingCommand("Не удалось измерить кэш")).toBe(false);
    expect(isMissingCommand("Command get_cache_stats not found: disk")).toBe(false);
  });
});

describe("clearing", () => {
  test("clear cache empties copies outside the library, writes the difference while persistence waits, and tells so", async () => {
    const articles = [
      copy("plain", 1, "2026-05-01T10:00:00.000Z"),
      copy("later", 1, "2026-05-01T10:00:00.000Z", { readLaterAt: "x" }),
    ];
    const { cache, calls, persistence, toasts, sized } = setup(articles, 1024);
    await flush();
    await cache.clearCache();
    expect(sized()).toEqual(["later"]);
    expect(calls).toContainEqual(["clearStored", false]);
    expect(persistence.switches).toEqual([false, true]);
    expect(persistence.writes).toBe(1);
    expect(cache.get()).toMatchObject({ storedBytes: 0, operation: "", error: "" });
    expect(toasts).toEqual(["Кэш очищен. Подписки, история, избранное и очередь чтения не изменены."]);
  });

  test("a failed clearing reports in the dialog and turns persistence back on", async () => {
    const { cache, persistence, sized } = setup([copy("plain", 1, "2026-05-01T10:00:00.000Z")], 1024, {
      clearStoredReaderCache: async () => {
        throw "disk I/O error";
      },
    });
    await cache.clearCache();
    expect(cache.get().error).toBe("disk I/O error");
    expect(persistence.persistenceEnabled).toBe(true);
    expect(sized()).toEqual(["plain"]);
  });

  test("deleting site data sets every browser size to zero", async () => {
    const stats = { ...ZERO_BROWSER_STATS, browserSiteDataBytes: 5 * MB, browserProfileBytes: 9 * MB };
    const { cache, calls, toasts } = setup([], 1024, { cacheStats: async () => stats });
    await flush();
    expect(cache.get().browser.browserProfileBytes).toBe(9 * MB);
    await cache.deleteSiteData();
    expect(calls).toContainEqual(["clearSiteData"]);
    expect(cache.get().browser).toEqual(ZERO_BROWSER_STATS);
    expect(toasts).toEqual(["Данные сайтов удалены. Согласия cookie и входы потребуется подтвердить заново."]);
  });
});
