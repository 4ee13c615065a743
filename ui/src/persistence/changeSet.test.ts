import { buildChangeSet } from "./changeSet";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";

const feedA = makeFeed("a");
const feedB = makeFeed("b");
const article1 = makeArticle("a:1", "a", { content: "one" });
const article2 = makeArticle("a:2", "a");
const base = makeSnapshot({
  folders: [makeFolder("x", "X", 0), makeFolder("y", "Y", 1)],
  feeds: [feedA, feedB],
  articles: [article1, article2],
});

describe("buildChangeSet", () => {
  test("no change gives none, also for equal copies and reordering without field changes", () => {
    expect(buildChangeSet(base, base)).toBeNull();
    expect(buildChangeSet(base, { ...base, feeds: [{ ...feedB }, { ...feedA }] })).toBeNull();
    expect(buildChangeSet(base, { ...base, articles: [article2, article1] })).toBeNull();
    expect(buildChangeSet(base, { ...base, ui: { ...base.ui, sourceViewModes: {} } })).toBeNull();
  });

  test("only a setting changed: empty lists and the whole theme, backup and ui", () => {
    const ui = { ...base.ui, textScale: 1.1 };
    expect(buildChangeSet(base, { ...base, ui })).toEqual({
      upsertFolders: [],
      deleteFolderIds: [],
      upsertFeeds: [],
      deleteFeedIds: [],
      upsertArticles: [],
      upsertArticleBodies: [],
      deleteArticleIds: [],
      theme: "light",
      backup: base.backup,
      ui,
    });
  });

  test.each([
    ["theme", { theme: null }],
    ["backup", { backup: { ...base.backup, lastBackupAt: "t" } }],
    ["a map entry", { ui: { ...base.ui, sourceWebsiteDarkModes: { a: true } } }],
  ])("a change of %s is a settings change", (_name, change) => {
    expect(buildChangeSet(base, { ...base, ...change })).not.toBeNull();
  });

  test("a new article goes to rows and bodies; marking read later only to rows; a reader copy only to bodies", () => {
    const fresh = makeArticle("a:3", "a", { content: "new" });
    const added = buildChangeSet(base, { ...base, articles: [fresh, article1, article2] })!;
    expect(added.upsertArticles).toEqual([fresh]);
    expect(added.upsertArticleBodies).toEqual([
      {
        articleId: "a:3",
        content: "new",
        readerHtml: "",
        readerTitle: "",
        readerByline: "",
        readerSiteName: "",
        readerFetchedAt: "",
      },
    ]);
    const later = buildChangeSet(base, { ...base, articles: [{ ...article1, readLaterAt: "t" }, article2] })!;
    expect(later.upsertArticles.map((a) => a.id)).toEqual(["a:1"]);
    expect(later.upsertArticleBodies).toEqual([]);
    const reader = buildChangeSet(base, { ...base, articles: [article1, { ...article2, readerHtml: "<p/>" }] })!;
    expect(reader.upsertArticles).toEqual([]);
    expect(reader.upsertArticleBodies.map((b) => b.articleId)).toEqual(["a:2"]);
  });

  test("deleting a feed sends its id and the ids of its articles that left", () => {
    const changes = buildChangeSet(base, { ...base, feeds: [feedB], articles: [] })!;
    expect(changes.deleteFeedIds).toEqual(["a"]);
    expect(changes.deleteArticleIds).toEqual(["a:1", "a:2"]);
    expect(changes.upsertFeeds).toEqual([]);
  });

  test("reordering folders changes their positions and sends them", () => {
    const changes = buildChangeSet(base, { ...base, folders: [makeFolder("y", "Y", 0), makeFolder("x", "X", 1)] })!;
    expect(changes.upsertFolders.map((folder) => folder.id)).toEqual(["y", "x"]);
    expect(changes.deleteFolderIds).toEqual([]);
  });

  test("validators travel with a feed sent for another field, and alone send nothing", () => {
    expect(buildChangeSet(base, { ...base, feeds: [{ ...feedA, etag: "e" }, feedB] })).toBeNull();
    const changes = buildChangeSet(base, { ...base, feeds: [{ ...feedA, etag: "e", lastUpdated: "now" }, feedB] })!;
    expect(changes.upsertFeeds).toEqual([{ ...feedA, etag: "e", lastUpdated: "now" }]);
  });

  test("a body that was never loaded is not sent over the stored one", () => {
    const notLoaded = makeArticle("a:9", "a");
    const start = { ...base, articles: [notLoaded] };
    const refreshed = { ...notLoaded, title: "Again", content: "fetched again" };
    const changes = buildChangeSet(start, { ...start, articles: [refreshed] }, { bodyLoaded: () => false })!;
    expect(changes.upsertArticles).toEqual([refreshed]);
    expect(changes.upsertArticleBodies).toEqual([]);
    const loaded = buildChangeSet(start, { ...start, articles: [refreshed] }, { bodyLoaded: () => true })!;
    expect(loaded.upsertArticleBodies.map((b) => b.articleId)).toEqual(["a:9"]);
  });
});
