// @vitest-environment jsdom
import { buildOpmlDocument, OPML_LIMITS, OPML_MESSAGES as M, opmlFileName, parseOpmlDocument } from "./opmlExchange";
import { makeFeed, makeFolder } from "../library/testRecords";

const at = new Date("2025-01-31T12:34:56.789Z");

function opml(body: string): string {
  return `<?xml version="1.0"?><opml version="2.0"><head/><body>${body}</body></opml>`;
}

function feedOutline(url: string, title = "T", extra = ""): string {
  return `<outline type="rss" title="${title}" xmlUrl="${url}" ${extra}/>`;
}

function nested(depth: number, leaf: string): string {
  return '<outline text="F">'.repeat(depth - 1) + leaf + "</outline>".repeat(depth - 1);
}

function failure(text: string): string {
  try {
    parseOpmlDocument(text);
  } catch (error) {
    return (error as Error).message;
  }
  return "no failure";
}

describe("the export", () => {
  const folders = [makeFolder("n", "Новости", 0), makeFolder("a", "Авто", 1), makeFolder("e", "Пустая", 2)];
  const feeds = [
    makeFeed("1", { name: "Loose", url: "https://one.example/rss", siteUrl: "https://one.example/" }),
    makeFeed("2", { name: "N1", folderId: "n", url: "https://two.example/rss" }),
    makeFeed("3", { name: "A1", folderId: "a", url: "https://three.example/rss" }),
    makeFeed("4", { name: "Gone", folderId: "e", subscribed: false }),
    makeFeed("5", { name: "N2", folderId: "n", url: "https://five.example/rss" }),
    makeFeed("6", { name: "Orphan", folderId: "missing", url: "https://six.example/rss" }),
  ];

  test("writes the loose feeds first, then the folders by Russian name order, one element a line", () => {
    const text = buildOpmlDocument(feeds, folders, "ru", at);
    expect(text).toBe(
      [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<opml version="2.0">',
        "  <head>",
        "    <title>Подписки KAVRI</title>",
        "    <dateCreated>Fri, 31 Jan 2025 12:34:56 GMT</dateCreated>",
        "  </head>",
        "  <body>",
        '    <outline type="rss" text="Loose" title="Loose" xmlUrl="https://one.example/rss" htmlUrl="https://one.example/" />',
        '    <outline type="rss" text="Orphan" title="Orphan" xmlUrl="https://six.example/rss" htmlUrl="https://example.com/" />',
        '    <outline text="Авто" title="Авто">',
        '      <outline type="rss" text="A1" title="A1" xmlUrl="https://three.example/rss" htmlUrl="https://example.com/" />',
        "    </outline>",
        '    <outline text="Новости" title="Новости">',
        '      <outline type="rss" text="N1" title="N1" xmlUrl="https://two.example/rss" htmlUrl="https://example.com/" />',
        '      <outline type="rss" text="N2" title="N2" xmlUrl="https://five.example/rss" htmlUrl="https://example.com/" />',
        "    </outline>",
        "  </body>",
        "</opml>",
        "",
      ].join("\n"),
    );
    expect(buildOpmlDocument(feeds, folders, "en", at)).toContain("<title>KAVRI subscriptions</title>");
  });

  test("escapes &, double quotes, < and > but not the apostrophe", () => {
    const text = buildOpmlDocument([makeFeed("x", { name: `Tom & "Jerry" <b>'s</b>` })], [], "ru", at);
    expect(text).toContain(`text="Tom &amp; &quot;Jerry&quot; &lt;b&gt;'s&lt;/b&gt;"`);
  });

  test("leaves out what XML forbids, so that its own import reads it back", () => {
    const name = "Bell\u0007 \u0000zero \ud800lone \uffff end \u{1F600}";
    const folder = makeFolder("f", "Tab\u001b", 0);
    const text = buildOpmlDocument(
      [makeFeed("x", { name, folderId: "f", url: "https://e.example/a?x=1&y=2" })],
      [folder],
      "ru",
      at,
    );
    const [entry] = parseOpmlDocument(text);
    expect(entry).toEqual({
      name: "Bell zero lone end \u{1F600}",
      url: "https://e.example/a?x=1&y=2",
      siteUrl: "https://example.com/",
      folder: "Tab",
    });
  });

  test("the file is named after the UTC date", () => {
    expect(opmlFileName(at)).toBe("kavri-subscriptions-2025-01-31.opml");
  });
});

describe("the import", () => {
  test("a feed at depth 40 is read; at depth 41 the whole list fails", () => {
    const leaf = feedOutline("https://deep.example/rss");
    const entries = parseOpmlDocument(opml(nested(OPML_LIMITS.depth, leaf)));
    expect(entries.map((entry) => entry.url)).toEqual(["https://deep.example/rss"]);
    expect(entries[0]!.folder).toBe(Array(39).fill("F").join(" / ").slice(0, 120));
    expect(failure(opml(nested(OPML_LIMITS.depth + 1, leaf)))).toBe(M.tooDeep);
  });

  test("the children of a feed at depth 40 are not visited, so they do not count", () => {
    const leaf = `<outline xmlUrl="https://deep.example/rss">${feedOutline("https://child.example/rss")}</outline>`;
    expect(parseOpmlDocument(opml(nested(40, leaf)))).toHaveLength(1);
  });

  test.each<[string, string, string]>([
    ["text over 16 Mi", " ".repeat(OPML_LIMITS.text + 1), M.tooLarge],
    ["not XML", "<opml><body>", M.invalid],
    ["another root", "<rss><body/></rss>", M.invalid],
    ["no body", '<opml version="2.0"><head/></opml>', M.noBody],
    ["only folders", opml('<outline text="Empty"/>'), M.noFeeds],
    ["only local addresses", opml(feedOutline("http://192.168.1.2/rss") + feedOutline("https://a:b@e.example/")), M.noFeeds],
    ["50,001 outlines", opml('<outline text="x"/>'.repeat(50_001)), M.tooDeep],
    [
      "entity expansion (a billion laughs)",
      '<?xml version="1.0"?><!DOCTYPE opml [<!ENTITY a "ha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">' +
        '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>' +
        opml('<outline text="&c;" xmlUrl="https://e.example/rss"/>'),
      M.entities,
    ],
    [
      "an entity declared in lower case",
      '<!doctype opml [<!entity x "y">]>' + opml(feedOutline("https://e.example/rss")),
      M.entities,
    ],
    [
      "10,001 feeds",
      opml(Array.from({ length: 10_001 }, (_, index) => feedOutline(`https://e.example/${index}`)).join("")),
      M.tooManyFeeds,
    ],
  ])("%s fails", (_name, text, message) => {
    expect(failure(text)).toBe(message);
  });

  test("nested folders give one path; a feed with children is a feed; names fall back to the host", () => {
    const text = opml(
      '<outline text="Tech"><outline title="" text="News">' +
        feedOutline("https://a.example/rss", "A", 'htmlUrl=" https://a.example/site "') +
        '</outline><outline text="">' +
        feedOutline("https://b.example/rss", "") +
        "</outline></outline>" +
        `<outline xmlUrl="https://c.example/rss" text="C">${feedOutline("https://ignored.example/rss")}</outline>` +
        feedOutline("https://d.example/rss", "D", 'htmlUrl="http://localhost/"'),
    );
    expect(parseOpmlDocument(text)).toEqual([
      { name: "A", url: "https://a.example/rss", siteUrl: "https://a.example/site", folder: "Tech / News" },
      { name: "b.example", url: "https://b.example/rss", siteUrl: "https://b.example/rss", folder: "Tech" },
      { name: "C", url: "https://c.example/rss", siteUrl: "https://c.example/rss", folder: "" },
      { name: "D", url: "https://d.example/rss", siteUrl: "https://d.example/rss", folder: "" },
    ]);
  });

  test("addresses that differ only in the host's letter case give one entry; OUTLINE in capitals counts", () => {
    const text = opml(
      feedOutline("https://News.Example/rss") +
        feedOutline("https://news.example/rss") +
        '<OUTLINE xmlUrl="https://x.example/" />',
    );
    expect(parseOpmlDocument(text).map((entry) => entry.url)).toEqual(["https://news.example/rss", "https://x.example/"]);
  });

  test("a name is cut at 500 code points, never inside a pair, however long the title", () => {
    const title = "\u{1F600}".repeat(499) + "жж" + "ы".repeat(1024 * 1024);
    const [entry] = parseOpmlDocument(opml(feedOutline("https://e.example/rss", title)));
    expect(entry!.name).toBe("\u{1F600}".repeat(499) + "ж");
  });
});
