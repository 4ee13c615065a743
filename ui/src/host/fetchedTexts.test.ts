import { FakeHost } from "./fakeHost";
import { HostClient } from "./hostClient";
import { FETCHED_TEXT_GONE, KEPT_ANSWERS } from "./fetchedTexts";
import { SystemClock } from "../clock/clock";
import { makeSnapshot } from "../library/testRecords";
import type { ArticleBodyChange } from "../library/records";
import type { PersistedChanges, WireChanges } from "../library/persistedChanges";

function body(articleId: string, content: string, readerHtml = ""): ArticleBodyChange {
  return { articleId, content, readerHtml, readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "" };
}

function changesOf(bodies: readonly ArticleBodyChange[]): PersistedChanges {
  const { ui, backup } = makeSnapshot();
  return {
    upsertFolders: [],
    deleteFolderIds: [],
    upsertFeeds: [],
    deleteFeedIds: [],
    upsertArticles: [],
    upsertArticleBodies: bodies,
    deleteArticleIds: [],
    theme: null,
    backup,
    ui,
  };
}

/** A client over a fake host whose fetches answer ANSWERS in turn, each with its kept texts. */
function clientFetching(answers: readonly (readonly string[])[]) {
  const host = new FakeHost();
  let next = 0;
  host.on("fetch_feed", () => {
    const texts = answers[next]!;
    next += 1;
    return { items: texts.map((content, index) => ({ id: String(index), content })), keptTexts: next * 10 };
  });
  const client = new HostClient(host, new SystemClock());
  const fetchAll = async () => {
    for (let index = 0; index < answers.length; index += 1) await client.fetchFeed("https://example.com/feed");
  };
  const sent = () => host.callsOf("apply_persisted_changes").map((call) => call.args!.changes as WireChanges);
  return { host, client, fetchAll, sent };
}

describe("bodies the host keeps the fetched text of", () => {
  test("a body with no reader copy whose text the host gave goes as where that text is", async () => {
    const { client, fetchAll, sent } = clientFetching([["первый", "второй"], ["третий"]]);
    await fetchAll();
    const cases: { readonly body: ArticleBodyChange; readonly named?: { answer: number; item: number } }[] = [
      { body: body("f:a", "второй"), named: { answer: 10, item: 1 } },
      { body: body("g:c", "третий"), named: { answer: 20, item: 0 } },
      // The page cleaned the text into another, or holds a reader copy, or has no text at all.
      { body: body("f:b", "первый, очищенный") },
      { body: body("f:c", "первый", "<p>копия</p>") },
      { body: body("f:d", "") },
    ];
    await client.applyPersistedChanges(changesOf(cases.map((entry) => entry.body)));
    const [wire] = sent();
    expect(wire!.fetchedBodies).toEqual(
      cases.filter((entry) => entry.named).map((entry) => ({ articleId: entry.body.articleId, ...entry.named })),
    );
    expect(wire!.upsertArticleBodies).toEqual(cases.filter((entry) => !entry.named).map((entry) => entry.body));
  });

  test("once a committed change set named an answer, its texts are sent whole; others are still named", async () => {
    const { client, fetchAll, sent } = clientFetching([["первый", "второй"], ["третий"]]);
    await fetchAll();
    await client.applyPersistedChanges(changesOf([body("f:a", "первый")]));
    await client.applyPersistedChanges(changesOf([body("f:b", "второй"), body("g:c", "третий")]));
    const second = sent()[1]!;
    expect(second.upsertArticleBodies).toEqual([body("f:b", "второй")]);
    expect(second.fetchedBodies).toEqual([{ articleId: "g:c", answer: 20, item: 0 }]);
  });

  test("a failed write keeps the answers named, so that the change set built again names them too", async () => {
    const { host, client, fetchAll, sent } = clientFetching([["первый"]]);
    await fetchAll();
    host.failNext("apply_persisted_changes", "database is locked");
    await expect(client.applyPersistedChanges(changesOf([body("f:a", "первый")]))).rejects.toBe("database is locked");
    await client.applyPersistedChanges(changesOf([body("f:a", "первый")]));
    expect(sent().map((wire) => wire.fetchedBodies)).toEqual([
      [{ articleId: "f:a", answer: 10, item: 0 }],
      [{ articleId: "f:a", answer: 10, item: 0 }],
    ]);
  });

  test("a change set the host refuses for a text it let go of is sent again with every text", async () => {
    const { host, client, fetchAll, sent } = clientFetching([["первый"]]);
    await fetchAll();
    host.failNext("apply_persisted_changes", `${FETCHED_TEXT_GONE}: 10/0 of f:a`);
    await client.applyPersistedChanges(changesOf([body("f:a", "первый"), body("f:b", "своё")]));
    const [refused, again] = sent();
    expect(refused!.fetchedBodies).toHaveLength(1);
    expect(again!.fetchedBodies).toEqual([]);
    expect(again!.upsertArticleBodies).toEqual([body("f:a", "первый"), body("f:b", "своё")]);
  });

  test("past the host's bound the oldest answer is no longer named", async () => {
    const answers = Array.from({ length: KEPT_ANSWERS + 1 }, (_, index) => [`текст ${index}`]);
    const { client, fetchAll, sent } = clientFetching(answers);
    await fetchAll();
    await client.applyPersistedChanges(changesOf([body("a", "текст 0"), body("b", "текст 1")]));
    const [wire] = sent();
    expect(wire!.upsertArticleBodies).toEqual([body("a", "текст 0")]);
    expect(wire!.fetchedBodies).toEqual([{ articleId: "b", answer: 20, item: 0 }]);
  });
});
