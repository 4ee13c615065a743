import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import { setUpSources as setup } from "./sourcesTestKit";

describe("unsubscribing and folders", () => {
  const library = makeSnapshot({
    folders: [makeFolder("f", "Наука", 0)],
    feeds: [makeFeed("a", { name: "Alpha", folderId: "f" }), makeFeed("b")],
    articles: [makeArticle("a1", "a", { favoriteAt: "2026-01-01T00:00:00Z" }), makeArticle("a2", "a"), makeArticle("b1", "b")],
  });

  test("a feed with a favourite: the question names what stays, tokens go stale, the selection returns to all", async () => {
    const { reading, menus, store, questions, toasts, tokens } = setup(library);
    const token = tokens.takeFetchToken("a", "refresh");
    reading.selectSource("feed:a");
    await menus.unsubscribeFeed("a");
    expect(questions).toEqual(["Удалить подписку «Alpha»?\n\n1 материалов из библиотеки останутся доступными."]);
    expect(tokens.fetchTokenCurrent("a", token)).toBe(false);
    expect(store.get().feeds.find((feed) => feed.id === "a")?.subscribed).toBe(false);
    expect(store.get().articles.map((article) => article.id)).toEqual(["a1", "b1"]);
    expect(reading.get().selection).toBe("all");
    expect(toasts).toEqual(["Подписка удалена."]);
  });

  test("a refusal changes nothing; a feed without kept articles deselects its open article", async () => {
    const refused = setup(library);
    refused.refuse();
    await refused.menus.unsubscribeFeed("b");
    expect(refused.store.get()).toBe(library);
    const { reading, menus, store, questions } = setup(library);
    reading.openArticle(library.articles[2]!);
    await menus.unsubscribeFeed("b");
    expect(questions).toEqual(["Отменить подписку «Feed b» и удалить её публикации?"]);
    expect(store.get().feeds.map((feed) => feed.id)).toEqual(["a"]);
    expect(reading.get().selectedArticleId).toBeNull();
  });

  test("marking a folder read, with an undo that restores exactly those", () => {
    const { menus, store, toasts, undos } = setup(library);
    menus.markFolderRead("f");
    expect(toasts).toEqual(["В папке «Наука» отмечено прочитанными: 2"]);
    expect(store.get().articles.map((article) => article.read)).toEqual([true, true, false]);
    undos[0]!();
    expect(store.get().articles.map((article) => article.read)).toEqual([false, false, false]);
  });

  test("a new folder name matching an existing one by case moves the feed there", () => {
    const { menus, store, toasts } = setup(library);
    menus.moveFeedToNewFolder("b", "  НАУКА ");
    expect(store.get().folders).toHaveLength(1);
    expect(store.get().feeds[1]?.folderId).toBe("f");
    expect(toasts).toEqual(["Источник «Feed b» перемещён в папку «Наука»."]);
    menus.moveFeedToNewFolder("b", "x".repeat(121));
    expect(toasts.at(-1)).toBe("Название папки слишком длинное.");
  });
});
