import {
  BACKUP_LIMITS,
  BACKUP_MESSAGES as M,
  backupDocumentValue,
  backupFileName,
  backupTextParts,
  buildBackupDocument,
  damagedFieldMessage,
  normalizeBackupSettings,
  parseBackupDocument,
} from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { isPublicWebUrl } from "./publicWebUrl";
import { makeArticle, makeFeed, makeFolder } from "../library/testRecords";
import { STORED_FIELD_LIMITS as LIMITS } from "../library/storedFieldLimits";
import { defaultUiSettings } from "../library/uiSettings";

/** The time the documents here are written and read at. */
const BACKUP_TIME = new Date("2026-03-04T05:06:07.000Z");

const library: BackupLibrary = {
  folders: [makeFolder("f1", "Новости", 0), makeFolder("f2", "Авто", 1)],
  feeds: [
    makeFeed("a", { folderId: "f1", etag: 'W/"1"', lastModified: "Mon, 01 Jan 2024 00:00:00 GMT", historyPage: 4 }),
    makeFeed("b", { subscribed: false, faviconUrl: "https://example.com/favicon.ico", useFavicon: true }),
  ],
  articles: [
    makeArticle("1", "a", {
      read: true,
      content: "Текст\n\nвторой абзац",
      readerHtml: "<p>x</p>",
      readerFetchedAt: "2024-02-01T00:00:00.000Z",
    }),
    makeArticle("2", "b", { favoriteAt: "2024-03-01T10:00:00.000Z", readLaterAt: "2024-03-02T10:00:00.000Z" }),
  ],
  theme: "dark",
  ui: { ...defaultUiSettings("en"), sourcesPaneWidth: 300, textScale: 1.2 },
};

/** A valid document as JSON, changed by `edit` before it is written. */
// The edits write anything anywhere, which is the point: the document is typed loosely.
type Editable = any;

function documentWith(edit: (document: Editable) => void): string {
  const document = JSON.parse(buildBackupDocument(library, BACKUP_TIME));
  edit(document);
  return JSON.stringify(document);
}

function failure(text: string): string {
  try {
    parseBackupDocument(text, BACKUP_TIME);
  } catch (error) {
    return (error as Error).message;
  }
  return "no failure";
}

describe("a backup text made in parts", () => {
  // Across the parts' bounds (2,000 articles each), with texts that need escapes, characters of
  // two to four bytes, the articles' own key inside texts, and folders and feeds around them.
  const tricky = (index: number) =>
    makeArticle(String(index), index % 2 === 0 ? "a" : "b", {
      title: `"articles": [] \\ ${index} 😀`,
      content: 'line\n    "articles": [\n\u0001\u2028',
      readerHtml: index % 3 === 0 ? "<p>Гавань\t</p>" : "",
    });
  test.each([0, 1, 2000, 2001, 4500])("joins to exactly the document's whole text with %i articles", (count) => {
    const document = backupDocumentValue(
      { ...library, articles: Array.from({ length: count }, (_, index) => tricky(index)) },
      BACKUP_TIME,
    );
    const parts = backupTextParts(document);
    expect(parts.join("")).toBe(JSON.stringify(document, null, 2));
    expect(parts).toHaveLength(count === 0 ? 1 : Math.ceil(count / 2000) + 2);
  });
});

describe("a backup written and read back", () => {
  test("gives the same library", () => {
    const parsed = parseBackupDocument(buildBackupDocument(library, BACKUP_TIME), BACKUP_TIME);
    expect(parsed).toEqual(library);
  });

  test("is version 3 JSON with two-space indentation and its keys in order", () => {
    const text = buildBackupDocument(library, new Date("2025-01-31T12:34:56.789Z"));
    const document = JSON.parse(text);
    expect(Object.keys(document)).toEqual(["format", "version", "exportedAt", "appVersion", "data"]);
    expect(document).toMatchObject({
      format: "kavri-backup",
      version: 3,
      exportedAt: "2025-01-31T12:34:56.789Z",
      appVersion: "3.0.4",
    });
    expect(Object.keys(document.data)).toEqual(["folders", "feeds", "articles", "settings"]);
    expect(Object.keys(document.data.feeds[0])).toEqual(Object.keys(makeFeed("x")));
    expect(Object.keys(document.data.articles[0])).toEqual(Object.keys(makeArticle("x", "y")));
    expect(text.split("\n")[1]).toBe('  "format": "kavri-backup",');
  });

  test("a version 2 document reads by the same rules", () => {
    expect(
      parseBackupDocument(
        documentWith((d) => (d.version = 2)),
        BACKUP_TIME,
      ).feeds,
    ).toHaveLength(2);
  });
});

describe("a library at the largest sizes the host stores", () => {
  // Every text as long as the host lets it be (the item id of its longest characters, each two
  // UTF-16 units, behind the longest feed id), each address a public one of the longest length,
  // an IPv6 literal among them.
  const address = (origin: string) => origin + "/" + "a".repeat(LIMITS.webAddress - origin.length - 1);
  const feedId = "f".repeat(LIMITS.feed.id);
  const feed = makeFeed(feedId, {
    name: "н".repeat(LIMITS.fetched.feedTitleCharacters),
    url: address("https://[2001:db8::1]"),
    siteUrl: address("https://example.com"),
    faviconUrl: address("https://cdn.example.com"),
    useFavicon: true,
    etag: "e".repeat(LIMITS.feed.etag),
    lastModified: "m".repeat(LIMITS.feed.lastModified),
  });
  const article = makeArticle(`${feedId}:${"😀".repeat(LIMITS.fetched.itemIdCharacters)}`, feedId, {
    title: "т".repeat(LIMITS.fetched.itemTitleCharacters),
    url: address("http://[2a00:1450:4001:82b::200e]:8080"),
    imageUrl: address("https://images.example.com"),
    content: "😀".repeat(LIMITS.fetched.itemContentCharacters),
  });
  const largest: BackupLibrary = { ...library, feeds: [feed], articles: [article] };

  test("the article id needs the whole limit, and the backup restores the library unchanged", () => {
    expect(article.id.length).toBe(LIMITS.article.id);
    expect(parseBackupDocument(buildBackupDocument(largest, BACKUP_TIME), BACKUP_TIME)).toEqual(largest);
  });
});

describe("the messages of the reader", () => {
  const big = (count: number) => Array.from({ length: count }, () => null);
  test.each<[string, string, string]>([
    ["text that is not JSON", "{", M.notJson],
    ["a list", "[]", M.unsupported],
    ["another format", documentWith((d) => (d.format = "other")), M.unsupported],
    ["version 3 as text", documentWith((d) => (d.version = "3")), M.unsupported],
    ["version 4", documentWith((d) => (d.version = 4)), M.unsupported],
    ["no data", documentWith((d) => delete d.data), M.noData],
    ["feeds not a list", documentWith((d) => (d.data.feeds = {})), M.noData],
    ["10,001 folders", documentWith((d) => (d.data.folders = big(10_001) as never)), M.tooManyRecords],
    ["10,001 feeds", documentWith((d) => (d.data.feeds = big(10_001) as never)), M.tooManyRecords],
    ["200,001 articles", documentWith((d) => (d.data.articles = big(200_001) as never)), M.tooManyRecords],
    ["a folder that is a list", documentWith((d) => (d.data.folders[0] = [] as never)), M.badFolder],
    ["a folder named with markup only", documentWith((d) => (d.data.folders[0]!.name = "<b></b>")), M.unnamedFolder],
    ["a folder name over 1000", documentWith((d) => (d.data.folders[0]!.name = "x".repeat(1001))), damagedFieldMessage("name")],
    ["a folder without a date", documentWith((d) => (d.data.folders[0]!.createdAt = "вчера")), M.folderServiceData],
    ["a folder with a blank id", documentWith((d) => (d.data.folders[0]!.id = "  ")), M.folderServiceData],
    ["two folders with one id", documentWith((d) => (d.data.folders[1]!.id = "f1")), M.duplicateFolderIds],
    ["folders Новости and НОВОСТИ", documentWith((d) => (d.data.folders[1]!.name = "НОВОСТИ")), M.sameFolderNames],
    [
      "folder names equal in their first 120 characters",
      documentWith((d) => {
        d.data.folders[0]!.name = "я".repeat(120) + "a";
        d.data.folders[1]!.name = "я".repeat(120) + "b";
      }),
      M.sameFolderNames,
    ],
    ["a feed that is text", documentWith((d) => (d.data.feeds[0] = "feed" as never)), M.badFeed],
    ["a feed on a .local host", documentWith((d) => (d.data.feeds[0]!.url = "https://printer.local/feed")), M.feedAddress],
    ["a feed in 10.x", documentWith((d) => (d.data.feeds[0]!.url = "http://10.1.2.3/rss")), M.feedAddress],
    ["a feed in 127.x", documentWith((d) => (d.data.feeds[0]!.url = "http://127.0.0.1/rss")), M.feedAddress],
    ["a feed in 192.168.x", documentWith((d) => (d.data.feeds[0]!.url = "http://192.168.0.10/rss")), M.feedAddress],
    ["a feed host without a dot", documentWith((d) => (d.data.feeds[0]!.url = "http://intranet/rss")), M.feedAddress],
    [
      "a site address with a password",
      documentWith((d) => (d.data.feeds[0]!.siteUrl = "https://a:b@example.com/")),
      M.feedAddress,
    ],
    ["a feed status unknown", documentWith((d) => (d.data.feeds[0]!.status = "paused")), M.feedStatus],
    ["a favicon on localhost", documentWith((d) => (d.data.feeds[1]!.faviconUrl = "http://localhost/x.ico")), M.feedIcon],
    [
      "a favicon over 8000",
      documentWith((d) => (d.data.feeds[1]!.faviconUrl = "https://e.com/" + "x".repeat(7987))),
      damagedFieldMessage("faviconUrl"),
    ],
    ["a feed in an unknown folder", documentWith((d) => (d.data.feeds[0]!.folderId = "nowhere")), M.feedFolder],
    ["a feed folder id with a space", documentWith((d) => (d.data.feeds[0]!.folderId = " f1")), M.feedFolder],
    ["a feed named with blanks", documentWith((d) => (d.data.feeds[0]!.name = "   ")), M.feedServiceData],
    ["a feed updated at no date", documentWith((d) => (d.data.feeds[0]!.lastUpdated = "")), M.feedServiceData],
    ["a feed without etag", documentWith((d) => delete d.data.feeds[0]!.etag), damagedFieldMessage("etag")],
    ["a feed etag over 8192", documentWith((d) => (d.data.feeds[0]!.etag = "e".repeat(8193))), damagedFieldMessage("etag")],
    [
      "a feed lastModified over 1024",
      documentWith((d) => (d.data.feeds[0]!.lastModified = "m".repeat(1025))),
      damagedFieldMessage("lastModified"),
    ],
    [
      "a feed address over 8000",
      documentWith((d) => (d.data.feeds[0]!.url = "https://e.com/" + "x".repeat(7990))),
      damagedFieldMessage("url"),
    ],
    ["a status over 32", documentWith((d) => (d.data.feeds[0]!.status = "o".repeat(33))), damagedFieldMessage("status")],
    ["two feeds with one id", documentWith((d) => (d.data.feeds[1]!.id = "a")), M.duplicateFeedIds],
    ["an article that is null", documentWith((d) => (d.data.articles[0] = null as never)), M.badArticle],
    ["an article of no feed", documentWith((d) => (d.data.articles[0]!.feedId = "zz")), M.articleFeed],
    ["an article read as text", documentWith((d) => (d.data.articles[0]!.read = "true")), M.articleMarks],
    ["an article on a private address", documentWith((d) => (d.data.articles[0]!.url = "http://172.20.0.1/a")), M.articleAddress],
    [
      "an article image in 169.254",
      documentWith((d) => (d.data.articles[0]!.imageUrl = "http://169.254.1.1/i.png")),
      M.articleImage,
    ],
    ["an article image null", documentWith((d) => (d.data.articles[0]!.imageUrl = null)), damagedFieldMessage("imageUrl")],
    ["an article without a title", documentWith((d) => (d.data.articles[0]!.title = "")), M.articleServiceData],
    ["an article published at no date", documentWith((d) => (d.data.articles[0]!.publishedAt = "soon")), M.articleServiceData],
    ["a reader copy of no date", documentWith((d) => (d.data.articles[0]!.readerFetchedAt = "x")), M.articleServiceData],
    [
      "a favourite time over 100",
      documentWith((d) => (d.data.articles[1]!.favoriteAt = "2024-03-01T10:00:00.000Z" + " ".repeat(90) + "0")),
      M.articleServiceData,
    ],
    ["a read-later time not a date", documentWith((d) => (d.data.articles[1]!.readLaterAt = "later")), M.articleServiceData],
    ["an article id over 1401", documentWith((d) => (d.data.articles[0]!.id = "i".repeat(1402))), damagedFieldMessage("id")],
    [
      "an excerpt over 250,000",
      documentWith((d) => (d.data.articles[0]!.excerpt = "e".repeat(250_001))),
      damagedFieldMessage("excerpt"),
    ],
    [
      "a reader title over 2000",
      documentWith((d) => (d.data.articles[0]!.readerTitle = "t".repeat(2001))),
      damagedFieldMessage("readerTitle"),
    ],
    ["a reader copy null", documentWith((d) => (d.data.articles[0]!.readerHtml = null)), damagedFieldMessage("readerHtml")],
    ["two articles with one id", documentWith((d) => (d.data.articles[1]!.id = "1")), M.duplicateArticleIds],
  ])("%s", (_name, text, message) => {
    expect(failure(text)).toBe(message);
  });

  test("a text over 128 Mi characters is refused before it is parsed", () => {
    const text = " ".repeat(BACKUP_LIMITS.text + 1);
    expect(failure(text)).toBe(M.tooLarge);
    expect(failure(" ".repeat(BACKUP_LIMITS.text))).toBe(M.notJson);
  });

  test("the counts are checked before any record is read, at exactly their limits", () => {
    const atLimit = documentWith((d) => (d.data.folders = Array.from({ length: 10_000 }, () => null) as never));
    expect(failure(atLimit)).toBe(M.badFolder);
  });
});

describe("what the reader makes of the records", () => {
  test.each<[unknown, number]>([
    [900, 500],
    [500, 500],
    [0, 1],
    [2.5, 1],
    ["3", 1],
    [7, 7],
  ])("historyPage %j restores as %d", (page, restored) => {
    expect(
      parseBackupDocument(
        documentWith((d) => (d.data.feeds[0]!.historyPage = page)),
        BACKUP_TIME,
      ).feeds[0]!.historyPage,
    ).toBe(restored);
  });

  test("an article saved by flag becomes a favourite as of the reading", () => {
    const text = documentWith((d) => {
      delete d.data.articles[0]!.favoriteAt;
      d.data.articles[0]!.saved = true;
    });
    const read = parseBackupDocument(text, new Date("2026-05-05T05:05:05.000Z"));
    expect(read.articles[0]!.favoriteAt).toBe("2026-05-05T05:05:05.000Z");
  });

  test("absent optional fields read as empty, refreshing as ok, flags only when exactly true", () => {
    const text = documentWith((d) => {
      const feed = d.data.feeds[1]!;
      feed.status = "refreshing";
      feed.useFavicon = "yes";
      feed.subscribed = 0;
      feed.historyExhausted = 1;
      delete d.data.articles[0]!.imageUrl;
      delete d.data.articles[0]!.readerHtml;
    });
    const read = parseBackupDocument(text, BACKUP_TIME);
    expect(read.feeds[1]).toMatchObject({ status: "ok", useFavicon: false, subscribed: true, historyExhausted: false });
    expect(read.articles[0]).toMatchObject({ imageUrl: "", readerHtml: "" });
  });

  test("folders come in folder order with positions renumbered; names cleaned and cut to 120", () => {
    const text = documentWith((d) => {
      d.data.folders[0]!.position = 7;
      d.data.folders[1]!.position = -2;
      d.data.folders[1]!.name = " Авто &amp; <i>мото</i> " + "ж".repeat(200);
    });
    const read = parseBackupDocument(text, BACKUP_TIME);
    expect(read.folders.map((folder) => [folder.id, folder.position])).toEqual([
      ["f2", 0],
      ["f1", 1],
    ]);
    expect(read.folders[0]!.name).toBe(("Авто & мото " + "ж".repeat(200)).slice(0, 120));
  });

  test("no settings: the light theme and the defaults with the locale ru", () => {
    const read = parseBackupDocument(
      documentWith((d) => delete d.data.settings),
      BACKUP_TIME,
    );
    expect(read.theme).toBe("light");
    expect(read.ui).toEqual(defaultUiSettings("ru"));
  });

  test.each<[string, unknown, number]>([
    ["300.6", 300.6, 301],
    ["null", null, 180],
    ["a numeric text", "250", 250],
    ["900", 900, 520],
  ])("sourcesPaneWidth %s restores as %d", (_name, width, restored) => {
    expect(normalizeBackupSettings({ sourcesPaneWidth: width }).sourcesPaneWidth).toBe(restored);
  });

  test("settings without the width give 235; the locale never follows the region", () => {
    const settings = normalizeBackupSettings({ locale: "de", textScale: 1.26, cacheLimitMb: 7 });
    expect(settings).toMatchObject({ sourcesPaneWidth: 235, locale: "ru", textScale: 1.3, cacheLimitMb: 1024 });
    expect(normalizeBackupSettings("nothing")).toEqual(defaultUiSettings("ru"));
  });
});

describe("isPublicWebUrl", () => {
  test.each<[string, boolean]>([
    ["https://example.com/feed", true],
    ["http://news.example.org:8080/rss?x=1", true],
    ["https://8.8.8.8/", true],
    ["https://example.com./feed", true],
    ["ftp://example.com/", false],
    ["example.com/feed", false],
    ["", false],
    ["https://user@example.com/", false],
    ["https://localhost/", false],
    ["https://a.localhost/", false],
    ["https://nas.local/", false],
    ["https://svc.internal/", false],
    ["https://intranet/", false],
    ["http://0.1.2.3/", false],
    ["http://10.0.0.1/", false],
    ["http://127.0.0.1/", false],
    ["http://127.1/", false],
    ["http://224.0.0.1/", false],
    ["http://100.64.0.1/", false],
    ["http://100.128.0.1/", true],
    ["http://169.254.0.1/", false],
    ["http://172.16.0.1/", false],
    ["http://172.32.0.1/", true],
    ["http://192.168.1.1/", false],
    ["http://[::1]/", false],
    ["http://[::]/", false],
    ["http://[2001:db8::1]/", true],
    ["https://[2606:4700:4700::1111]:8443/feed", true],
    ["http://[fc::1]/", true],
    ["http://[fd12:3456::1]/", false],
    ["http://[fe80::1]/", false],
    ["http://[febf::1]/", false],
    ["http://[ff02::1]/", false],
    ["http://[::ffff:127.0.0.1]/", false],
    ["http://[::ffff:192.168.0.1]/", false],
    ["http://[::ffff:8.8.8.8]/", true],
    ["https://e.com/" + "x".repeat(7986), true],
    ["https://e.com/" + "x".repeat(7987), false],
  ])("%s: %s", (address, wanted) => {
    expect(isPublicWebUrl(address)).toBe(wanted);
  });
});

test("backup file names carry the kind and the time without colons or dots", () => {
  const at = new Date("2025-01-31T12:34:56.789Z");
  expect(backupFileName("auto", at)).toBe("kavri-auto-2025-01-31T12-34-56-789Z.kavribackup");
  expect(backupFileName("before-restore", at)).toBe("kavri-before-restore-2025-01-31T12-34-56-789Z.kavribackup");
});
