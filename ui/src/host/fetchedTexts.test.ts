import { FakeHost } from "./fakeHost";
import { HostClient } from "./hostClient";
import { FETCHED_TEXT_GONE, KEPT_ANSWERS } from "./fetchedTexts";
import { SystemClock } from "../clock/clock";
import { makeArticle, makeSnapshot } from "../library/testRecords";
import { NO_ARTICLE_BODY } from "../library/records";
import type { Article, ArticleBodyChange, FeedItem } from "../library/records";
import type { PersistedChanges, WireChanges } from "../library/persistedChanges";

function fetchedItem(id: string, content: string): FeedItem {
  return {
    id,
    title: `Заголовок ${id}`,
    url: `https://example.com/${id}`,
    publishedAt: "2024-01-01T00:00:00.000Z",
    excerpt: `Анонс ${id}`,
    content,
    imageUrl: `https://example.com/${id}.png`,
  };
}

/** The article a refresh makes of ITEM, with OVERRIDES. */
function articleOf(item: FeedItem, overrides: Partial<Article> = {}): Article {
  const { title, url, publishedAt, excerpt, content, imageUrl } = item;
  return makeArticle(`f:${item.id}`, "f", { title, url, publishedAt, excerpt, content, imageUrl, ...overrides });
}

function bodyOf(article: Article): ArticleBodyChange {
  const { content, readerHtml, readerTitle, readerByline, readerSiteName, readerFetchedAt } = article;
  return { articleId: article.id, content, readerHtml, readerTitle, readerByline, readerSiteName, readerFetchedAt };
}

/** A change set that writes ARTICLES as new ones: each row with its body. */
function writing(articles: readonly Article[]): PersistedChanges {
  const { ui, backup } = makeSnapshot();
  return {
    upsertFolders: [],
    deleteFolderIds: [],
    upsertFeeds: [],
    deleteFeedIds: [],
    upsertArticles: articles,
    upsertArticleBodies: articles.map(bodyOf),
    deleteArticleIds: [],
    theme: null,
    backup,
    ui,
  };
}

/** A client over a fake host whose fetches answer ANSWERS in turn, the n-th kept as n * 10. */
function clientFetching(answers: readonly (readonly FeedItem[])[]) {
  const host = new FakeHost();
  let next = 0;
  host.on("fetch_feed", () => {
    next += 1;
    return { items: answers[next - 1], keptTexts: next * 10 };
  });
  const client = new HostClient(host, new SystemClock());
  const fetchAll = async () => {
    for (let index = 0; index < answers.length; index += 1) await client.fetchFeed("https://example.com/feed");
  };
  const sent = () => host.callsOf("apply_persisted_changes").map((call) => call.args!.changes as WireChanges);
  return { host, client, fetchAll, sent };
}

const [ONE, TWO, THREE] = [fetchedItem("1", "<p>один</p>"), fetchedItem("2", "<p>два</p>"), fetchedItem("3", "<p>три</p>")];

describe("articles the host keeps the fetched texts of", () => {
  test("an article whose texts are its item's goes as where the item is, with the page's marks", async () => {
    const { client, fetchAll, sent } = clientFetching([[ONE, TWO], [THREE]]);
    await fetchAll();
    const cases: { readonly article: Article; readonly named?: { answer: number; item: number } }[] = [
      { article: articleOf(TWO, { read: true, favoriteAt: "2024-02-02T00:00:00.000Z" }), named: { answer: 10, item: 1 } },
      { article: articleOf(THREE), named: { answer: 20, item: 0 } },
      // The page cleaned a text into another, holds a reader copy, or has no body at all.
      { article: articleOf(ONE, { id: "f:a", title: "Заголовок, очищенный" }) },
      { article: articleOf(ONE, { id: "f:b", content: "<p>один, очищенный</p>" }) },
      { article: articleOf(ONE, { id: "f:c", readerHtml: "<p>копия</p>" }) },
      { article: articleOf(fetchedItem("4", "")) },
    ];
    await client.applyPersistedChanges(writing(cases.map((entry) => entry.article)));
    const [wire] = sent();
    expect(wire!.fetchedArticles).toEqual(
      cases
        .filter((entry) => entry.named)
        .map(({ article, named }) => ({
          articleId: article.id,
          feedId: article.feedId,
          ...named,
          read: article.read,
          favoriteAt: article.favoriteAt,
          readLaterAt: article.readLaterAt,
        })),
    );
    const carried = cases.filter((entry) => !entry.named).map((entry) => entry.article);
    expect(wire!.upsertArticles).toEqual(carried.map((article) => ({ ...article, ...NO_ARTICLE_BODY })));
    expect(wire!.upsertArticleBodies).toEqual(carried.map(bodyOf));
  });

  test("a row that goes without its body is carried, though its texts are the item's", async () => {
    const { client, fetchAll, sent } = clientFetching([[ONE]]);
    await fetchAll();
    const marked = articleOf(ONE, { read: true });
    await client.applyPersistedChanges({ ...writing([marked]), upsertArticleBodies: [] });
    expect(sent()[0]!.fetchedArticles).toEqual([]);
    expect(sent()[0]!.upsertArticles).toEqual([{ ...marked, ...NO_ARTICLE_BODY }]);
  });

  test("once a committed change set named an answer, its items are sent whole; others are still named", async () => {
    const { client, fetchAll, sent } = clientFetching([[ONE, TWO], [THREE]]);
    await fetchAll();
    await client.applyPersistedChanges(writing([articleOf(ONE)]));
    await client.applyPersistedChanges(writing([articleOf(TWO), articleOf(THREE)]));
    const second = sent()[1]!;
    expect(second.upsertArticleBodies).toEqual([bodyOf(articleOf(TWO))]);
    expect(second.fetchedArticles.map((article) => [article.articleId, article.answer])).toEqual([["f:3", 20]]);
  });

  test("a failed write keeps the answers named, so that the change set built again names them too", async () => {
    const { host, client, fetchAll, sent } = clientFetching([[ONE]]);
    await fetchAll();
    host.failNext("apply_persisted_changes", "database is locked");
    await expect(client.applyPersistedChanges(writing([articleOf(ONE)]))).rejects.toBe("database is locked");
    await client.applyPersistedChanges(writing([articleOf(ONE)]));
    expect(sent().map((wire) => wire.fetchedArticles.map((article) => article.articleId))).toEqual([["f:1"], ["f:1"]]);
  });

  test("a change set the host refuses for an item it let go of is sent again with every text", async () => {
    const { host, client, fetchAll, sent } = clientFetching([[ONE]]);
    await fetchAll();
    host.failNext("apply_persisted_changes", `${FETCHED_TEXT_GONE}: 10/0 of f:1`);
    const own = makeArticle("g:1", "g", { content: "своё" });
    await client.applyPersistedChanges(writing([articleOf(ONE), own]));
    const [refused, again] = sent();
    expect(refused!.fetchedArticles).toHaveLength(1);
    expect(again!.fetchedArticles).toEqual([]);
    expect(again!.upsertArticleBodies).toEqual([bodyOf(articleOf(ONE)), bodyOf(own)]);
  });

  test("past the host's bound the oldest answer is no longer named", async () => {
    const answers = Array.from({ length: KEPT_ANSWERS + 1 }, (_, index) => [fetchedItem(String(index), `текст ${index}`)]);
    const { client, fetchAll, sent } = clientFetching(answers);
    await fetchAll();
    await client.applyPersistedChanges(writing([articleOf(answers[0]![0]!), articleOf(answers[1]![0]!)]));
    const [wire] = sent();
    expect(wire!.upsertArticleBodies.map((body) => body.articleId)).toEqual(["f:0"]);
    expect(wire!.fetchedArticles.map((article) => [article.articleId, article.answer])).toEqual([["f:1", 20]]);
  });
});

describe("articles of a refresh, whose bodies the host keeps and left out of the answers", () => {
  /** The article a refresh makes of ITEM: no body, the rest as the answer gave it. */
  const bodiless = (item: FeedItem, overrides: Partial<Article> = {}) => articleOf(item, { content: "", ...overrides });

  /** A client over a fake host that answers one refresh fetch of feed "f" with ITEMS as answer 7. */
  async function refreshed(items: readonly FeedItem[], kept: (string | null)[] = []) {
    const host = new FakeHost();
    host.on("fetch_feed", () => ({ items: items.map(({ content: _left, ...rest }) => rest), keptTexts: 7 }));
    host.on("load_fetched_bodies", (args) => (args!.items as number[]).map((item) => kept[item] ?? null));
    host.on("release_fetched_texts", () => null);
    const client = new HostClient(host, new SystemClock());
    const result = await client.fetchFeed("https://example.com/feed", "", "", true, "f");
    const sent = () => host.callsOf("apply_persisted_changes").map((call) => call.args!.changes as WireChanges);
    return { host, client, result, sent };
  }

  test("the fetch asks for the bodies to be left out, and says the answer came without them", async () => {
    const { host, result } = await refreshed([ONE]);
    expect(host.callsOf("fetch_feed")[0]!.args).toMatchObject({ leaveBodies: true });
    expect(result.bodiesLeftOut).toBe(true);
  });

  test("an article without its body is named for it, its row carried when the page cleaned it into another", async () => {
    const { client, sent } = await refreshed([ONE, TWO, THREE]);
    const same = bodiless(ONE, { read: true });
    const cleaned = bodiless(TWO, { title: "Заголовок, очищенный" });
    // A body the page holds (an opened article) goes as it is.
    const held = bodiless(THREE, { content: "<p>три</p>" });
    await client.applyPersistedChanges(writing([same, cleaned, held]));
    const [wire] = sent();
    const marks = { read: false, favoriteAt: null, readLaterAt: null };
    expect(wire!.fetchedArticles).toEqual([
      { articleId: "f:1", feedId: "f", answer: 7, item: 0, ...marks, read: true },
      { articleId: "f:2", feedId: "f", answer: 7, item: 1, ...marks, rowCarried: true },
    ]);
    expect(wire!.upsertArticles).toEqual([cleaned, held].map((article) => ({ ...article, ...NO_ARTICLE_BODY })));
    expect(wire!.upsertArticleBodies).toEqual([bodyOf(held)]);
  });

  test("an opened article not yet written shows the body the host keeps; once written, the stored one", async () => {
    const { host, client } = await refreshed([ONE], ["<p>один, очищенный</p>"]);
    expect(await client.loadArticleBody("f:1")).toEqual({ ...bodyOf(bodiless(ONE)), content: "<p>один, очищенный</p>" });
    expect(host.callsOf("load_article_body")).toEqual([]);
    host.on("load_fetched_bodies", () => [null]);
    host.on("load_article_body", () => ({ ...bodyOf(bodiless(ONE)), content: "сохранённое" }));
    expect((await client.loadArticleBody("f:1"))?.content).toBe("сохранённое");
  });

  test("refused for a body the host let go of, the change set goes again with the bodies still kept, without the others", async () => {
    const { host, client, sent } = await refreshed([ONE, TWO], ["<p>один, очищенный</p>", null]);
    host.failNext("apply_persisted_changes", `${FETCHED_TEXT_GONE}: 7/1 of f:2`);
    const own = makeArticle("g:1", "g", { content: "своё" });
    const unstored = await client.applyPersistedChanges(writing([bodiless(ONE), bodiless(TWO), own]));
    expect(unstored).toEqual(["f:2"]);
    const [, again] = sent();
    expect(again!.fetchedArticles).toEqual([]);
    expect(again!.upsertArticles.map((article) => article.id)).toEqual(["f:1", "g:1"]);
    expect(again!.upsertArticleBodies).toEqual([{ ...bodyOf(bodiless(ONE)), content: "<p>один, очищенный</p>" }, bodyOf(own)]);
  });

  test("the bodies of the articles asked for come as the host keeps them; let go of, none is asked for", async () => {
    const { host, client } = await refreshed([ONE, TWO], ["<p>один</p>", null]);
    expect(await client.fetchedBodies(["f:1", "f:2", "g:9"])).toEqual(new Map([["f:1", "<p>один</p>"]]));
    expect(host.callsOf("load_fetched_bodies").at(-1)!.args).toEqual({ answers: [7, 7], items: [0, 1] });
    await client.releaseFetchedTexts([7]);
    expect(host.callsOf("release_fetched_texts")[0]!.args).toEqual({ answers: [7] });
    expect(await client.fetchedBodies(["f:1"])).toEqual(new Map());
    expect(host.callsOf("load_fetched_bodies")).toHaveLength(1);
  });
});
