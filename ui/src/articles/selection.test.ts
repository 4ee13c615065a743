import { folderCounts, selectionCounts, selectionKeeps, selectionTitle, sinceUpdated } from "./selection";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import { dateKeyOf } from "../search/dateKey";

const now = new Date(2026, 4, 20, 15, 0);
const todayIso = new Date(2026, 4, 20, 9, 0).toISOString();
const olderIso = new Date(2026, 4, 18, 9, 0).toISOString();
const fav = "2026-05-01T00:00:00.000Z";

const library = makeSnapshot({
  folders: [makeFolder("tech", "Tech", 0), makeFolder("empty", "Empty", 1)],
  feeds: [
    makeFeed("a", { folderId: "tech" }),
    makeFeed("b", { folderId: "gone" }),
    makeFeed("old", { subscribed: false, folderId: "tech" }),
  ],
  articles: [
    makeArticle("a1", "a", { publishedAt: todayIso }),
    makeArticle("a2", "a", { publishedAt: olderIso, read: true, favoriteAt: fav }),
    makeArticle("b1", "b", { publishedAt: olderIso, readLaterAt: fav }),
    makeArticle("o1", "old", { publishedAt: todayIso, favoriteAt: fav, readLaterAt: fav }),
  ],
});

const feedOf = (id: string) => library.feeds.find((feed) => feed.id === id);

test.each([
  ["all", ["a1", "a2", "b1"]],
  ["today", ["a1"]],
  ["unread", ["a1", "b1"]],
  ["favorites", ["a2", "o1"]],
  ["read-later", ["b1", "o1"]],
  ["feed:a", ["a1", "a2"]],
  ["feed:old", []],
  ["folder:tech", ["a1", "a2"]],
  ["folder:empty", []],
  ["something-else", []],
])("selection %s lists %j", (key, ids) => {
  const listed = library.articles.filter((article) => selectionKeeps(key, article, feedOf(article.feedId), dateKeyOf(now)));
  expect(listed.map((article) => article.id)).toEqual(ids);
});

test("the counts beside the fixed rows; library counts include unsubscribed feeds", () => {
  expect(selectionCounts(library, now)).toEqual({ all: 3, today: 1, unread: 2, favorites: 2, readLater: 2 });
});

test("folder counts: a feed in a missing folder counts under no folder; unsubscribed feeds nowhere", () => {
  const counts = folderCounts(library);
  expect(counts.get("tech")).toEqual({ feeds: 1, unread: 1 });
  expect(counts.get("")).toEqual({ feeds: 1, unread: 1 });
  expect(counts.has("empty")).toBe(false);
  expect(counts.has("gone")).toBe(false);
});

test.each([
  ["feed:a", "Feed a"],
  ["feed:missing", "Лента"],
  ["folder:tech", "Tech"],
  ["folder:missing", "Папка"],
  ["read-later", "Прочитать позже"],
])("title of %s", (key, title) => {
  expect(selectionTitle(key, library, "ru")).toBe(title);
});

test.each([
  [0, "только что", "just now"],
  [59_999, "только что", "just now"],
  [60_000, "1 мин назад", "1 min ago"],
  [59 * 60_000 + 59_999, "59 мин назад", "59 min ago"],
  [60 * 60_000, "1 ч назад", "1 h ago"],
  [48 * 3600_000, "48 ч назад", "48 h ago"],
  [-5 * 60_000, "только что", "just now"],
])("%i ms after the last update", (elapsed, russian, english) => {
  const last = "2026-05-20T10:00:00.000Z";
  const at = Date.parse(last) + elapsed;
  expect(sinceUpdated(last, at, "ru")).toBe(russian);
  expect(sinceUpdated(last, at, "en")).toBe(english);
});
