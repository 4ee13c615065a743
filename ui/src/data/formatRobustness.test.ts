// @vitest-environment jsdom
// Whatever a file holds, the readers answer a result or their own error with one message: never a
// TypeError or a RangeError from deep inside. Each case damages a valid document at one place
// with a value of a different kind, picked by a fixed-seed generator so that a failure repeats.
import { BackupFormatError, buildBackupDocument, parseBackupDocument } from "./backupFormat";
import { buildOpmlDocument, OpmlFormatError, parseOpmlDocument } from "./opmlExchange";
import { makeArticle, makeFeed, makeFolder } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";

/** The time the documents here are written and read at. */
const BACKUP_TIME = new Date("2026-03-04T05:06:07.000Z");

function generator(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const VALUES: unknown[] = [
  null,
  true,
  false,
  0,
  -1,
  2.5,
  1e308,
  "",
  " ",
  "x".repeat(9000),
  [],
  [1, "a"],
  {},
  JSON.parse('{"__proto__": {"polluted": true}}'),
  "2024-13-45",
];

const valid = JSON.parse(
  buildBackupDocument(
    {
      folders: [makeFolder("f", "Папка", 0)],
      feeds: [makeFeed("a", { folderId: "f" })],
      articles: [makeArticle("1", "a", { favoriteAt: "2024-01-01T00:00:00.000Z" })],
      theme: "light",
      ui: defaultUiSettings("ru"),
    },
    BACKUP_TIME,
  ),
);

/** Every path to a value in the document. */
function paths(value: unknown, prefix: (string | number)[] = []): (string | number)[][] {
  if (value === null || typeof value !== "object") return [prefix];
  const entries = Array.isArray(value) ? value.map((item, index) => [index, item] as const) : Object.entries(value);
  return [prefix, ...entries.flatMap(([key, item]) => paths(item, [...prefix, key]))];
}

const ALL_PATHS = paths(valid).filter((path) => path.length > 0);

test.each(Array.from({ length: 400 }, (_, seed) => seed))("a backup damaged by seed %d", (seed) => {
  const random = generator(seed);
  const document = structuredClone(valid);
  const path = ALL_PATHS[Math.floor(random() * ALL_PATHS.length)]!;
  let target = document;
  for (const key of path.slice(0, -1)) target = target[key];
  const last = path[path.length - 1]!;
  if (random() < 0.15) delete target[last];
  else target[last] = JSON.parse(JSON.stringify(VALUES[Math.floor(random() * VALUES.length)]));
  try {
    parseBackupDocument(JSON.stringify(document), BACKUP_TIME);
  } catch (error) {
    expect(error).toBeInstanceOf(BackupFormatError);
  }
  expect(({} as Record<string, unknown>).polluted).toBeUndefined();
});

const opml = buildOpmlDocument(
  [makeFeed("a", { folderId: "f", url: "https://a.example/rss" }), makeFeed("b", { url: "https://b.example/rss" })],
  [makeFolder("f", "Folder", 0)],
  "ru",
  BACKUP_TIME,
);

test.each(Array.from({ length: 200 }, (_, seed) => seed))("an OPML list cut and spliced by seed %d", (seed) => {
  const random = generator(seed + 1000);
  const cut = Math.floor(random() * opml.length);
  const from = Math.floor(random() * opml.length);
  const text = opml.slice(0, cut) + opml.slice(from, from + Math.floor(random() * 80)) + opml.slice(cut);
  try {
    for (const entry of parseOpmlDocument(text)) expect(entry.url.startsWith("https://")).toBe(true);
  } catch (error) {
    expect(error).toBeInstanceOf(OpmlFormatError);
  }
});
