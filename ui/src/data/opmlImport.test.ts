import { makeArticle, makeFeed, makeFolder } from "../library/testRecords";
import { buildOpmlDocument, OPML_MESSAGES as M } from "./opmlExchange";
import { library, memoryStorage, NOW, quietConsole, recordingWorker, rig } from "./dataTestKit";

quietConsole();

describe("OPML", () => {
  test("export: the subscribed feeds by folder, and a refusal with none", async () => {
    const r = await rig(library);
    r.host.on("save_export_file", () => "/subs.opml");
    await r.data.exportOpml();
    const [call] = r.host.callsOf("save_export_file");
    expect(call!.args).toMatchObject({ kind: "opml", suggestedName: "kavri-subscriptions-2026-03-10.opml" });
    expect(r.toasts.get().plain).toBe("Подписки экспортированы в OPML.");
    const empty = await rig();
    await empty.data.exportOpml();
    expect(empty.data.get().error).toBe("В ленте пока нет подписок для экспорта.");
  });

  test("import into an empty library: folders made once per path, feeds added, then refreshed", async () => {
    const source = await rig({
      folders: [makeFolder("t", "Tech / News", 0)],
      feeds: [
        makeFeed("x", { name: "X", url: "https://x.example/rss", folderId: "t" }),
        makeFeed("y", { name: "Y", url: "https://y.example/rss", folderId: "t" }),
        makeFeed("z", { name: "Z", url: "https://z.example/rss" }),
      ],
    });
    const text = buildOpmlDocument(source.store.get().feeds, source.store.get().folders, "ru", NOW);
    const r = await rig();
    r.data.openDialog();
    r.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await r.data.importOpml();
    const state = r.store.get();
    expect(state.folders.map((folder) => folder.name)).toEqual(["Tech / News"]);
    expect(state.feeds.map((feed) => [feed.name, feed.url, feed.folderId !== "", feed.status])).toEqual([
      ["Z", "https://z.example/rss", false, "refreshing"],
      ["X", "https://x.example/rss", true, "refreshing"],
      ["Y", "https://y.example/rss", true, "refreshing"],
    ]);
    expect(r.refreshed.map((feeds) => feeds.length)).toEqual([3]);
    expect(r.data.get().open).toBe(false);
    expect(r.toasts.get().plain).toBe("Импортировано и обновлено источников: 3.");
  });

  test("import of feeds already followed fails; one held only for its saved articles is added again", async () => {
    const text = buildOpmlDocument([makeFeed("a", { url: "https://A.example/rss" })], [], "ru", NOW);
    const r = await rig({ feeds: [makeFeed("a", { url: "https://a.example/rss" })] });
    r.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await r.data.importOpml();
    expect(r.data.get().error).toBe("Все подписки из этого OPML уже есть в вашей ленте.");

    const kept = await rig({
      feeds: [makeFeed("a", { url: "https://a.example/rss", subscribed: false })],
      articles: [makeArticle("1", "a", { favoriteAt: "2026-01-01T00:00:00.000Z" })],
    });
    kept.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await kept.data.importOpml();
    expect(kept.store.get().feeds.map((feed) => feed.url)).toEqual(["https://a.example/rss", "https://a.example/rss"]);
  });

  test("import through the backup worker: the list is asked for and read there, the page hears its entries", async () => {
    const worker = recordingWorker();
    const r = await rig({}, memoryStorage(), worker.start);
    worker.reach(r.host);
    const text = buildOpmlDocument([makeFeed("a", { name: "Гавань", url: "https://harbour.example/rss" })], [], "ru", NOW);
    r.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await r.data.importOpml();
    expect(r.store.get().feeds.map((feed) => [feed.name, feed.url])).toEqual([["Гавань", "https://harbour.example/rss"]]);
    expect(worker.jobs).toEqual(["open"]);
    expect(worker.heard).toEqual(["opened", "entries", "done"]);
  });
});

const list = (body: string) => `<?xml version="1.0"?><opml version="2.0"><head/><body>${body}</body></opml>`;
const feed = '<outline type="rss" text="F" xmlUrl="https://e.example/rss"/>';

describe("a hostile OPML file ends in the import's own error, the library untouched", () => {
  test.each<[string, () => string, string]>([
    [
      "a billion laughs",
      () =>
        '<!DOCTYPE opml [<!ENTITY a "haha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;">]>' +
        list('<outline text="&c;" xmlUrl="https://e.example/rss"/>'),
      M.entities,
    ],
    [
      "a quadratic entity",
      () => `<!DOCTYPE opml [<!ENTITY x "${"x".repeat(100_000)}">]>` + list(feed.replace('"F"', '"&x;&x;&x;"')),
      M.entities,
    ],
    ["an external entity", () => '<!DOCTYPE opml [<!ENTITY x SYSTEM "file:///etc/passwd">]>' + list(feed), M.entities],
    ["a parameter entity", () => "<!DOCTYPE opml [<!ENTITY % p \"<!ENTITY y 'z'>\"> %p;]>" + list(feed), M.entities],
    ["an entity never declared", () => list(feed.replace('"F"', '"&nbsp;"')), M.invalid],
    ["elements nested 100,000 deep", () => list("<x>".repeat(100_000) + feed + "</x>".repeat(100_000)), M.tooDeep],
    [
      "outlines nested 10,000 deep",
      () => list('<outline text="F">'.repeat(10_000) + feed + "</outline>".repeat(10_000)),
      M.tooDeep,
    ],
    ["200,000 empty outlines", () => list("<outline/>".repeat(200_000)), M.tooDeep],
    ["a 2 MiB address", () => list(`<outline xmlUrl="https://e.example/${"a".repeat(2 * 1024 * 1024)}"/>`), M.noFeeds],
    [
      "a 2 MiB title on an unusable address",
      () => list(`<outline title="${"т".repeat(2 * 1024 * 1024)}" xmlUrl="ftp://e.example/"/>`),
      M.noFeeds,
    ],
    [
      "100,000 attributes",
      () => list(`<outline ${Array.from({ length: 100_000 }, (_, i) => `a${i}=""`).join(" ")}/>`),
      M.noFeeds,
    ],
    ["an attribute twice", () => list('<outline xmlUrl="https://e.example/a" xmlUrl="https://e.example/b"/>'), M.invalid],
    ["an unbound namespace prefix", () => list('<x:outline xmlUrl="https://e.example/rss"/>'), M.invalid],
    ["not XML but JSON", () => '{"opml": {"body": []}}', M.invalid],
    ["bytes that are no markup", () => "\u0001\u0002<\u0003>", M.invalid],
    ["an empty file", () => "", M.invalid],
    ["an unclosed comment after the list", () => list(feed) + "<!-- ", M.invalid],
    ["a second root", () => list(feed) + "<opml/>", M.invalid],
    ["another root", () => '<rss version="2.0"><body>' + feed + "</body></rss>", M.invalid],
    ["a prefixed root", () => '<o:opml xmlns:o="urn:x"><body>' + feed + "</body></o:opml>", M.invalid],
    ["an HTML page", () => "<!doctype html><html><body><p>Hi</body></html>", M.invalid],
  ])("%s", async (_name, content, message) => {
    const r = await rig(library);
    const before = r.store.get();
    r.host.on("open_import_file", () => ({ path: "/h.opml", name: "h.opml", content: content() }));
    await r.data.importOpml();
    expect(r.data.get().error).toBe(message);
    expect(r.store.get()).toBe(before);
    expect(r.refreshed).toEqual([]);
  });
});
