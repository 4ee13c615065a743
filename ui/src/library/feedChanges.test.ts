import {
  folderForName,
  moveFeedToFolder,
  renamedFeedName,
  setFeedAppearance,
  setRead,
  unreadInFolder,
  unsubscribe,
} from "./feedChanges";
import { FolderValidationError } from "./folders";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "./testRecords";

const kept = "2026-01-01T00:00:00.000Z";

describe("unsubscribing", () => {
  test("a feed with three favourites stays unsubscribed with only them", () => {
    const state = makeSnapshot({
      feeds: [makeFeed("a"), makeFeed("b")],
      articles: [
        makeArticle("a1", "a", { favoriteAt: kept }),
        makeArticle("a2", "a", { favoriteAt: kept }),
        makeArticle("a3", "a", { readLaterAt: kept }),
        makeArticle("a4", "a"),
        makeArticle("b1", "b"),
      ],
    });
    const next = unsubscribe(state, "a");
    expect(next.feeds.find((feed) => feed.id === "a")?.subscribed).toBe(false);
    expect(next.articles.map((article) => article.id)).toEqual(["a1", "a2", "a3", "b1"]);
  });

  test("a feed without kept articles goes with all its articles", () => {
    const state = makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a", { read: true })] });
    const next = unsubscribe(state, "a");
    expect(next.feeds).toEqual([]);
    expect(next.articles).toEqual([]);
  });
});

describe("folders from the source menu", () => {
  const folders = [makeFolder("t", "Технологии", 0)];

  test.each([
    ["the same name", "Технологии"],
    ["other case and spaces", "  технологии "],
  ])("%s finds the existing folder", (_name, text) => {
    const choice = folderForName(folders, text, "new", kept);
    expect(choice).toMatchObject({ created: false, folder: { id: "t" } });
    expect(choice.folders).toBe(folders);
  });

  test("full-width letters match their plain form", () => {
    const latin = [makeFolder("w", "Tech", 0)];
    expect(folderForName(latin, "ＴＥＣＨ", "new", kept)).toMatchObject({ created: false, folder: { id: "w" } });
  });

  test("a new name creates a folder at the end, trimmed", () => {
    const choice = folderForName(folders, "  Наука ", "n", kept);
    expect(choice.created).toBe(true);
    expect(choice.folder).toEqual({ id: "n", name: "Наука", position: 1, createdAt: kept });
    expect(choice.folders.map((folder) => folder.id)).toEqual(["t", "n"]);
  });

  test("a blank or overlong name fails with the folder model's code", () => {
    expect(() => folderForName(folders, "   ", "n", kept)).toThrow(FolderValidationError);
    expect(() => folderForName(folders, "x".repeat(121), "n", kept)).toThrow(/longer than 120/);
  });

  test("moving into a folder deleted meanwhile changes nothing; no folder always works", () => {
    const state = makeSnapshot({ folders, feeds: [makeFeed("a", { folderId: "t" })] });
    expect(moveFeedToFolder(state, "a", "deleted")).toBe(state);
    expect(moveFeedToFolder(state, "a", "t")).toBe(state);
    expect(moveFeedToFolder(state, "a", "").feeds[0]?.folderId).toBe("");
  });
});

test("renaming trims, cuts to 500 characters and ignores the unchanged name", () => {
  expect(renamedFeedName("Old", "  Old ")).toBe("");
  expect(renamedFeedName("Old", "   ")).toBe("");
  expect(renamedFeedName("Old", " New ")).toBe("New");
  expect(Array.from(renamedFeedName("Old", "ё".repeat(600)))).toHaveLength(500);
});

test("the site icon is never in use for a feed without one", () => {
  const state = makeSnapshot({ feeds: [makeFeed("a"), makeFeed("b", { faviconUrl: "https://b/icon.png" })] });
  const look = { icon: "science", color: "#159447", useFavicon: true };
  const next = setFeedAppearance(setFeedAppearance(state, "a", look), "b", look);
  expect(next.feeds.map((feed) => feed.useFavicon)).toEqual([false, true]);
});

test("marking a folder read takes only unread articles of its subscribed feeds, and undo restores them", () => {
  const state = makeSnapshot({
    folders: [makeFolder("f", "F", 0)],
    feeds: [makeFeed("a", { folderId: "f" }), makeFeed("gone", { folderId: "f", subscribed: false }), makeFeed("c")],
    articles: [
      makeArticle("a1", "a"),
      makeArticle("a2", "a", { read: true }),
      makeArticle("g1", "gone", { favoriteAt: kept }),
      makeArticle("c1", "c"),
    ],
  });
  const ids = unreadInFolder(state, "f");
  expect(ids).toEqual(["a1"]);
  const marked = setRead(state, ids, true);
  expect(marked.articles.filter((article) => article.read).map((article) => article.id)).toEqual(["a1", "a2"]);
  expect(setRead(marked, ids, false).articles.map((article) => article.read)).toEqual([false, true, false, false]);
  expect(setRead(marked, ids, true)).toBe(marked);
});
