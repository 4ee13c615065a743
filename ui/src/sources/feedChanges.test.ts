import { folderForName, moveFeedToFolder, renamedFeedName, setFeedAppearance, setRead, unreadInFolder, unsubscribe } from "./feedChanges";
import { sectionLimits, setSectionHeight } from "./sectionHeights";
import { folderMenuPosition, sourceMenuPosition } from "./menuPosition";
import { FolderValidationError } from "../library/folders";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";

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

describe("section heights", () => {
  const settings = makeSnapshot().ui;

  test("with a 620 px pane and the others at 128 and 92 the folders section stops at 298", () => {
    expect(sectionLimits(settings, "sidebarFoldersHeight", null)).toEqual({ min: 68, max: 298 });
    expect(setSectionHeight(settings, "sidebarFoldersHeight", 1000, 620).sidebarFoldersHeight).toBe(298);
  });

  test.each([
    ["clamped to the minimum", "sidebarFeedHeight", 10, 900, 88],
    ["clamped to the maximum", "sidebarLibraryHeight", 400, 2000, 180],
    ["rounded to a whole pixel", "sidebarFeedHeight", 130.6, 900, 131],
    ["a tiny pane still allows the minimum", "sidebarFoldersHeight", 200, 100, 68],
  ] as const)("%s", (_name, key, value, pane, expected) => {
    expect(setSectionHeight(settings, key, value, pane)[key]).toBe(expected);
  });
});

test.each([
  ["inside", { x: 100, y: 100 }, { x: 100, y: 100 }, { x: 100, y: 100 }],
  ["past the right and bottom edges", { x: 990, y: 700 }, { x: 692, y: 200 }, { x: 734, y: 588 }],
  ["before the left and top edges", { x: -40, y: 2 }, { x: 8, y: 8 }, { x: 8, y: 8 }],
])("menu positions %s", (_name, point, source, folder) => {
  expect(sourceMenuPosition(point, 1000, 768)).toEqual(source);
  expect(folderMenuPosition(point, 1000, 768)).toEqual(folder);
});
